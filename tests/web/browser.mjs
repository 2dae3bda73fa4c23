// What the browser tests and the browser benchmark share: the page served from
// build-web/ on 127.0.0.1, headless Chromium on it, keys, files and the canvas.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const content_types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                       ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json"};

// Serves the files of root on 127.0.0.1 at a free port; resolves to the
// server, whose failed lists each path it could not serve. Under /late/ the
// same page comes with its pelk.wasm 1.5 s late, as over a slow link.
export function serve(root) {
  const failed = [];
  const server = http.createServer((request, response) => {
    const asked = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const late = asked.startsWith("/late/");
    const name = path.join(root, path.normalize(late ? asked.slice("/late".length) : asked));
    const file = name.endsWith("/") ? name + "index.html" : name;
    fs.readFile(file, (error, data) => {
      if (error) {
        failed.push(asked);
        response.writeHead(404).end();
        return;
      }
      setTimeout(() => {
        response.writeHead(200, {"Content-Type": content_types[path.extname(file)] || "application/octet-stream"});
        response.end(data);
      }, late && file.endsWith(".wasm") ? 1500 : 0);
    });
  });
  server.failed = failed;
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// What goes wrong on the page from now on: errors on the console or thrown,
// and requests that fail.
export function watch(page) {
  const problems = [];
  page.on("console", message => {
    if (message.type() === "error")
      problems.push("console: " + message.text());
  });
  page.on("pageerror", error => problems.push("thrown: " + error.message));
  page.on("requestfailed", request => problems.push(`failed: ${request.url()} ${request.failure()?.errorText}`));
  page.on("response", response => {
    if (response.status() >= 400)
      problems.push(`status ${response.status()}: ${response.url()}`);
  });
  return problems;
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pelk-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=1400,900"];
  if (process.getuid() === 0)
    args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: fs.existsSync("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium" : "/usr/bin/chromium",
    headless: true, args, userDataDir: profile, defaultViewport: {width: 1400, height: 900},
  });
  browser.profile = profile;
  return browser;
}

export async function close(browser) {
  await browser.close();
  fs.rmSync(browser.profile, {recursive: true, force: true, maxRetries: 5});
}

// A fresh tab on the page, once the module is ready for a file; its
// problems are watched.
export async function open_page(browser, url) {
  const page = await browser.newPage();
  page.problems = watch(page);
  await page.goto(url);
  await page.evaluate(() => Module.pelkReady);
  return page;
}

export async function wait_until(page, test, argument, timeout = 10000) {
  await page.waitForFunction(test, {timeout, polling: 20}, argument);
}

// Until the viewer shows the file named.
export async function wait_shown(page, name) {
  await wait_until(page, want => document.title === want + " - Pelk", name);
}

export async function wait_ended(page) {
  await wait_until(page, () => !Module.pelkRunning && document.title === "Pelk");
}

export async function choose(page, file) {
  const input = await page.$("#chooser");
  await input.uploadFile(file);
}

// Drags the file from outside and drops it in the middle of the page.
export async function drop(page, file) {
  const session = await page.createCDPSession();
  const data = {items: [], files: [file], dragOperationsMask: 1};
  for (const type of ["dragEnter", "dragOver", "drop"])
    await session.send("Input.dispatchDragEvent", {type, x: 700, y: 450, data});
  await session.detach();
}

// Key events as Chromium gets them from a keyboard: key, code, key code and
// text. The keypad sends navigation keys with Num Lock off, digits with it on.
const named_keys = {
  up: ["ArrowUp", "ArrowUp", 38], down: ["ArrowDown", "ArrowDown", 40], left: ["ArrowLeft", "ArrowLeft", 37],
  right: ["ArrowRight", "ArrowRight", 39], pgup: ["PageUp", "PageUp", 33], pgdn: ["PageDown", "PageDown", 34],
  home: ["Home", "Home", 36], end: ["End", "End", 35], return: ["Enter", "Enter", 13, "\r"],
  tab: ["Tab", "Tab", 9], backspace: ["Backspace", "Backspace", 8], delete: ["Delete", "Delete", 46],
  insert: ["Insert", "Insert", 45], numlock: ["NumLock", "NumLock", 144], escape: ["Escape", "Escape", 27],
  shift: ["Shift", "ShiftLeft", 16], ctrl: ["Control", "ControlLeft", 17], alt: ["Alt", "AltLeft", 18],
};
// Keypad digit: the key it sends with Num Lock off.
const keypad_off = ["insert", "end", "down", "pgdn", "left", null, "right", "home", "up", "pgup"];
const punctuation_codes = {",": ["Comma", 188], ".": ["Period", 190], "<": ["Comma", 188], ">": ["Period", 190],
                           "+": ["Equal", 187], "-": ["Minus", 189]};
const modifier_bits = {alt: 1, ctrl: 2, shift: 8};

