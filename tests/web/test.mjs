// The browser tests, in one engine: the page shows exactly what
// pelk_snapshot renders for the same file and keys, whether the file is chosen
// or dropped, a second one without reload, a 5 GiB file reading only the
// pages shown, and messages for a file that cannot be read; after Escape it
// says that no file is open, where the canvas was. Files handed to a page
// still loading are shown one viewer at a time, and a page opened from disk
// says it must be served (in Firefox, which lets it load pelk.wasm, it works).
// Keys whose events come a frame apart act once each, with their character.
// A page budget without room for the next screen reads nothing ahead.
// The served page logs no error and no request fails. A new release whose
// files are not its own never replaces the old one; one that is waits until
// a page's button switches to it, and a page of the old release whose
// script runs only after that still loads it whole. A browser that refuses
// the page's WebAssembly says so, and so does a page without its viewer.
// scripts/test-web runs this once per engine, side by side.
// Usage: node test.mjs ENGINE BUILD_WEB_DIR PELK_SNAPSHOT SEQUENCES WORK_DIR
// ENGINE is chromium, firefox or webkit. WORK_DIR holds the files of
// tests/window/fixtures.sh and huge.bin (5 GiB).
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {pathToFileURL} from "node:url";
import {build_of, choose, close, differing_pixels, drop, engines, host_path, launch, module_ready, next_release,
        open_page, png_rgb, press, results, serve, site, snapshot_keys, until, wait_ended, wait_shown,
        wait_until} from "./browser.mjs";

const [engine, web_dir, snapshot, sequences, work] = process.argv.slice(2);
if (!engines.includes(engine))
  throw new Error(`no engine ${engine}: one of ${engines.join(", ")}`);
// Pelk's version, from project() in CMakeLists.txt: scripts/test-web runs this
// from the top of the checkout.
const version = fs.readFileSync("CMakeLists.txt", "utf8").match(/^project\(pelk VERSION ([^ )]+)/m)[1];
const banner = `Pelk v${version} by the Pelk developers (Win32/SDL build)\nhttps://pelk.example.org/`;
const {check, expect_picture, passes, drop_passes, done} = results(engine, snapshot, work);

async function press_all(page, words) {
  for (const word of words)
    await press(page, word);
}

async function escape(page) {
  await press(page, "escape");
  await wait_ended(page);
}

// Whether the page's word that no file is open covers the whole canvas, what
// it says, and where the canvas is.
function idle_screen(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("canvas").getBoundingClientRect();
    const idle = document.getElementById("idle");
    const points = [[canvas.left + 1, canvas.top + 1], [canvas.right - 1, canvas.bottom - 1],
                    [(canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2]];
    return {covered: points.every(([x, y]) => idle.contains(document.elementFromPoint(x, y))) &&
                     getComputedStyle(idle).backgroundColor === "rgb(0, 0, 0)",
            text: idle.innerText, place: `${canvas.left},${canvas.top}`};
  });
}

async function expect_idle(page, place, label) {
  const idle = await idle_screen(page);
  check(idle.covered && idle.text.includes("No file is open.") && idle.place === place,
        label + " says no file is open, over the canvas where it was", JSON.stringify(idle));
}


const messages_text = page => page.evaluate(() => document.getElementById("messages").textContent);

// A file that cannot be read: a folder. Firefox's WebDriver hands a page no
// folder, so there it is a file removed once picked, then dropped.
const folder = path.join(work, "a folder");
fs.mkdirSync(folder, {recursive: true});
const unreadable = engine === "firefox" ? "gone.bin" : "a folder";
async function hand_unreadable(page) {
  if (engine !== "firefox")
    return choose(page, folder);
  const gone = path.join(work, unreadable);
  fs.copyFileSync(path.join(work, "small.bin"), gone);
  await drop(page, gone, () => fs.rmSync(gone));
}

