// Pelk's page: hands the File chosen or dropped to the viewer (pelk.js,
// pelk.wasm), shows what it says, sends the pad's keys and keeps the page
// offline. A file of its own, so that the page's policy lets no script run
// but the files it ships (index.html's Content-Security-Policy).
"use strict";
const chooser = document.getElementById("chooser");
const messages = document.getElementById("messages");
const idle = document.getElementById("idle");
const hint = document.getElementById("hint");

function show(text) {
  messages.textContent += text + "\n";
}

// Offline: the service worker keeps the page's files. Where there is none
// (a page opened from disk, a site not on https), the page works as it is.
// On the first visit at this place, pelk.wasm waits until the worker has it
// and has taken the page, so that it is downloaded once, for both.
const registered = "serviceWorker" in navigator && location.protocol !== "file:"
  ? navigator.serviceWorker.register("service-worker.js") : Promise.reject(new Error("no service worker"));
const worker_ready = registered.then(first_worker).catch(() => {});

// Settles once the first worker at this place has taken the page, or is
// active or has failed; at once where there was one before.
function first_worker(registration) {
  const worker = registration.installing;
  if (registration.active || !worker)
    return null;
  return new Promise(resolve => {
    const settled = () => {
      if (navigator.serviceWorker.controller || worker.state === "activated" || worker.state === "redundant")
        resolve();
    };
    navigator.serviceWorker.addEventListener("controllerchange", settled);
    worker.addEventListener("statechange", settled);
  });
}

// The module's standard output and error, and what the page hands it.
var Module = {
  canvas: document.getElementById("canvas"),
  print: show,
  printErr: show,
  pelkFile: null,  // the File shown
  pelkNext: null,  // the File chosen last, until the page takes it up
  pelkRunning: false,  // from the first File chosen until the last one ends
  pelkWake: null,  // set while the viewer waits for a key or another file
  pelkGoTo: null,  // the address of a view for the viewer to show, until it takes it
  pelkViewShown: show_view,  // hears from the viewer where the view is
  pelkReady: new Promise((resolve, reject) => {
    window.pelkRuntimeReady = resolve;
    window.pelkRuntimeFailed = reject;
  }),
  onRuntimeInitialized: () => window.pelkRuntimeReady(),
  onAbort: error => window.pelkRuntimeFailed(error),
  // The page loads pelk.wasm itself, for Emscripten's loader leaves a failed
  // load unanswered; it is this build's, named as index.html names pelk.js.
  instantiateWasm: (imports, receive) => {
    worker_ready.then(() => fetch("@PELK_WASM@"))
      .then(response => response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.statusText)))
      .then(bytes => WebAssembly.instantiate(bytes, imports))
      .then(result => receive(result.instance, result.module), error => window.pelkRuntimeFailed(error));
    return {};
  },
};

// A viewer script that cannot load (a host without it, the network gone)
// fails the start as pelk.wasm's load does, with a word of its own.
const no_viewer = new Error("no viewer");
addEventListener("error", event => {
  if (event.target instanceof HTMLScriptElement && event.target.src.endsWith("/@PELK_JS@"))
    window.pelkRuntimeFailed(no_viewer);
}, true);

// For as long as it is open, the page holds shared a lock named as its
// release's cache, which the worker of a later release keeps until none holds
// it (service-worker.js), and once it holds it has its worker look for caches
// that no page needs. A page that cannot start its viewer needs none of its
// files any more: it lets go of that lock for its place's own, which still
// tells the worker that its script ran.
function hold_lock(name, until = new Promise(() => {})) {
  return new Promise(held => {
    navigator.locks.request(name, {mode: "shared"}, () => {
      held();
      return until;
    }).catch(() => {});
  });
}
if (navigator.locks && location.protocol !== "file:") {
  const place = new URL(".", location.href).href;
  const viewer_failed = Module.pelkReady.then(() => new Promise(() => {}), () => hold_lock("pelk " + place));
  hold_lock("@PELK_BUILD@ " + place, viewer_failed)
    .then(() => navigator.serviceWorker?.controller?.postMessage("opened"));
}