function key_event(name, numlock) {
  const keypad = /^kp(\d)$/.exec(name);
  if (keypad) {
    const digit = Number(keypad[1]);
    const code = "Numpad" + digit;
    if (numlock)
      return {key: String(digit), code, windowsVirtualKeyCode: 96 + digit, text: String(digit), location: 3};
    const off = keypad_off[digit];
    if (!off)
      return {key: "Clear", code, windowsVirtualKeyCode: 12, location: 3};
    return {...key_event(off, false), code, location: 3};
  }
  if (named_keys[name]) {
    const [key, code, windowsVirtualKeyCode, text] = named_keys[name];
    return text ? {key, code, windowsVirtualKeyCode, text} : {key, code, windowsVirtualKeyCode};
  }
  if (name.length !== 1)
    throw new Error("unknown key " + name);
  const upper = name.toUpperCase();
  const [code, windowsVirtualKeyCode] = punctuation_codes[name] ||
    (/[0-9]/.test(name) ? ["Digit" + name, name.charCodeAt(0)] : ["Key" + upper, upper.charCodeAt(0)]);
  return {key: name, code, windowsVirtualKeyCode, text: name};
}

// Presses the keys of a sequence ("shift-pgdn", "kp3", "<", ...) and says
// which keys pelk_snapshot must be given for the same result, as
// tests/window/frames.sh does for the desktop.
export class Keyboard {
  constructor(session) {
    this.session = session;
    this.numlock = false;
  }

  async send(type, event, modifiers, extra = {}) {
    const fields = type === "keyUp" ? {...event, text: undefined} : event;
    await this.session.send("Input.dispatchKeyEvent", {type, modifiers, ...fields, ...extra});
  }

  async press(word, {repeats = 0} = {}) {
    const modifiers = [];
    let name = word;
    for (let match; (match = /^(shift|ctrl|alt)-(.+)$/.exec(name)); name = match[2])
      modifiers.push(match[1]);
    let bits = 0;
    for (const modifier of modifiers) {
      bits |= modifier_bits[modifier];
      await this.send("rawKeyDown", key_event(modifier), bits);
    }
    const event = key_event(name, this.numlock);
    await this.send(event.text ? "keyDown" : "rawKeyDown", event, bits);
    for (let i = 0; i < repeats; ++i)
      await this.send(event.text ? "keyDown" : "rawKeyDown", event, bits, {autoRepeat: true});
    await this.send("keyUp", event, bits);
    for (const modifier of modifiers.reverse()) {
      bits &= ~modifier_bits[modifier];
      await this.send("keyUp", key_event(modifier), bits);
    }
    if (name === "numlock")
      this.numlock = !this.numlock;
  }
}

// What pelk_snapshot calls the keys of a sequence: keys without a code drop
// out, Shift turns a key into its fine or far variant.
export function snapshot_keys(words) {
  const keys = [];
  let numlock = false;
  for (const word of words) {
    const parts = word.split(/-(?=.)/);
    let name = parts.pop();
    const shift = parts.includes("shift");
    // The keypad's arrows and pages act alike either way; 5 and 0 type
    // their digit with Num Lock on and are nothing with it off.
    const keypad = /^kp(\d)$/.exec(name);
    if (keypad) {
      const off = keypad_off[Number(keypad[1])];
      name = off && off !== "insert" ? off : numlock ? keypad[1] : null;
    }
    if (word === "numlock")
      numlock = !numlock;
    if (!name || ["numlock", "return", "tab", "backspace", "delete", "insert"].includes(name))
      continue;
    if (shift)
      name = {home: "start", end: "last", pgup: "pgup", pgdn: "pgdn"}[name] || "shift-" + name;
    keys.push(name);
  }
  return keys;
}

// The canvas as RGB bytes, 640x400.
export async function canvas_rgb(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 8192)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
    return btoa(text);
  });
  const bytes = Buffer.from(rgba, "base64");
  const rgb = Buffer.alloc(bytes.length / 4 * 3);
  for (let i = 0, j = 0; i < bytes.length; i += 4, j += 3)
    bytes.copy(rgb, j, i, i + 3);
  return rgb;
}

// The pixels of an 8-bit RGB PNG without interlacing, as pelk_snapshot writes.
export function png_rgb(file) {
  const png = fs.readFileSync(file);
  let width = 0, height = 0;
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[9] !== 2 || data[12] !== 0)
        throw new Error(file + ": not an 8-bit RGB PNG");
    } else if (type === "IDAT") {
      chunks.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * 3;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= 3 ? out[y * stride + x - 3] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const corner = x >= 3 && y > 0 ? out[(y - 1) * stride + x - 3] : 0;
      const estimate = left + up - corner;
      const near = Math.abs(estimate - left) <= Math.abs(estimate - up) && Math.abs(estimate - left) <= Math.abs(estimate - corner)
        ? left : Math.abs(estimate - up) <= Math.abs(estimate - corner) ? up : corner;
      const predictor = [0, left, up, (left + up) >> 1, near][filter];
      out[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  return out;
}

export function differing_pixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 3)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2])
      ++count;
  return count + Math.abs(a.length - b.length) / 3;
}

// Polls the canvas until it shows the expected pixels twice running; the
// number of pixels that differ at the end (0 when it matched).
export async function expect_canvas(page, expected, timeout = 6000) {
  const deadline = Date.now() + timeout;
  let matches = 0, differ = 0;
  while (matches < 2) {
    differ = differing_pixels(await canvas_rgb(page), expected);
    if (differ === 0)
      ++matches;
    else if (Date.now() > deadline)
      return differ;
    else
      matches = 0;
    await new Promise(resolve => setTimeout(resolve, 30));
  }
  return 0;
}