// One tab through all of it: the page before any file, the desktop window
// tests' sequences, a dropped file, a second one, many keys, a 5 GiB file and
// one that cannot be read; it logs no error and no request of it fails.
async function one_tab(browser, url) {
  const page = await open_page(browser, url);

  // The file chooser and the words after it read as one line.
  const line = await page.evaluate(() => {
    const button = document.getElementById("choose");
    const words = document.createRange();
    words.selectNodeContents(button.nextSibling);
    const [first] = words.getClientRects();
    const box = button.getBoundingClientRect();
    return {gap: first.left - box.right, drop: Math.abs((first.top + first.bottom) - (box.top + box.bottom)) / 2,
            words: button.nextSibling.textContent.trim()};
  });
  check(line.gap >= 0 && line.gap < 12 && line.drop < 4 && line.words === "or drop one anywhere on the page",
        "the file chooser and the words after it read as one line", JSON.stringify(line));
  const place = (await idle_screen(page)).place;
  await expect_idle(page, place, "the page before any file");

  // The desktop window tests' sequences, one after another in the same tab:
  // each file is chosen anew once Escape has ended the last one.
  const cases = fs.readFileSync(sequences, "utf8").split("\n").filter(line => line && !line.startsWith("#"));
  for (const [n, line] of cases.entries()) {
    const [file, ...words] = line.split(/\s+/);
    const label = `sequence ${n + 1} (${line})`;
    await choose(page, path.join(work, file));
    await wait_shown(page, file);
    check(!(await idle_screen(page)).covered, label + " shows the canvas");
    await press_all(page, words);
    await expect_picture(page, file, snapshot_keys(words), label);
    await escape(page);
    const messages = await messages_text(page);
    check(messages === "\n" + banner + "\n", label + " ends with the banner on the page", JSON.stringify(messages));
    await expect_idle(page, place, label + " after Escape");
  }

  // Dropped anywhere on the page.
  await drop(page, path.join(work, "noise.bin"));
  await wait_shown(page, "noise.bin");
  await press_all(page, ["t", "5", "pgdn"]);
  await expect_picture(page, "noise.bin", ["t", "5", "pgdn"], "a dropped file");

  // Another file while one is shown starts over on it, without a reload.
  await choose(page, path.join(work, "small.bin"));
  await wait_shown(page, "small.bin");
  await expect_picture(page, "small.bin", [], "a second file starts in the start view");
  await escape(page);

  // 100 Page Downs 10 ms apart move 100 pages; a held key repeats.
  await choose(page, path.join(work, "sparse.bin"));
  await wait_shown(page, "sparse.bin");
  for (let i = 0; i < 100; ++i) {
    await press(page, "pgdn");
    await new Promise(resolve => setTimeout(resolve, 10));
  }
  await expect_picture(page, "sparse.bin", Array(100).fill("pgdn"), "100 quick Page Downs");
  await press(page, "down", {repeats: 20});
  await expect_picture(page, "sparse.bin", [...Array(100).fill("pgdn"), ...Array(21).fill("down")],
                       "a held Down repeats");
  await escape(page);

  // 5 GiB: cut to the size limit, opened at once, and only the pages shown
  // are read, each screen's in one slice: the first, the one that the next
  // Page Down shows, read ahead while the start view is looked at, then the
  // one End and Shift+End show, which no Page Down passes.
  await choose(page, path.join(work, "huge.bin"));
  await wait_shown(page, "huge.bin");
  await expect_picture(page, "huge.bin", [], "5 GiB file, start view");
  await wait_until(page, () => Module.pelkReads.pages === 2);
  await press(page, "end");
  await expect_picture(page, "huge.bin", ["end"], "5 GiB file, End");
  await press(page, "shift-end");
  await expect_picture(page, "huge.bin", ["end", "last"], "5 GiB file, Shift+End");
  const reads = await page.evaluate(() => [Module.pelkReads.pages, Module.pelkReads.slices, Module.pelkReads.last]);
  check(JSON.stringify(reads) === JSON.stringify([3, 3, [[0, 65536], [65536, 65536], [0xFFEF0000, 65536]]]),
        "5 GiB file reads only the pages shown and the next screen's", JSON.stringify(reads));
  await escape(page);

  // A file that cannot be read: the page says so and shows nothing.
  await hand_unreadable(page);
  await wait_until(page, () => document.getElementById("messages").textContent !== "");
  const message = await messages_text(page);
  check(message.startsWith(unreadable + ": ") && /: .+\n$/.test(message), "a file that cannot be read says why",
        JSON.stringify(message));
  check(await page.evaluate(() => !Module.pelkRunning && document.title === "Pelk"),
        "a file that cannot be read is not shown");
  await expect_idle(page, place, "a file that cannot be read");
  const problems = await page.problems();
  check(problems.length === 0, "the page logs no error and no request of it fails", problems.join("; "));
  await page.close();
}

// Files handed to a page whose pelk.wasm is still on its way: in every
// order one viewer runs at a time and the last file handed is shown (none
// where it cannot be read), and after Escape no viewer is left running.
// Each step: [how, file], how "choose", "drop" or "shown" (wait for it), or
// ["unreadable"].
async function while_loading(browser, url) {
  const late_cases = [
    {label: "two files chosen", steps: [["choose", "small.bin"], ["choose", "noise.bin"]], shown: "noise.bin"},
    {label: "a file dropped, then one chosen", steps: [["drop", "noise.bin"], ["choose", "small.bin"]], shown: "small.bin"},
    {label: "a file chosen, then another once it shows",
     steps: [["choose", "small.bin"], ["shown", "small.bin"], ["choose", "noise.bin"]], shown: "noise.bin"},
    {label: "a file that cannot be read, then one that can",
     steps: [["unreadable"], ["choose", "small.bin"]], shown: "small.bin"},
    {label: "a file that can be read, then one that cannot",
     steps: [["choose", "small.bin"], ["unreadable"]], shown: null},
  ];
  for (const [n, {label, steps, shown}] of late_cases.entries()) {
    // Each at a place of its own, a first visit: an earlier visit's service
    // worker would have kept pelk.wasm.
    const late = await browser.open(`${url}late${n}/`);
    try {
      // The page has run pelk.js by its load event; count the viewers it starts.
      await late.evaluate(() => {
        const ccall = Module.ccall;
        window.viewers = {running: 0, most: 0, ready: false};
        Module.pelkReady.then(() => { window.viewers.ready = true; });
        Module.ccall = (...args) => {
          window.viewers.most = Math.max(window.viewers.most, ++window.viewers.running);
          const result = ccall(...args);
          result.then(() => --window.viewers.running, () => --window.viewers.running);
          return result;
        };
      });
      for (const [n, [how, file]] of steps.entries()) {
        if (how === "shown")
          await wait_shown(late, file);
        else if (how === "unreadable")
          await hand_unreadable(late);
        else
          await (how === "drop" ? drop : choose)(late, path.join(work, file));
        if (n === 0)
          check(!(await late.evaluate(() => window.viewers.ready)), `${label} while the page loads: the first in time`);
      }
      if (shown) {
        await wait_shown(late, shown);
        await expect_picture(late, shown, [], `${label} while the page loads: the last one shows`);
        await escape(late);
      } else {
        await wait_until(late, () => !Module.pelkRunning && document.getElementById("messages").textContent !== "");
        const said = await messages_text(late);
        check(said.startsWith(unreadable + ": "), `${label} while the page loads: says why`, JSON.stringify(said));
      }
      const viewers = await late.evaluate(() => window.viewers);
      check(viewers.most === (shown ? 1 : 0) && viewers.running === 0,
            `${label} while the page loads: one viewer at a time, none left`, JSON.stringify(viewers));
      const problems = await late.problems();
      check(problems.length === 0, `${label} while the page loads: no error, no failed request`, problems.join("; "));
    } catch (error) {
      check(false, `${label} while the page loads`, error.message);
    } finally {
      await late.close();
    }
  }
}