// A new release waiting at this place is offered in one line, whose button
// switches to it: the new release's worker takes over this page and the
// other pages open here (which go on as they are, their files all loaded),
// and this one loads again as the new release. A reload alone does not
// switch, for the page reloaded is still open when its next one is asked
// for, and an installed app may never be closed. Where another page has
// switched, the button only reloads. An app brought back to the screen looks
// for a new release, as a page opened does.
const update = document.getElementById("update");
registered.then(registration => {
  // The worker of this page's release, once one has taken it.
  let own = navigator.serviceWorker.controller;
  let switching = false;
  const offer = () => {
    const controller = navigator.serviceWorker.controller;
    update.hidden = !((controller && registration.waiting) || (own && controller !== own));
  };
  const follow = worker => worker?.addEventListener("statechange", offer);
  follow(registration.installing);
  registration.addEventListener("updatefound", () => follow(registration.installing));
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (switching)
      location.reload();
    own ??= navigator.serviceWorker.controller;
    offer();
  });
  document.getElementById("update-now").addEventListener("click", () => {
    switching = registration.waiting !== null;
    if (switching)
      registration.waiting.postMessage("switch");
    else
      location.reload();
  });
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible")
      registration.update().catch(() => {});
  });
  offer();
}, () => {});

// Where the view is, below the canvas as text to copy: its first byte in hex
// as the address column has it, its format and width as the status line has
// them. The text follows every frame; a screen reader hears it once the keys
// stop, from a copy of its own (a held key would otherwise announce each
// frame). Then too the page's address takes the view after its "#", as
// main.cpp's go_to_address reads it (012000,genesis4,256), in place of the
// address before: a key makes no entry in the history, and Safari refuses
// more than 100 replaceState calls in 30 s, which a held key would ask. The
// screen saved is the canvas, named after the file and the offset.
const view_text = document.getElementById("view-text");
const view_said = document.getElementById("view-said");
const save = document.getElementById("save");
const copy_link = document.getElementById("copy-link");
const QUIET_MS = 500;
let view_offset = 0;
let view_address = "";
let said_timer = 0;
const hex_offset = offset => offset.toString(16).toUpperCase().padStart(6, "0");

function show_view(offset, name, width, address_name) {
  view_offset = offset;
  view_address = `${hex_offset(offset)},${address_name},${width}`;
  const part = text => Object.assign(document.createElement("span"), {textContent: text});
  view_text.replaceChildren(part(`Offset ${hex_offset(offset)},`), " ", part(`${name}, ${width}w`));
  // Where "Back to" would go, the view is already.
  if (view_address === back.dataset.address)
    back.hidden = true;
  say_when_quiet();
}

// Once neither a key nor a frame has come for QUIET_MS: says the view's
// text, puts the view in the address and keeps it for the file.
function say_when_quiet() {
  clearTimeout(said_timer);
  said_timer = setTimeout(() => {
    said_timer = 0;
    if (view_said.textContent !== view_text.textContent)
      view_said.textContent = view_text.textContent;
    keep_view();
  }, QUIET_MS);
}

function address_view() {
  if (location.hash !== "#" + view_address)
    history.replaceState(history.state, "", "#" + view_address);
}

// Also when the file closes before the keys are quiet.
function keep_view() {
  if (!view_address)
    return;
  address_view();
  remember_view(view_address, view_text.textContent);
}

// The text comes with the viewer's first frame; with no file shown there is
// no view to tell of, save or link to.
function view_shown(shown) {
  if (said_timer)
    keep_view();
  clearTimeout(said_timer);
  said_timer = 0;
  view_address = "";
  view_text.textContent = "";
  view_said.textContent = "";
  save.hidden = !shown;
  copy_link.hidden = !shown || !navigator.clipboard?.writeText;
  back.hidden = true;
}