// Opened from disk, the page cannot load pelk.wasm: once a file is chosen
// it says, over the canvas, that it must be served, and how. Firefox lets a
// page from disk load the files beside it: there the page works as served.
async function from_disk(browser) {
  const page = await browser.open(pathToFileURL(path.join(web_dir, "index.html")).href);
  await choose(page, path.join(work, "small.bin"));
  if (engine === "firefox") {
    await wait_shown(page, "small.bin");
    await expect_picture(page, "small.bin", [], "a page opened from disk in Firefox shows the file");
    await page.close();
    return;
  }
  await wait_until(page, () => document.getElementById("messages").textContent !== "");
  const said = await idle_screen(page);
  check(said.covered && /must be served/.test(said.text) && said.text.includes("scripts/web") &&
        !said.text.includes("Open one above"),
        "a page opened from disk says it must be served, and how", JSON.stringify(said));
  check(await page.evaluate(() => document.title === "Pelk"), "a page opened from disk shows no file");
  await page.close();
}

// A budget of pages too small for a screen and the next one beside it
// (Module.pelkPageBudget, which only tests set): the page reads nothing ahead
// and keeps the shown screen's pages; with room, exactly, it reads the next
// screen ahead and still keeps the shown one's. sparse.bin at 256 wide: the
// start view is page 0, the screen after a Page Down pages 0 and 1, the one
// after it pages 1 and 2. After each step's keys, the pages and the slices
// read since the file was opened.
const budget_steps = [[], ["pgdn"], ["+"], ["pgdn"]];
const budget_cases = [
  {budget: 2, label: "a budget without room for the next screen", reads: [[1, 1], [2, 2], [2, 2], [3, 3]]},
  {budget: 4, label: "a budget with just room for the next screen", reads: [[2, 2], [3, 3], [3, 3], [3, 3]]},
];

async function small_budget(browser, url) {
  const page = await open_page(browser, url);
  for (const {budget, label, reads} of budget_cases) {
    await page.evaluate(budget => { Module.pelkPageBudget = budget; }, budget);
    await choose(page, path.join(work, "sparse.bin"));
    await wait_shown(page, "sparse.bin");
    const pressed = [];
    for (const [n, keys] of budget_steps.entries()) {
      await press_all(page, keys);
      pressed.push(...keys);
      const step = `${label}, after ${pressed.join(" ") || "no key"}`;
      await expect_picture(page, "sparse.bin", pressed, step);
      await wait_until(page, pages => Module.pelkReads.pages >= pages, reads[n][0]).catch(() => {});
      const read = await page.evaluate(() => [Module.pelkReads.pages, Module.pelkReads.slices]);
      check(JSON.stringify(read) === JSON.stringify(reads[n]), `${step}: the pages and slices read`,
            JSON.stringify({read, expected: reads[n]}));
    }
    await escape(page);
  }
  await page.close();
}

// Below the canvas, where the view is as text, after each step's keys: the
// offset in hex as the address column has it (all its digits past 16 MiB and
// 4 GiB), the format and the width as the status line has them, announced
// politely. The screen saved is pelk_snapshot's picture pixel for pixel, as
// a PNG named after the file and the offset.
const view_text_cases = [
  {file: "noise.bin", keys: [], text: "Offset 000000, [raw:byte], 256w"},
  {file: "noise.bin", keys: ["pgdn"], text: "Offset 00B800, [raw:byte], 256w"},
  {file: "noise.bin", keys: ["t", "5", ","], text: "Offset 00B800, [8x8:4bpp Genesis], 248w"},
  {file: "noise.bin", keys: ["T", "1", "right", "<"], text: "Offset 00B801, [raw:1bpp hi], 248w"},
  {file: "sparse.bin", keys: ["end"], text: "Offset 13F4800, [raw:byte], 256w"},
  {file: "huge.bin", keys: ["shift-end"], text: "Offset FFEFFFFF, [raw:byte], 256w"},
];