// The link to the view shown, which an installed app has no address bar to
// copy from.
copy_link.addEventListener("click", event => {
  keep_view();
  const button = event.currentTarget;
  navigator.clipboard.writeText(location.href).then(() => {
    button.textContent = "Link copied";
    setTimeout(() => { button.textContent = "Copy a link to this view"; }, 2000);
  }, error => show("The link could not be copied: " + error.message));
  // Keys are for the viewer, not for the button.
  button.blur();
});

// A view given with the page's address, after its "#": for the first file
// opened since, which goes there at once; the viewer takes what it can reach.
let linked_view = location.hash.slice(1) || null;
// One typed into the address bar afterwards: the file shown goes there, or
// else the next one opened. The page's own replaceState calls fire nothing.
addEventListener("hashchange", () => {
  const address = location.hash.slice(1) || null;
  if (idle.hidden) {
    Module.pelkGoTo = address;
    if (Module.pelkWake)
      Module.pelkWake();
  } else {
    linked_view = address;
  }
});

// The last view of each file opened here, in the browser's storage, the
// file's most recently opened first, at most REMEMBERED: each by the file's
// name, size and a digest of its first 64 KiB, which a file chosen, dropped,
// launched or shared alike has, and none of its bytes. The same file opened
// again offers its view ("Back to ..."), unless a link's view took it there.
// Storage and digests are not everywhere (a page from disk in some browsers,
// storage turned off): there the page offers nothing and keeps nothing.
const back = document.getElementById("back");
const forget = document.getElementById("forget");
const REMEMBERED = 50;
const DIGESTED = 65536;
const remembered_item = "pelk views";
let file_key = null;  // the key of the file shown, while its view is kept

function remembered() {
  try {
    return JSON.parse(localStorage.getItem(remembered_item)) || [];
  } catch {
    return [];
  }
}

function keep_remembered(list) {
  try {
    if (list.length)
      localStorage.setItem(remembered_item, JSON.stringify(list.slice(0, REMEMBERED)));
    else
      localStorage.removeItem(remembered_item);
  } catch {
    // Storage refused: nothing kept.
  }
  forget.hidden = remembered().length === 0;
}
forget.hidden = remembered().length === 0;

// The key of a file whose first bytes are start; null where the browser has
// no digest for the page.
async function key_of(file, start) {
  if (!crypto.subtle)
    return null;
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", start));
  return [file.name, file.size, [...digest].map(byte => byte.toString(16).padStart(2, "0")).join("")].join("/");
}

function remember_view(address, text) {
  if (file_key)
    keep_remembered([{file: file_key, address, text}, ...remembered().filter(entry => entry.file !== file_key)]);
}

// A file about to be shown: to the link's view, or with the offer of the
// view it was left at, which is kept as its last for now.
function go_to_view(key) {
  const link = linked_view;
  linked_view = null;
  file_key = key;
  Module.pelkGoTo = link;
  const last = remembered().find(entry => entry.file === key);
  if (!link && last) {
    back.textContent = "Back to " + last.text;
    back.dataset.address = last.address;
    remember_view(last.address, last.text);
  }
  return !link && last;
}

back.addEventListener("click", () => {
  Module.pelkGoTo = back.dataset.address;
  if (Module.pelkWake)
    Module.pelkWake();
  back.hidden = true;
  document.activeElement.blur();
});

forget.addEventListener("click", () => {
  file_key = null;
  back.hidden = true;
  keep_remembered([]);
  document.activeElement.blur();
});

save.addEventListener("click", event => {
  const name = `${Module.pelkFile.name}-${hex_offset(view_offset)}.png`;
  Module.canvas.toBlob(picture => {
    const link = Object.assign(document.createElement("a"), {href: URL.createObjectURL(picture), download: name});
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }, "image/png");
  // Keys are for the viewer, not for the button.
  event.currentTarget.blur();
});

// Opened from disk, the browser does not let the page load pelk.wasm. A
// browser that does not know the policy's 'wasm-unsafe-eval' refuses to
// compile pelk.wasm, however often the page is reloaded.
function cannot_start(error) {
  const refused = error instanceof EvalError ||
    /unsafe-eval|Content.Security.Policy|\bCSP\b|disallowed by embedder/i.test(String(error));
  messages.textContent = location.protocol === "file:"
    ? "Pelk cannot start from a page opened from disk: the page must be served by a web server. " +
      "In Pelk's source, scripts/web builds it and serves it at http://127.0.0.1:8000/.\n"
    : refused
    ? "Pelk cannot run in this browser: it does not let the page run WebAssembly under the page's security " +
      "policy. Pelk runs in Chrome and Edge 97 or later, Firefox 102 or later and Safari 16 or later.\n"
    : error === no_viewer
    ? "Pelk could not load its viewer: reload the page to try again.\n"
    : "Pelk could not start; reload the page to try again.\n";
  hint.hidden = true;
}
Module.pelkReady.catch(cannot_start);

// One loop shows the files, one viewer at a time, from the first file chosen
// until none waits: a file chosen meanwhile, even before the module is ready,
// waits in Module.pelkNext and ends the viewer at its next frame, and the last
// one chosen is shown.
async function view(file) {
  Module.pelkNext = file;
  if (Module.pelkWake)
    Module.pelkWake();
  if (Module.pelkRunning)
    return;
  Module.pelkRunning = true;
  try {
    await Module.pelkReady;
  } catch (error) {
    cannot_start(error);
    return;
  }
  while (Module.pelkNext) {
    const next = Module.pelkNext;
    Module.pelkNext = null;
    messages.textContent = "";
    // A file that vanished or cannot be read says so at once, as the
    // desktop's open does. WebKit gives a folder as an empty File whose
    // empty slice reads, but not the File itself.
    let key;
    try {
      key = await key_of(next, await (next.size ? next.slice(0, DIGESTED) : next).arrayBuffer());
    } catch (error) {
      show(next.name + ": " + error.message);
      continue;
    }
    if (Module.pelkNext)
      continue;
    Module.pelkFile = next;
    document.title = next.name + " - Pelk";
    idle.hidden = true;
    view_shown(true);
    back.hidden = !go_to_view(key);
    try {
      await Module.ccall("pelk_view", "number", ["string"], [next.name], {async: true});
    } catch (error) {
      // The runtime itself stopped (a trap or an abort) and cannot be run again.
      show("Pelk stopped; reload the page to go on.");
      hint.hidden = true;
      idle.hidden = false;
      view_shown(false);
      return;
    } finally {
      document.title = "Pelk";
    }
  }
  Module.pelkRunning = false;
  idle.hidden = false;
  view_shown(false);
  file_key = null;
  chooser.value = "";
}

// Opened with Pelk from the system (the manifest's file handlers), the first
// file handed over. The browsers without file handlers have no launchQueue.
if ("launchQueue" in window)
  launchQueue.setConsumer(params => {
    if (params.files.length)
      params.files[0].getFile().then(view, error => show(params.files[0].name + ": " + error.message));
  });

// A file shared to Pelk (the manifest's share_target): its service worker
// keeps it from the form it came in for the page that it then opens, at
// "?shared", which takes it and deletes it at once; it never goes to a
// server. The name and the moment shared come with it.
if (new URLSearchParams(location.search).has("shared")) {
  history.replaceState(history.state, "", location.pathname + location.hash);
  const place = new URL(".", location.href).href;
  caches.open(place + " shared to Pelk").then(async cache => {
    const response = await cache.match(place + "?shared");
    const blob = await response?.blob();
    await caches.delete(place + " shared to Pelk");
    if (blob)
      view(new File([blob], decodeURIComponent(response.headers.get("X-Pelk-Name")),
                    {type: blob.type, lastModified: Number(response.headers.get("X-Pelk-Shared"))}));
  }).catch(error => show("The shared file could not be opened: " + error.message));
}