async function view_as_text(browser, url) {
  const page = await open_page(browser, url);
  // What the Save button hands the browser: the link's name and its picture.
  await page.evaluate(() => {
    const create = URL.createObjectURL;
    URL.createObjectURL = picture => {
      window.saved_picture = picture;
      return create(picture);
    };
    HTMLAnchorElement.prototype.click = function () { window.saved_name = this.download; };
  });
  let shown = null;
  const pressed = [];
  for (const {file, keys, text} of view_text_cases) {
    if (file !== shown) {
      await choose(page, path.join(work, file));
      await wait_shown(page, file);
      shown = file;
      pressed.length = 0;
    }
    await press_all(page, keys);
    pressed.push(...keys);
    const label = `${file} after ${pressed.join(" ") || "no key"}`;
    try {
      await wait_until(page, want => document.getElementById("view-text").textContent === want, text, 3000);
    } catch (error) {
      // Said below.
    }
    try {
      await wait_until(page, want => document.getElementById("view-said").textContent === want, text, 3000);
    } catch (error) {
      // Said below.
    }
    const said = await page.evaluate(() => {
      const [view, live] = [document.getElementById("view-text"), document.getElementById("view-said")];
      return {text: view.textContent, shown: view.getClientRects().length > 0, said: live.textContent,
              live: live.getAttribute("aria-live")};
    });
    check(said.text === text && said.shown && said.said === text && said.live === "polite",
          `${label}: the view as text, and announced politely`, JSON.stringify(said));
  }

  // A held key moves the view every frame; the text follows it, but is
  // announced only once the keys stop: nothing while they come 30 ms apart,
  // as a held key's repeats do, then the last view. The events are the pad's.
  await choose(page, path.join(work, "sparse.bin"));
  await wait_shown(page, "sparse.bin");
  await wait_until(page, () => document.getElementById("view-said").textContent !== "");
  await page.evaluate(async () => {
    const [view, live] = [document.getElementById("view-text"), document.getElementById("view-said")];
    const seen = window.held = {texts: 0, said: [], keys: [], addresses: []};
    const replace = history.replaceState;
    history.replaceState = function (...args) {
      seen.addresses.push([performance.now(), args[2]]);
      return replace.apply(this, args);
    };
    const watch = (node, heard) => new MutationObserver(heard).observe(node, {childList: true, subtree: true,
                                                                             characterData: true});
    watch(view, () => ++seen.texts);
    watch(live, () => seen.said.push([performance.now(), live.textContent]));
    const types = [["keydown", false], ...Array(20).fill(["keydown", true]), ["keyup", false]];
    for (const [type, repeat] of types) {
      for (const event of key_events(type, "down", repeat))
        document.dispatchEvent(event);
      seen.keys.push(performance.now());
      await new Promise(resolve => setTimeout(resolve, 30));
    }
  });
  const held_text = "Offset 00A800, [raw:byte], 256w";
  await wait_until(page, want => document.getElementById("view-said").textContent === want, held_text)
    .catch(() => {});
  const held = await page.evaluate(() => ({...window.held, text: document.getElementById("view-text").textContent}));
  const last_key = held.keys[held.keys.length - 1];
  const while_held = held.said.filter(([time]) => time <= last_key);
  check(held.text === held_text && held.texts > 0 && while_held.length === 0 &&
        held.said.length > 0 && held.said[held.said.length - 1][1] === held.text,
        "a held key: the text follows the view, and is announced once the keys stop",
        JSON.stringify({text: held.text, texts: held.texts, said: held.said.map(([time, text]) => [Math.round(time - last_key), text])}));
  check(JSON.stringify(held.addresses.map(([time, address]) => [time > last_key, address])) ===
        JSON.stringify([[true, "#00A800,raw8,256"]]),
        "a held key: the page's address takes the view once, when the keys stop",
        JSON.stringify(held.addresses.map(([time, address]) => [Math.round(time - last_key), address])));
  await escape(page);
  check(await page.evaluate(() => document.getElementById("view-text").textContent === "" &&
                                  document.getElementById("view-said").textContent === "" &&
                                  document.getElementById("save").hidden), "with no file shown, no view as text");

  // The screen saved, after keys.
  await choose(page, path.join(work, "noise.bin"));
  await wait_shown(page, "noise.bin");
  const keys = ["t", "4", "pgdn", "shift-right"];
  await press_all(page, keys);
  await expect_picture(page, "noise.bin", snapshot_keys(keys), "the screen to be saved");
  await page.evaluate(() => document.getElementById("save").click());
  await wait_until(page, () => window.saved_name !== undefined && window.saved_picture !== undefined);
  const {name, bytes} = await page.evaluate(async () => {
    const bytes = new Uint8Array(await window.saved_picture.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return {name: window.saved_name, bytes: btoa(text)};
  });
  const expected = path.join(work, `expected-${engine}-saved.png`);
  execFileSync(snapshot, ["noise.bin", expected, ...snapshot_keys(keys)], {cwd: work});
  const saved = Buffer.from(bytes, "base64");
  const size = saved.length > 24 ? [saved.readUInt32BE(16), saved.readUInt32BE(20)] : [];
  check(name === "noise.bin-002E20.png" && JSON.stringify(size) === "[640,400]" &&
        differing_pixels(png_rgb(saved), png_rgb(expected)) === 0,
        "the screen saved as a PNG is the canvas, pixel for pixel, named after the file and the offset",
        JSON.stringify({name, size}));
  await escape(page);
  await page.close();
}

// The page on a host as strict as the common static ones (serve's {host:
// true}): the first visit at the folder's name without its "/", a later one
// at its index.html, then with the host gone at the folder and at its
// index.html; the first is sent to the folder, the others are answered by the
// service worker where asked. Each shows a file and logs no error, and the host
// had every file the page asked for.
async function on_a_static_host(browser) {
  const host = await serve(web_dir, {host: true});
  const base = `http://127.0.0.1:${host.address().port}`;
  const folder = base + host_path;
  const visits = [
    {label: "a first visit at the folder's name", url: base + host_path.slice(0, -1), at: folder},
    {label: "a later visit at its index.html", url: folder + "index.html"},
    {label: "offline, at the folder", url: folder, offline: true},
    {label: "offline, at its index.html", url: folder + "index.html", offline: true},
  ];
  try {
    for (const [n, {label, url, at = url, offline}] of visits.entries()) {
      if (offline && host.listening) {
        host.close();
        host.closeAllConnections();
      }
      const page = await browser.open();
      try {
        await page.goto(url);
        await page.evaluate(() => Module.pelkReady);
        if (n === 0) {
          await wait_until(page, () => navigator.serviceWorker.controller !== null);
          // WebKit under its WebDriver keeps no HTTP cache that its worker
          // could ask again: there only pelk.wasm, which the page leaves to
          // the worker on a first visit, comes once for sure.
          const once = Object.entries(host.bodies).filter(([asked]) => engine !== "webkit" || asked.endsWith(".wasm"));
          check(once.length > 0 && once.every(([, count]) => count === 1),
                "on a static host, a first visit downloads each file once", JSON.stringify(host.bodies));
        }
        const href = await page.evaluate(() => location.href);
        check(href === at, `on a static host, ${label}: the page is at ${at}`, href);
        await choose(page, path.join(work, "small.bin"));
        await wait_shown(page, "small.bin");
        await press(page, "t");
        await expect_picture(page, "small.bin", ["t"], `on a static host, ${label}: a file shows`);
        const problems = await page.problems();
        check(problems.length === 0, `on a static host, ${label}: no error, no failed request`, problems.join("; "));
      } catch (error) {
        check(false, `on a static host, ${label}`, error.message);
      } finally {
        await page.close();
      }
    }
    check(host.failed.length === 0, "the static host had every file the page asked for", host.failed.join(" "));
  } finally {
    host.close();
  }
}

// Releases at a place of their own (a site, served at a port of its own so
// that no worker or cache of another test is there), put up as a host's
// deploy does. What a page runs: its release, by the scripts its index.html
// names, and whether it offers a new one.
const release_of = page => page.evaluate(() => Module.pelkReady.then(() => ({
  build: document.querySelector('script[src^="page-"]').getAttribute("src").match(/-([0-9a-f]+)\.js$/)[1],
  offered: !document.getElementById("update").hidden, said: document.getElementById("update").textContent,
}))).catch(() => null);
const caches_now = page => page.evaluate(() => caches.keys().then(names => names.map(name => name.split(" ")[0]).sort()));
const cache_of = build => `pelk-${version}-${build}`;

// Has the page's registration look for a new release; what became of the
// worker it found: "redundant", "installed" or "activated" ("none": no new one).
const look_for_release = page => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update().catch(() => {});
  const worker = registration.installing || registration.waiting;
  if (!worker)
    return "none";
  const ended = () => ["redundant", "installed", "activated"].includes(worker.state);
  if (!ended())
    await new Promise(resolve => worker.addEventListener("statechange", () => ended() && resolve()));
  return worker.state;
});

// A server older than the types of pelk.wasm and the manifest sends them as
// application/octet-stream: the worker takes them, and the page works offline.
async function older_types(browser) {
  const unknown = "application/octet-stream";
  const server = await serve(web_dir, {types: {".wasm": unknown, ".webmanifest": unknown}});
  const url = `http://127.0.0.1:${server.address().port}/`;
  let page = null;
  try {
    page = await open_page(browser, url);
    await wait_until(page, () => navigator.serviceWorker.controller !== null);
    await page.close();
    page = null;
    server.close();
    server.closeAllConnections();
    page = await open_page(browser, url);
    await choose(page, path.join(work, "small.bin"));
    await wait_shown(page, "small.bin");
    await expect_picture(page, "small.bin", [], "pelk.wasm and the manifest sent as " + unknown + ": the page works offline");
  } finally {
    await page?.close();
    server.close();
  }
}

// A host can put up a new release's worker with files that are not its own:
// a stale index.html from a cache in front of it, or for a file it lacks a
// page of its own with status 200 (a host set up for a single-page site), or
// an error page under the file's own name and type. The new worker's install
// fails, it ends redundant, its cache is gone, and the old release stays,
// whole: with the host gone the page opens and shows a file.
const broken_releases = [
  {label: "another build's index.html with the new worker",
   spoil: (dir, next) => fs.copyFileSync(path.join(web_dir, "index.html"), path.join(dir, "index.html"))},
  {label: "a missing pelk.wasm answered with index.html", fallback: true,
   spoil: (dir, next) => fs.rmSync(path.join(dir, `pelk-${build_of(next)}.wasm`))},
  {label: "pelk.wasm that is a page of HTML",
   spoil: (dir, next) => fs.copyFileSync(path.join(dir, "index.html"), path.join(dir, `pelk-${build_of(next)}.wasm`))},
];

async function broken_release(browser) {
  const old_build = build_of(web_dir);
  const next = next_release(web_dir, work, version);
  for (const {label, fallback = false, spoil} of broken_releases) {
    const {dir, deploy} = site(work);
    const server = await serve(dir, {fallback});
    const url = `http://127.0.0.1:${server.address().port}/`;
    let page = null;
    try {
      deploy(web_dir);
      page = await open_page(browser, url);
      await wait_until(page, () => navigator.serviceWorker.controller !== null);
      deploy(next);
      spoil(dir, next);
      const ended = await look_for_release(page);
      const kept = await caches_now(page);
      check(ended === "redundant" && JSON.stringify(kept) === JSON.stringify([cache_of(old_build)]),
            `${label}: the new worker ends redundant and leaves no cache`, JSON.stringify({ended, kept}));
      await page.close();
      page = null;
      server.close();
      server.closeAllConnections();
      page = await open_page(browser, url);
      const release = await release_of(page);
      await choose(page, path.join(work, "small.bin"));
      await wait_shown(page, "small.bin");
      await press(page, "t");
      await expect_picture(page, "small.bin", ["t"], `${label}: with the host gone, the old release shows a file`);
      check(release?.build === old_build && !release.offered,
            `${label}: with the host gone, the page is the old release and offers none`, JSON.stringify(release));
    } catch (error) {
      check(false, label, error.stack || error.message);
    } finally {
      await page?.close();
      server.close();
      fs.rmSync(dir, {recursive: true});
    }
  }
  fs.rmSync(next, {recursive: true});
}