document.getElementById("choose").addEventListener("click", () => chooser.click());
chooser.addEventListener("change", () => {
  if (chooser.files.length)
    view(chooser.files[0]);
  // Keys are for the viewer now, not for the button.
  document.activeElement.blur();
});
document.addEventListener("dragover", event => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.addEventListener("drop", event => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  if (event.dataTransfer.files.length)
    view(event.dataTransfer.files[0]);
});
// Keys wake the viewer; those that have no character would scroll the page.
document.addEventListener("keydown", event => {
  if (Module.pelkWake)
    Module.pelkWake();
  if (said_timer)
    say_when_quiet();
  if (Module.pelkRunning && event.key.length > 1)
    event.preventDefault();
  if (event.isTrusted && !keyboard_seen) {
    keyboard_seen = true;
    show_pad();
  }
});

// The pad shows by itself on a touch screen until a key comes from a
// keyboard; its button shows or hides it for good.
const pad = document.getElementById("pad");
const pad_shown = document.getElementById("pad-shown");
const touch_screen = matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0;
// A screen of touch alone has nothing to drop a file with.
document.documentElement.classList.toggle("touch-only", matchMedia("(any-pointer: coarse)").matches &&
                                                        !matchMedia("(any-pointer: fine)").matches);
let keyboard_seen = false;
let pad_chosen = null;

function show_pad() {
  const shown = pad_chosen ?? (touch_screen && !keyboard_seen);
  pad.hidden = !shown;
  pad_shown.textContent = shown ? "Hide the buttons" : "Show the keys as buttons";
  pad_shown.setAttribute("aria-expanded", String(shown));
}
show_pad();
pad_shown.addEventListener("click", () => {
  pad_chosen = pad.hidden;
  show_pad();
  // Keys are for the viewer, not for the button.
  pad_shown.blur();
});

// A pad button sends its key's events to the document, where the viewer
// takes a keyboard's: key, code and key code as a keyboard sends them, and
// for a character a keypress with its code. Shift stays down from its button
// until the keys pressed after it are let go, and does with a character key
// what a keyboard's Shift does where the viewer takes the character it makes
// (pad_shifted); the other character keys, whose shifted characters the viewer
// has no use for (! for 1, _ for -), go unshifted.
const named_keys = {
  up: ["ArrowUp", "ArrowUp", 38], down: ["ArrowDown", "ArrowDown", 40], left: ["ArrowLeft", "ArrowLeft", 37],
  right: ["ArrowRight", "ArrowRight", 39], pgup: ["PageUp", "PageUp", 33], pgdn: ["PageDown", "PageDown", 34],
  home: ["Home", "Home", 36], end: ["End", "End", 35], start: ["Home", "Home", 36], last: ["End", "End", 35],
  escape: ["Escape", "Escape", 27], shift: ["Shift", "ShiftLeft", 16],
};
const character_codes = {",": ["Comma", 188], ".": ["Period", 190], "<": ["Comma", 188], ">": ["Period", 190],
                         "+": ["Equal", 187], "-": ["Minus", 189]};
const pad_shifted = {",": "<", ".": ">", t: "T"};
let shift_down = false;
// The pad's buttons held down, by the pointer holding each: the button, the
// key it sent and the timer of its next repeat. As on a keyboard, only the
// last key pressed repeats.
const held = new Map();