// A new release put up while a page is open (an installed app that is never
// closed, say): the page offers it in one line once it is back on the
// screen, and again after a reload, which alone
// does not switch. The button does: the page loads again as the new
// release. Another page of the old release open meanwhile goes on as it is,
// gets its own files from the old release's cache, shows a file and offers a
// reload; that cache goes once the page is closed.
async function release_switched(browser) {
  const {dir, deploy} = site(work);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const old_build = build_of(web_dir);
  const next = next_release(web_dir, work, version);
  const new_build = build_of(next);
  const offered = (page, shown) => wait_until(page, shown => !document.getElementById("update").hidden === shown, shown);
  let page = null, other = null;
  try {
    deploy(web_dir);
    page = await open_page(browser, url);
    await wait_until(page, () => navigator.serviceWorker.controller !== null);
    const before = await release_of(page);
    check(before?.build === old_build && !before.offered, "with no new release, none is offered", JSON.stringify(before));
    deploy(next);
    // Back on the screen, the page looks for a new release.
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await offered(page, true);
    const waiting = await release_of(page);
    check(waiting?.build === old_build && waiting.said === "A new version of Pelk is ready: reload",
          "a new release put up is offered in one line once the page is back on the screen", JSON.stringify(waiting));
    await page.goto(url);
    await page.evaluate(() => Module.pelkReady);
    await offered(page, true);
    const reloaded = await release_of(page);
    check(reloaded?.build === old_build, "a reload alone stays the old release, and offers the new one",
          JSON.stringify(reloaded));
    other = await open_page(browser, url);
    await offered(other, true);

    await page.evaluate(() => document.getElementById("update-now").click());
    const switched = await until(() => release_of(page).then(now => now?.build === new_build && now), 20000,
                                 "the page as the new release");
    // The host has only the new release's files now: the old pelk.wasm comes
    // from the old cache, kept while a page of the old release is open.
    const loading = await other.evaluate(async file => {
      const response = await fetch(file);
      return {status: response.status, start: [...new Uint8Array(await response.arrayBuffer()).slice(0, 4)].join()};
    }, `pelk-${old_build}.wasm`);
    const kept = await caches_now(page);
    check(JSON.stringify(loading) === '{"status":200,"start":"0,97,115,109"}' &&
          JSON.stringify(kept) === JSON.stringify([cache_of(old_build), cache_of(new_build)].sort()),
          "a page of the old release open when the switch comes gets its own files",
          JSON.stringify({loading, kept}));
    check(!switched.offered, "the button loads the page again as the new release", JSON.stringify(switched));
    await choose(page, path.join(work, "small.bin"));
    await wait_shown(page, "small.bin");
    await expect_picture(page, "small.bin", [], "the page switched to the new release shows a file");

    await offered(other, true);
    const still = await release_of(other);
    await choose(other, path.join(work, "noise.bin"));
    await wait_shown(other, "noise.bin");
    await press(other, "pgdn");
    await expect_picture(other, "noise.bin", ["pgdn"], "a page of the old release open meanwhile still shows a file");
    check(still?.build === old_build, "a page of the old release open meanwhile goes on as it is, and offers a reload",
          JSON.stringify(still));
    const problems = [...await page.problems(), ...await other.problems()];
    check(problems.length === 0, "switching releases logs no error and no request fails", problems.join("; "));
    await other.close();
    other = null;
    const left = await until(() => caches_now(page).then(names => names.length === 1 && names), 10000,
                             "the old release's cache to go");
    check(JSON.stringify(left) === JSON.stringify([cache_of(new_build)]),
          "the old release's cache goes once no page of it is open", JSON.stringify(left));
  } finally {
    await page?.close();
    await other?.close();
    server.close();
    for (const folder of [dir, next])
      fs.rmSync(folder, {recursive: true});
  }
}

// A page of the old release whose script runs only once the new release's
// worker has taken over: its index.html came from the old worker, and a
// script before its own (late.js, only in this release) comes late. When the
// new worker looks, the page holds no lock yet, and when it asks for its own
// it is behind the worker's; the old release's cache stays all the same, so
// that with the host gone the page loads the rest of its release and shows a
// file. The cache goes once the page is closed.
async function late_page(browser) {
  const {dir, deploy} = site(work);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const old = next_release(web_dir, work, version,
                           html => html.replace('<script src="@PELK_PAGE@">', '<script src="late.js"></script>\n$&'));
  const next = next_release(web_dir, work, version);
  const [old_build, new_build] = [build_of(old), build_of(next)];
  const put_up = build => {
    deploy(build);
    fs.writeFileSync(path.join(dir, "late.js"), "");
  };
  const label = "a page of the old release whose script runs after the switch";
  let page = null, late = null;
  try {
    put_up(old);
    page = await open_page(browser, url);
    await wait_until(page, () => navigator.serviceWorker.controller !== null);
    put_up(next);
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await wait_until(page, () => !document.getElementById("update").hidden);
    const held = server.hold("/late.js");
    late = await browser.open();
    await late.evaluate(url => { setTimeout(() => { location.href = url; }, 0); }, url);
    await held.asked;
    await page.evaluate(() => document.getElementById("update-now").click());
    await until(() => release_of(page).then(now => now?.build === new_build), 20000, "the page as the new release");
    // Until the new worker has looked at the pages open and let go of the old
    // release's lock.
    await until(() => page.evaluate(() => navigator.locks.query()
      .then(({held, pending}) => ![...held, ...pending].some(lock => lock.mode === "exclusive"))), 10000,
                "the new worker to have looked at the pages open");
    server.close();
    held.release();
    await until(() => late.evaluate(() => typeof Module === "object").catch(() => false), 20000, "the late page's script");
    await module_ready(late);
    const release = await release_of(late);
    const kept = await caches_now(page);
    check(release?.build === old_build && JSON.stringify(kept) === JSON.stringify([cache_of(old_build), cache_of(new_build)].sort()),
          `${label} is the old release, whose cache stays while it is open`, JSON.stringify({release, kept}));
    await choose(late, path.join(work, "small.bin"));
    await wait_shown(late, "small.bin");
    await press(late, "t");
    await expect_picture(late, "small.bin", ["t"], `${label}, with the host gone, shows a file`);
    await late.close();
    late = null;
    const left = await until(() => caches_now(page).then(names => names.length === 1 && names), 10000,
                             "the old release's cache to go");
    check(JSON.stringify(left) === JSON.stringify([cache_of(new_build)]),
          `${label}: the old release's cache goes once the page is closed`, JSON.stringify(left));
  } catch (error) {
    check(false, label, error.stack || error.message);
  } finally {
    await late?.close();
    await page?.close();
    server.close();
    server.closeAllConnections();
    for (const folder of [dir, old, next])
      fs.rmSync(folder, {recursive: true});
  }
}

// A browser that does not know the page's 'wasm-unsafe-eval' (Safari 15,
// Chromium before 97) drops it from the policy and refuses to compile
// pelk.wasm: as a page whose policy lacks it. It says that this browser
// cannot run Pelk and which can, where a reload would not help.
async function policy_refused(browser) {
  const {dir, deploy} = site(work);
  deploy(web_dir);
  const index = path.join(dir, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace(" 'wasm-unsafe-eval'", ""));
  const server = await serve(dir);
  const page = await browser.open(`http://127.0.0.1:${server.address().port}/`);
  try {
    await choose(page, path.join(work, "small.bin"));
    await wait_until(page, () => document.getElementById("messages").textContent !== "");
    const said = await messages_text(page);
    check(/cannot run in this browser/.test(said) && /Safari 16/.test(said) && !/reload/.test(said) &&
          await page.evaluate(() => document.title === "Pelk"),
          "a browser that refuses the page's policy says so, and which browsers run Pelk", JSON.stringify(said));
  } finally {
    await page.close();
    server.close();
    fs.rmSync(dir, {recursive: true});
  }
}

// A viewer script that cannot be had (a host without pelk.js): the page says
// so at once, over the canvas, and lets go of its release's lock for its
// place's own.
async function viewer_missing(browser) {
  const {dir, deploy} = site(work);
  deploy(web_dir);
  fs.rmSync(path.join(dir, `pelk-${build_of(web_dir)}.js`));
  const server = await serve(dir);
  const page = await browser.open(`http://127.0.0.1:${server.address().port}/`);
  const locks = () => page.evaluate(() => navigator.locks.query().then(({held}) => held.map(lock => lock.name.split(" ")[0])));
  try {
    await wait_until(page, () => document.getElementById("messages").textContent !== "");
    const said = await idle_screen(page);
    const held = await until(() => locks().then(names => names.length === 1 && names[0] === "pelk" && names), 10000,
                             "the page to let go of its release's lock").catch(() => locks());
    check(said.covered && said.text === "Pelk could not load its viewer: reload the page to try again.\n" &&
          JSON.stringify(held) === '["pelk"]' && await page.evaluate(() => document.title === "Pelk"),
          "a missing viewer script says so, and the page lets go of its release's lock", JSON.stringify({said, held}));
  } finally {
    await page.close();
    server.close();
    fs.rmSync(dir, {recursive: true});
  }
}

// Keys whose keydown, keypress and keyup come in tasks of their own, two
// animation frames apart, as a browser now and then delivers them, so that
// the viewer takes each key down before its keypress: each key still acts
// once with its own character, and so does each repeat of a held one
// ("+*4": held for 4 repeats). The events are the pad's, which carry the
// legacy codes a keyboard's do; the canvas is checked after every key. A key
// down waits two frames, for the viewer, woken by it, asks for its frame
// after the test has asked for the first.
const split_cases = [
  {label: "each character key", keys: "+ - , . < > 1 2 3 4 5 6 T 1 2 3 4 5 6 7 + - , . < > t"},
  {label: "a run of mixed keys", keys: "right + down > left - pgdn < +*4 t 3 >*3 end - T down*2 . 6"},
];

async function split_events(browser, url) {
  const page = await open_page(browser, url);
  for (const {label, keys} of split_cases) {
    await choose(page, path.join(work, "noise.bin"));
    await wait_shown(page, "noise.bin");
    const pressed = [];
    for (const word of keys.split(" ")) {
      const [name, repeats = 0] = word.split("*");
      await page.evaluate(async ([name, repeats]) => {
        const types = [["keydown", false], ...Array(repeats).fill(["keydown", true]), ["keyup", false]];
        for (const [type, repeat] of types)
          for (const event of key_events(type, name, repeat)) {
            document.dispatchEvent(event);
            for (let frames = event.type === "keydown" ? 2 : 1; frames > 0; --frames)
              await new Promise(requestAnimationFrame);
          }
      }, [name, Number(repeats)]);
      pressed.push(...Array(Number(repeats) + 1).fill(name));
      await expect_picture(page, "noise.bin", snapshot_keys(pressed), `${label}, split by frames: key ${pressed.length} (${word})`);
    }
    await escape(page);
  }
  await page.close();
}

// A view's address. Keys move the view and, once they stop, the page's
// address holds it (no new entry in the history); a page opened at that
// address shows the first file opened at that view, what the keys show, and a
// view that the keys cannot reach at the nearest one that they can, which
// the address then holds. The copy button hands the browser the link.
const link_cases = [
  {file: "noise.bin", keys: ["t", "5", ">", "pgdn", "pgdn", "shift-right", "+"], address: "00BDE1,genesis4,264"},
  // Past the end, and narrower than a tile: the end, and one tile.
  {file: "small.bin", link: "FFFFFFFFFF,SNES8,3", keys: ["t", "7", ...Array(15).fill("<"), "shift-end", "+"],
   address: "000BB8,snes8,8"},
  // Between two widths of [raw:2bpp hi], 4 pixels a byte: the nearer.
  {file: "noise.bin", link: "10,raw2,257", keys: ["2", ...Array(16).fill("+")], address: "000010,raw2,256"},
];

const hash_of = page => page.evaluate(() => location.hash);

async function linked_views(browser, url) {
  for (const {file, link, keys, address} of link_cases) {
    let page = await open_page(browser, link ? url + "#" + link : url);
    const label = `${file} at ${address}`;
    try {
      if (!link) {
        await choose(page, path.join(work, file));
        await wait_shown(page, file);
        const entries = await page.evaluate(() => history.length);
        await press_all(page, keys);
        await wait_until(page, want => location.hash === want, "#" + address, 3000).catch(() => {});
        const after = {hash: await hash_of(page), entries: await page.evaluate(() => history.length)};
        check(after.hash === "#" + address && after.entries === entries,
              `${label}: once the keys stop, the address holds the view, with no new entry in the history`,
              JSON.stringify(after));
        await page.evaluate(() => {
          navigator.clipboard.writeText = text => Promise.resolve(void (window.copied = text));
        });
        await page.evaluate(() => document.getElementById("copy-link").click());
        await wait_until(page, () => window.copied !== undefined);
        const copied = await page.evaluate(() => window.copied);
        check(copied === url + "#" + address, `${label}: the button copies a link to the view`, copied);
        await page.close();
        page = await open_page(browser, url + "#" + address);
      }
      await choose(page, path.join(work, file));
      await wait_shown(page, file);
      await expect_picture(page, file, snapshot_keys(keys), `${label}: a link's view shows what the keys show`);
      await wait_until(page, want => location.hash === want, "#" + address, 3000).catch(() => {});
      check(await hash_of(page) === "#" + address && await page.evaluate(() => document.getElementById("back").hidden),
            `${label}: opened from a link, the address holds the view that the keys reach, and offers nothing`,
            await hash_of(page));
      // An address typed in while the file is shown takes it there.
      if (!link) {
        await page.evaluate(() => { location.hash = "#10,raw2,256"; });
        await expect_picture(page, file, snapshot_keys(["2", ...Array(16).fill("+")]),
                             `${label}: an address typed in goes to its view`);
      }
      // Only the first file opened goes to the link's view.
      await escape(page);
      await choose(page, path.join(work, "small.bin"));
      await wait_shown(page, "small.bin");
      if (file !== "small.bin")
        await expect_picture(page, "small.bin", [], `${label}: the next file opened starts at the start`);
    } finally {
      await page.close();
    }
  }
}