// The events of a key named as a pad button (or any letter or digit), in the
// order a keyboard sends them: a key down of a character is followed by its
// keypress. The browser tests send them one at a time.
function key_events(type, name, repeat) {
  const upper = name.toUpperCase();
  const [key, code, keyCode] = named_keys[name] || [name, ...(character_codes[name] ||
    (upper !== name.toLowerCase() ? ["Key" + upper, upper.charCodeAt(0)] : ["Digit" + name, name.charCodeAt(0)]))];
  const charCode = named_keys[name] ? 0 : name.charCodeAt(0);
  const make = (type, keyCode, charCode) => {
    const event = new KeyboardEvent(type, {key, code, location: name === "shift" ? 1 : 0, shiftKey: shift_down,
                                           repeat, bubbles: true, cancelable: true});
    // The legacy codes, which Emscripten's SDL reads and which an event made
    // by a page cannot be given otherwise.
    Object.defineProperties(event, {keyCode: {value: keyCode}, which: {value: keyCode}, charCode: {value: charCode}});
    return event;
  };
  const events = [make(type, keyCode, 0)];
  if (type === "keydown" && charCode)
    events.push(make("keypress", charCode, charCode));
  return events;
}

function send_key(type, name, repeat) {
  for (const event of key_events(type, name, repeat))
    document.dispatchEvent(event);
}

// The Shift button shows whether the next key goes with Shift, and its
// character keys the characters they will send.
function set_shift(down) {
  if (down === shift_down)
    return;
  shift_down = down;
  send_key(down ? "keydown" : "keyup", "shift", false);
  pad.querySelector('[data-key="shift"]').setAttribute("aria-pressed", String(down));
  for (const [name, shifted] of Object.entries(pad_shifted)) {
    const button = pad.querySelector(`[data-key="${name}"]`);
    button.dataset.label ??= button.textContent;
    button.textContent = down ? shifted : button.dataset.label;
  }
}

// Held down, a key repeats after the desktop's delay at its interval.
function pad_down(button, pointer) {
  const name = button.dataset.key;
  if (name === "shift") {
    set_shift(!shift_down);
    return;
  }
  pad_up(pointer);
  let key = name;
  if (name === "start" || name === "last")
    set_shift(true);
  else if (shift_down && name.length === 1 && !(name in pad_shifted))
    set_shift(false);
  else if (shift_down && name.length === 1)
    key = pad_shifted[name];
  for (const press of held.values())
    clearTimeout(press.timer);
  send_key("keydown", key, false);
  const press = {button, key, timer: 0};
  held.set(pointer, press);
  button.classList.add("held");
  const repeat = Module.pelkKeyRepeat;
  const again = wait => {
    press.timer = setTimeout(() => {
      send_key("keydown", key, true);
      again(repeat.interval);
    }, wait);
  };
  if (repeat)
    again(repeat.delay);
}

// The button that pointer holds goes up; Shift with the last of them.
function pad_up(pointer) {
  const press = held.get(pointer);
  if (!press)
    return;
  held.delete(pointer);
  clearTimeout(press.timer);
  press.button.classList.remove("held");
  send_key("keyup", press.key, false);
  if (!held.size)
    set_shift(false);
}

pad.addEventListener("pointerdown", event => {
  const button = event.target.closest("button");
  if (!button)
    return;
  // No focus and no selection; the release comes to this button wherever it is.
  event.preventDefault();
  button.setPointerCapture(event.pointerId);
  pad_down(button, event.pointerId);
});
for (const type of ["pointerup", "pointercancel", "lostpointercapture"])
  pad.addEventListener(type, event => pad_up(event.pointerId));
// A tab that loses focus loses the keys held, as the viewer does: nothing
// stays held or shifted on the pad that the viewer no longer has.
addEventListener("blur", () => {
  for (const pointer of [...held.keys()])
    pad_up(pointer);
  set_shift(false);
});
pad.addEventListener("contextmenu", event => event.preventDefault());
// Pressed without a pointer (from the keyboard's focus, or a screen reader).
pad.addEventListener("click", event => {
  const button = event.target.closest("button");
  if (button && event.detail === 0) {
    pad_down(button, "click");
    pad_up("click");
  }
});