// A file opened again offers the view that it was left at, and goes there;
// a link's view goes to the link's at once and offers nothing. The list is
// of the last 50 files, and forgotten at the button.
async function back_to(browser, url) {
  const page = await open_page(browser, url);
  const offer = () => page.evaluate(() => {
    const [back, forget] = [document.getElementById("back"), document.getElementById("forget")];
    return {back: back.hidden ? null : back.textContent, forget: !forget.hidden};
  });
  try {
    await page.evaluate(() => localStorage.clear());
    const keys = ["t", "5", "pgdn", ">", "shift-down"];
    await choose(page, path.join(work, "noise.bin"));
    await wait_shown(page, "noise.bin");
    await press_all(page, keys);
    const text = "Offset 006020, [8x8:4bpp Genesis], 264w";
    await wait_until(page, want => location.hash === want, "#006020,genesis4,264", 3000).catch(() => {});
    await escape(page);
    await choose(page, path.join(work, "noise.bin"));
    await wait_shown(page, "noise.bin");
    await expect_picture(page, "noise.bin", [], "a file opened again starts at the start");
    const offered = await offer();
    check(offered.back === "Back to " + text && offered.forget, "a file opened again offers the view it was left at",
          JSON.stringify(offered));
    await page.evaluate(() => document.getElementById("back").click());
    await expect_picture(page, "noise.bin", snapshot_keys(keys), "Back to shows what the keys show");
    await wait_until(page, () => document.getElementById("back").hidden);

    // Another file is not offered it; a link's view offers nothing.
    await escape(page);
    await choose(page, path.join(work, "small.bin"));
    await wait_shown(page, "small.bin");
    check((await offer()).back === null, "a file not opened before is offered nothing");
    await escape(page);
    const linked = await open_page(browser, url + "#000100,raw8,256");
    await choose(linked, path.join(work, "noise.bin"));
    await wait_shown(linked, "noise.bin");
    check(await linked.evaluate(() => document.getElementById("back").hidden), "a file opened through a link is offered nothing");
    await linked.close();

    // At most 50: the oldest goes.
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("pelk views")));
    const others = Array.from({length: 50}, (_, i) => ({file: `other${i}/1/0`, address: "000000,raw8,256",
                                                        text: "Offset 000000, [raw:byte], 256w"}));
    await page.evaluate(list => localStorage.setItem("pelk views", JSON.stringify(list)), others);
    await choose(page, path.join(work, "small.bin"));
    await wait_shown(page, "small.bin");
    await wait_until(page, () => JSON.parse(localStorage.getItem("pelk views"))[0].file.startsWith("small.bin/"));
    const bounded = (await stored()).map(entry => entry.file.split("/")[0]);
    check(bounded.length === 50 && bounded[0] === "small.bin" && bounded[49] === "other48",
          "the page keeps the last 50 files' views", JSON.stringify(bounded));

    // Forgotten: nothing kept, the button gone, and nothing offered.
    await page.evaluate(() => document.getElementById("forget").click());
    const forgotten = {offered: await offer(), stored: await stored()};
    await escape(page);
    await choose(page, path.join(work, "small.bin"));
    await wait_shown(page, "small.bin");
    const after = await offer();
    check(!forgotten.offered.forget && forgotten.stored === null && after.back === null,
          "the button forgets the files opened here", JSON.stringify({forgotten, after}));
    const problems = await page.problems();
    check(problems.length === 0, "links and views kept log no error", problems.join("; "));
  } finally {
    await page.close();
  }
}

// The tests in order, each in every engine unless it names its own, as
// {run, engines: ["chromium"]} does for what only Chromium can be asked (its
// puppeteer page is page.raw).
const tests = [
  {run: one_tab},
  {run: while_loading},
  {run: from_disk},
  {run: split_events},
  {run: view_as_text},
  {run: small_budget},
  {run: linked_views},
  {run: back_to},
  {run: on_a_static_host},
  {run: older_types},
  {run: broken_release},
  {run: release_switched},
  {run: late_page},
  {run: policy_refused},
  {run: viewer_missing},
];

const server = await serve(web_dir);
const url = `http://127.0.0.1:${server.address().port}/`;
let browser = await launch(engine, server);
try {
  for (const test of tests.filter(test => (test.engines || engines).includes(engine))) {
    // A browser that lost its session (WebKit's does when the engine's page
    // crashes) gives way to a new one, which runs the test once more; the
    // first try's passes do not count, and a second loss fails the test.
    for (let tries = 1; ; ++tries) {
      const passed = passes();
      try {
        await test.run(browser, url);
        break;
      } catch (error) {
        const lost = await browser.lost();
        const again = lost && tries === 1;
        if (!again)
          check(false, test.run.name, error.stack || error);
        if (!lost)
          break;
        console.log(`[${engine}] ${test.run.name}: the browser lost its session (${error.message}); ` +
                    (again ? "a new one runs the test once more" : "a new one runs the next test") +
                    (browser.said() ? "; it said last:\n" + browser.said() : ""));
        if (again)
          drop_passes(passed);
        await close(browser).catch(() => {});
        browser = await launch(engine, server);
        if (!again)
          break;
      }
    }
  }
  check(server.failed.length === 0, "the server had every file the pages asked for", server.failed.join(" "));
} finally {
  await close(browser);
  server.close();
}
done();
