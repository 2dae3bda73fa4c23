// What the browser tests and the browser benchmark share: the page served from
// build-web/ on 127.0.0.1, a browser on it (Chromium, Firefox or WebKit, each
// as Debian has it), keys, files and the canvas. Each engine is driven its own
// way behind one small interface: launch(engine) gives a browser whose
// open(url) gives a page with goto, evaluate, press, set_files, drop,
// problems and close; Chromium's also has raw, its puppeteer page, for what
// only Chromium can be asked.
import {execFileSync, spawn} from "node:child_process";
import {createHash} from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

export const engines = ["chromium", "firefox", "webkit"];
const content_types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                       ".svg": "image/svg+xml", ".png": "image/png", ".webmanifest": "application/manifest+json"};

// Serves the files of root on 127.0.0.1 at a free port; resolves to the
// server, whose failed lists each path it could not serve and whose bodies
// counts the responses of each path that carried its bytes. Each file has an
// ETag, as on any web server, and a request that has it gets a 304. Under
// /late0/, /late1/, ... the same page comes with its pelk.wasm 1.5 s late, as
// over a slow link; each is a place of its own for the page's service worker.
// With {host: true} it serves them as the strictest of the common static
// hosts do: at host_path only, that folder's name without its "/" and its
// index.html each sent to the folder, gzipped, cacheable for a year, under a
// Content-Security-Policy that lets only the site's scripts and WebAssembly
// run, and an HTML page for a 404. {fallback: true} answers a missing path
// with index.html, as a host set up for a single-page site does; {types}
// sends the types it gives ({".wasm": ...}) instead. server.hold(path) holds
// the next answer to that path, as over a slow link: it gives {asked}, which
// settles once the path is asked for, and release(), which sends the answer
// and closes its connection.
export const host_path = "/some/path/";
export function serve(root, {host = false, fallback = false, types = {}} = {}) {
  const failed = [];
  const bodies = {};
  const holds = new Map();
  const server = http.createServer((request, response) => {
    const asked = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const late = /^\/late\d+\//.exec(asked);
    let local = late ? asked.slice(late[0].length - 1) : asked;
    const headers = {};
    if (host) {
      headers["Content-Security-Policy"] = "script-src 'self' 'wasm-unsafe-eval'";
      if (asked === host_path.slice(0, -1) || asked === host_path + "index.html") {
        response.writeHead(301, {...headers, Location: host_path}).end();
        return;
      }
      local = asked.startsWith(host_path) ? asked.slice(host_path.length - 1) : null;
    }
    const not_found = () => {
      failed.push(asked);
      if (host)
        response.writeHead(404, {...headers, "Content-Type": "text/html"})
          .end("<!DOCTYPE html><title>Not found</title><h1>404: not found</h1>\n");
      else
        response.writeHead(404).end();
    };
    if (local === null)
      return not_found();
    const name = path.join(root, path.normalize(local));
    const asked_file = name.endsWith("/") ? name + "index.html" : name;
    const file = fallback && !fs.existsSync(asked_file) ? path.join(root, "index.html") : asked_file;
    const hold = holds.get(asked);
    holds.delete(asked);
    if (hold) {
      headers.Connection = "close";
      hold.heard();
    }
    (hold?.released || Promise.resolve()).then(() => fs.readFile(file, (error, data) => {
      if (error)
        return not_found();
      headers["Content-Type"] = {...content_types, ...types}[path.extname(file)] || "application/octet-stream";
      headers.ETag = `"${createHash("sha256").update(data).digest("hex").slice(0, 16)}"`;
      if (host)
        Object.assign(headers, {"Cache-Control": "public, max-age=31536000", Vary: "Accept-Encoding"});
      if (request.headers["if-none-match"] === headers.ETag) {
        response.writeHead(304, headers).end();
        return;
      }
      if (host && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
        data = zlib.gzipSync(data);
        headers["Content-Encoding"] = "gzip";
      }
      bodies[asked] = (bodies[asked] || 0) + 1;
      setTimeout(() => response.writeHead(200, headers).end(data), late && file.endsWith(".wasm") ? 1500 : 0);
    }));
  });
  server.failed = failed;
  server.bodies = bodies;
  server.hold = asked => {
    const hold = {};
    hold.asked = new Promise(resolve => { hold.heard = resolve; });
    hold.released = new Promise(resolve => { hold.release = resolve; });
    holds.set(asked, hold);
    return hold;
  };
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The files of a build, as page-files lists them.
export const build_files = dir => fs.readFileSync(path.join(dir, "page-files"), "utf8").split("\n").filter(Boolean);

// The build that the files in dir are: the hash in their names and cache's.
export const build_of = dir => fs.readFileSync(path.join(dir, "service-worker.js"), "utf8")
  .match(/const cache_name = "pelk-[^-]+-([0-9a-f]+) "/)[1];

// The release after the build in web_dir, built into a new folder of work as
// the build makes its page's files (page.cmake, run from the top of the
// checkout): the same viewer, its index.html marked "the next release", or
// changed by edit.
export function next_release(web_dir, work, version, edit = html => html + "<!-- the next release -->\n") {
  const next = fs.mkdtempSync(path.join(work, "next-"));
  const source = fs.mkdtempSync(path.join(work, "source-"));
  for (const file of build_files(web_dir).filter(file => /^pelk-icon.*\.(svg|png)$/.test(file)).concat("pelk.js", "pelk.wasm"))
    fs.copyFileSync(path.join(web_dir, file), path.join(next, file));
  for (const file of ["index.html", "page.js", "pelk.webmanifest", "service-worker.js"])
    fs.copyFileSync(path.join("driver/web", file), path.join(source, file));
  const index = path.join(source, "index.html");
  fs.writeFileSync(index, edit(fs.readFileSync(index, "utf8")));
  execFileSync("cmake", [`-DDIR=${next}`, `-DSOURCE=${source}`, `-DVERSION=${version}`, "-DROM_TYPES=data/rom-types",
                         "-P", "driver/web/page.cmake"]);
  fs.rmSync(source, {recursive: true});
  return next;
}

// A folder of work for a server to serve as a site, whose deploy(dir) puts
// up the build in dir as a host's deploy does: its files in, the others out.
export function site(work) {
  const dir = fs.mkdtempSync(path.join(work, "site-"));
  const deploy = build => {
    for (const file of fs.readdirSync(dir))
      fs.rmSync(path.join(dir, file));
    for (const file of build_files(build))
      fs.copyFileSync(path.join(build, file), path.join(dir, file));
  };
  return {dir, deploy};
}

// What goes wrong on a puppeteer page from now on: errors on the console or
// thrown, and requests that fail.
function watch(page) {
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

// Runs a function of the page given as JavaScript source; shared by the
// engines that only take source.
const page_call = (fn, arg) => `return (${fn}).apply(null, ${JSON.stringify(arg === undefined ? [] : [arg])});`;

// How long a page may take to load and to start Pelk on a loaded machine,
// where 30 s did not always do; a wait that runs out says what it was for.
export const LOAD_TIMEOUT = 180000;

// Navigates by go(), until the page's load event: pelk.js has run by then.
async function navigate(go, what) {
  try {
    await go({timeout: LOAD_TIMEOUT});
  } catch (error) {
    throw error.name === "TimeoutError" ? new Error(`waited ${LOAD_TIMEOUT} ms in vain for ${what}`) : error;
  }
}

// Until Pelk's module on the page is ready for a file.
export async function module_ready(page) {
  let timer;
  const out = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${LOAD_TIMEOUT} ms in vain for Pelk's module to be ready`)),
                       LOAD_TIMEOUT);
  });
  try {
    await Promise.race([page.evaluate(() => Module.pelkReady), out]);
  } finally {
    clearTimeout(timer);
  }
}

// Chromium and Firefox over puppeteer-core: Chromium over its DevTools
// protocol, Firefox over WebDriver BiDi.
class PuppeteerPage {
  constructor(raw) {
    this.raw = raw;
    this.watched = watch(raw);
    this.numlock = false;
  }
  async goto(url) { await navigate(options => this.raw.goto(url, options), `${url} to load`); }
  async reload() { await navigate(options => this.raw.reload(options), "the page to load again"); }
  evaluate(fn, arg) { return this.raw.evaluate(fn, arg); }
  async set_files(selector, file) { await (await this.raw.$(selector)).uploadFile(file); }
  async problems() { return [...this.watched]; }
  async close() { await this.raw.close(); }
}

// Chromium takes key events as a keyboard sends them and drags a file from
// outside the page.
class ChromiumPage extends PuppeteerPage {
  async press(word, options) {
    this.keyboard ||= new Keyboard(await this.raw.createCDPSession());
    await this.keyboard.press(word, options);
  }
  async drop(file, picked) {
    await picked();
    const session = await this.raw.createCDPSession();
    const data = {items: [], files: [file], dragOperationsMask: 1};
    for (const type of ["dragEnter", "dragOver", "drop"])
      await session.send("Input.dispatchDragEvent", {type, x: 700, y: 450, data});
    await session.detach();
  }
}

// A puppeteer Chromium page behind the interface, for tests that also ask
// Chromium itself (its touch screen, viewport or offline mode) through raw.
export const chromium_page = raw => new ChromiumPage(raw);

class FirefoxPage extends PuppeteerPage {
  async press(word, options) {
    const actions = webdriver_key_actions(word, this, options);
    for (const {type, value} of actions)
      await (type === "keyDown" ? this.raw.keyboard.down(value) : this.raw.keyboard.up(value));
  }
  drop(file, picked) { return drop_as_page_would(this, file, picked); }
}

class PuppeteerBrowser {
  constructor(engine, raw, profile) {
    this.engine = engine;
    this.raw = raw;
    this.profile = profile;
  }
  pid() { return this.raw.process().pid; }
  async lost() { return !this.raw.connected; }
  said() { return ""; }
  async open(url) {
    const page = new (this.engine === "chromium" ? ChromiumPage : FirefoxPage)(await this.raw.newPage());
    if (url)
      await page.goto(url);
    return page;
  }
  async close() {
    await this.raw.close();
    fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 5});
  }
}

async function launch_chromium(profile) {
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=1400,900"];
  if (process.getuid() === 0)
    args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: fs.existsSync("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium" : "/usr/bin/chromium",
    headless: true, args, userDataDir: profile, defaultViewport: {width: 1400, height: 900},
  });
}

function launch_firefox(profile) {
  return puppeteer.launch({
    browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true, userDataDir: profile,
    args: ["--width=1400", "--height=900"], defaultViewport: {width: 1400, height: 900},
  });
}

// A private Xvfb of 1400x900 on a free display: its process and display number.
export async function start_xvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                     {stdio: ["ignore", "pipe", "ignore"]});
  const display = await new Promise((resolve, reject) => {
    xvfb.stdout.once("data", data => resolve(String(data).trim()));
    xvfb.once("exit", () => reject(new Error("Xvfb did not start")));
  });
  return {xvfb, display};
}

// WebKitGTK: its WebDriver (classic W3C WebDriver, spoken here over fetch)
// runs the MiniBrowser, which needs a display: a private Xvfb's.
class WebKitBrowser {
  async start(server) {
    this.server = server;
    const {xvfb, display} = await start_xvfb();
    this.xvfb = xvfb;
    const port = await free_port();
    // What WebKitWebDriver and the MiniBrowser it runs say goes to a log, for
    // a session that is lost.
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "pelk-webkit-"));
    const log = fs.openSync(path.join(this.dir, "webdriver.log"), "a");
    this.driver = spawn("WebKitWebDriver", [`--port=${port}`], {env: {...process.env, DISPLAY: ":" + display},
                                                               stdio: ["ignore", log, log]});
    fs.closeSync(log);
    this.base = `http://127.0.0.1:${port}`;
    for (let tries = 0; !(await this.call("GET", "/status").then(status => status.ready, () => false)); ++tries) {
      if (tries > 100)
        throw new Error("WebKitWebDriver did not start");
      await sleep(50);
    }
    const options = {binary: minibrowser(), args: ["--automation"]};
    const session = await this.call("POST", "/session",
                                    {capabilities: {alwaysMatch: {browserName: "MiniBrowser", "webkitgtk:browserOptions": options}}});
    this.base += "/session/" + session.sessionId;
    this.current = await this.call("GET", "/window");
    this.spare = this.current;
    await this.call("POST", "/window/rect", {width: 1400, height: 900});
    return this;
  }
  async call(method, route, body) {
    const response = await fetch(this.base + route, {method, headers: {"Content-Type": "application/json"},
                                                     body: body && JSON.stringify(body)});
    const {value} = await response.json();
    if (!response.ok) {
      this.gone ||= value.error === "invalid session id";
      throw new Error(`WebDriver ${route}: ${value.error}: ${value.message}`);
    }
    return value;
  }
  // Whether the session is gone, as when the engine's page crashed: none of
  // its windows takes a command again. A command the crash cut short can
  // fail otherwise ("Could not parse script result") just before the session
  // goes, so the session is asked again a moment later.
  async lost() {
    if (!this.gone) {
      await sleep(1000);
      await this.call("GET", "/window/handles").catch(() => {});
    }
    return Boolean(this.gone);
  }
  // The last lines WebKitWebDriver and the MiniBrowser wrote.
  said(lines = 20) {
    return fs.readFileSync(path.join(this.dir, "webdriver.log"), "utf8").split("\n").filter(Boolean).slice(-lines)
      .join("\n");
  }
  async open(url) {
    // A session keeps a window: the last page closed leaves it for the next.
    const handle = this.spare || (await this.call("POST", "/window/new", {type: "window"})).handle;
    this.spare = null;
    const page = new WebKitPage(this, handle);
    if (url)
      await page.goto(url);
    return page;
  }
  async close() {
    await this.call("DELETE", "").catch(() => {});
    this.driver.kill();
    this.xvfb.kill();
    fs.rmSync(this.dir, {recursive: true, force: true});
  }
}

class WebKitPage {
  constructor(browser, handle) {
    this.browser = browser;
    this.handle = handle;
    this.numlock = false;
    this.server_failures = 0;
  }
  // The page's window takes the commands from now on.
  async call(method, route, body) {
    if (this.browser.current !== this.handle) {
      await this.browser.call("POST", "/window", {handle: this.handle});
      this.browser.current = this.handle;
    }
    return this.browser.call(method, route, body);
  }
  // WebKit's WebDriver reports neither the console nor requests: the page's
  // own error events and console watch it from its load on, and the server
  // tells of each request it could not answer.
  async goto(url) {
    this.server_failures = this.browser.server.failed.length;
    await this.call("POST", "/url", {url});
    await this.evaluate(() => {
      const problems = window.pelkProblems = [];
      const error = console.error;
      console.error = (...words) => {
        problems.push("console: " + words.join(" "));
        error.apply(console, words);
      };
      window.addEventListener("error", event => problems.push("thrown: " + event.message));
      window.addEventListener("unhandledrejection", event => problems.push("thrown: " + event.reason));
    });
  }
  evaluate(fn, arg) { return this.call("POST", "/execute/sync", {script: page_call(fn, arg), args: []}); }
  // WebKit's WebDriver sends nothing for a key pressed again while held: the
  // repeats come from the page's script, as the key's own events would.
  async press(word, {repeats = 0} = {}) {
    const numlock = this.numlock;
    const actions = webdriver_key_actions(word, this);
    const up = actions.findIndex(action => action.type === "keyUp");
    const send = actions => actions.length && this.call("POST", "/actions", {actions: [{type: "key", id: "keyboard", actions}]});
    if (!repeats)
      return send(actions);
    await send(actions.slice(0, up));
    await this.evaluate(({event, repeats}) => {
      for (let i = 0; i < repeats; ++i)
        document.activeElement.dispatchEvent(new KeyboardEvent("keydown", {...event, keyCode: event.windowsVirtualKeyCode,
                                                                           repeat: true, bubbles: true, cancelable: true}));
    }, {event: key_event(split_word(word).name, numlock), repeats});
    await send(actions.slice(up));
  }
  async set_files(selector, file) {
    const element = await this.call("POST", "/element", {using: "css selector", value: selector});
    await this.call("POST", `/element/${Object.values(element)[0]}/value`, {text: file});
  }
  drop(file, picked) { return drop_as_page_would(this, file, picked); }
  async problems() {
    const seen = await this.evaluate(() => window.pelkProblems || []);
    return [...seen, ...this.browser.server.failed.slice(this.server_failures).map(asked => "not served: " + asked)];
  }
  async close() {
    const handles = await this.call("GET", "/window/handles");
    // A window that showed a page from disk is not kept: WebKitGTK 2.52's web
    // process crashes when it goes on to a served page after one was served.
    if (handles.length === 1 && (await this.call("GET", "/url")).startsWith("file:")) {
      const {handle} = await this.call("POST", "/window/new", {type: "window"});
      await this.call("DELETE", "/window");
      this.browser.current = null;
      await new WebKitPage(this.browser, handle).call("POST", "/window/rect", {width: 1400, height: 900});
      this.browser.spare = handle;
    } else if (handles.length > 1) {
      await this.call("DELETE", "/window");
      this.browser.current = null;
    } else {
      await this.call("POST", "/url", {url: "about:blank"});
      this.browser.spare = this.handle;
    }
  }
}

export function minibrowser() {
  for (const dir of ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"])
    for (const version of ["webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"])
      if (fs.existsSync(`${dir}/${version}/MiniBrowser`))
        return `${dir}/${version}/MiniBrowser`;
  throw new Error("no MiniBrowser: Debian's webkit2gtk-driver brings it");
}

function free_port() {
  return new Promise(resolve => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

export const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The browser of an engine; server is the one serving the page (WebKit asks
// it of the requests that failed).
export async function launch(engine = "chromium", server = null) {
  if (engine === "webkit")
    return new WebKitBrowser().start(server);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `pelk-${engine}-`));
  return new PuppeteerBrowser(engine, await (engine === "firefox" ? launch_firefox : launch_chromium)(profile), profile);
}

export async function close(browser) {
  await browser.close();
}

// A fresh page of the browser on url, once the module is ready for a file.
export async function open_page(browser, url) {
  const page = await browser.open(url);
  await module_ready(page);
  return page;
}

// Until test(argument) holds on the page.
// What test() gives once it gives something, asked every interval ms.
export async function until(test, timeout, what, interval = 100) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const result = await test();
    if (result)
      return result;
    if (Date.now() > deadline)
      throw new Error(`waited ${timeout} ms in vain for ${what}`);
    await sleep(interval);
  }
}

export async function wait_until(page, test, argument, timeout = 10000) {
  await until(() => page.evaluate(test, argument), timeout, test, 20);
}

// Until the viewer shows the file named.
export async function wait_shown(page, name) {
  await wait_until(page, want => document.title === want + " - Pelk", name);
}

export async function wait_ended(page) {
  await wait_until(page, () => !Module.pelkRunning && document.title === "Pelk");
}

export async function choose(page, file) {
  await page.set_files("#chooser", file);
}

// Drops the file in the middle of the page. Where the engine cannot drag a
// file from outside, picked() runs once the file is picked, before the drop.
export async function drop(page, file, picked = () => {}) {
  await page.drop(file, picked);
}

// Where the engine cannot drag a file from outside the page, the page is
// handed it by an input of the test's own, and the drag's events carry it to
// the middle of the page as a drag from outside would.
async function drop_as_page_would(page, file, picked) {
  await page.evaluate(() => {
    const input = Object.assign(document.createElement("input"), {type: "file", id: "pelk-test-drop", hidden: true});
    document.body.append(input);
  });
  await page.set_files("#pelk-test-drop", file);
  await picked();
  await page.evaluate(() => {
    const input = document.getElementById("pelk-test-drop");
    const dataTransfer = new DataTransfer();
    dataTransfer.items.add(input.files[0]);
    input.remove();
    const x = innerWidth / 2, y = innerHeight / 2;
    const target = document.elementFromPoint(x, y);
    for (const type of ["dragenter", "dragover", "drop"])
      target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer}));
  });
}

// Presses the keys of a sequence word ("shift-pgdn", "kp3", "<", ...) on the
// page; repeats more key downs before the key comes up, as a held key sends.
export async function press(page, word, options = {}) {
  await page.press(word, options);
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

// A word's modifiers, outermost first, and its key.
function split_word(word) {
  const modifiers = [];
  let name = word;
  for (let match; (match = /^(shift|ctrl|alt)-(.+)$/.exec(name)); name = match[2])
    modifiers.push(match[1]);
  return {modifiers, name};
}

// Chromium's keyboard over its DevTools protocol.
class Keyboard {
  constructor(session) {
    this.session = session;
    this.numlock = false;
  }

  async send(type, event, modifiers, extra = {}) {
    const fields = type === "keyUp" ? {...event, text: undefined} : event;
    await this.session.send("Input.dispatchKeyEvent", {type, modifiers, ...fields, ...extra});
  }

  async press(word, {repeats = 0} = {}) {
    const {modifiers, name} = split_word(word);
    let bits = 0;
    for (const modifier of modifiers) {
      bits |= modifier_bits[modifier];
      await this.send("rawKeyDown", key_event(modifier), bits);
    }
    const event = key_event(name, this.numlock);
    // A modifier pressed alone is down in its own key down, as a keyboard's is.
    const held = bits | (modifier_bits[name] || 0);
    await this.send(event.text ? "keyDown" : "rawKeyDown", event, held);
    for (let i = 0; i < repeats; ++i)
      await this.send(event.text ? "keyDown" : "rawKeyDown", event, held, {autoRepeat: true});
    await this.send("keyUp", event, bits);
    for (const modifier of modifiers.reverse()) {
      bits &= ~modifier_bits[modifier];
      await this.send("keyUp", key_event(modifier), bits);
    }
    if (name === "numlock")
      this.numlock = !this.numlock;
  }
}

// The same keys as WebDriver names them (its code points for keys without a
// character). WebDriver has no Num Lock; its keypad has a code point for each
// key in either state, so Num Lock only switches which of them are sent.
const webdriver_named = {
  up: "\uE013", down: "\uE015", left: "\uE012", right: "\uE014", pgup: "\uE00E", pgdn: "\uE00F", home: "\uE011",
  end: "\uE010", return: "\uE006", tab: "\uE004", backspace: "\uE003", delete: "\uE017", insert: "\uE016",
  escape: "\uE00C", shift: "\uE008", ctrl: "\uE009", alt: "\uE00A",
};
const webdriver_keypad_off = ["\uE05C", "\uE056", "\uE05B", "\uE055", "\uE058", "\uE005", "\uE05A", "\uE057",
                              "\uE059", "\uE054"];

// WebDriver's key actions for a word, for the keyboard state (its numlock).
function webdriver_key_actions(word, state, {repeats = 0} = {}) {
  const {modifiers, name} = split_word(word);
  if (name === "numlock") {
    state.numlock = !state.numlock;
    return [];
  }
  const keypad = /^kp(\d)$/.exec(name);
  const value = keypad ? (state.numlock ? String.fromCharCode(0xE01A + Number(keypad[1])) : webdriver_keypad_off[keypad[1]])
    : webdriver_named[name] || (name.length === 1 ? name : null);
  if (!value)
    throw new Error("unknown key " + name);
  const keys = modifiers.map(modifier => webdriver_named[modifier]);
  return [...keys.map(key => ({type: "keyDown", value: key})),
          ...Array(repeats + 1).fill({type: "keyDown", value}), {type: "keyUp", value},
          ...keys.reverse().map(key => ({type: "keyUp", value: key}))];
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
    if (!name || ["numlock", "return", "tab", "backspace", "delete", "insert", "shift"].includes(name))
      continue;
    // A character typed with Shift is the character Shift made.
    if (shift)
      name = {home: "start", end: "last", pgup: "pgup", pgdn: "pgdn"}[name] || (name.length === 1 ? name : "shift-" + name);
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

// The pixels, as RGB, of an 8-bit RGB PNG without interlacing, as
// pelk_snapshot writes, or of an RGBA one, as a canvas saves; from a file or
// the bytes of one.
export function png_rgb(file) {
  const png = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  let width = 0, height = 0, channels = 3;
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = {2: 3, 6: 4}[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0)
        throw new Error("not an 8-bit RGB or RGBA PNG");
    } else if (type === "IDAT") {
      chunks.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? out[y * stride + x - channels] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const estimate = left + up - corner;
      const near = Math.abs(estimate - left) <= Math.abs(estimate - up) && Math.abs(estimate - left) <= Math.abs(estimate - corner)
        ? left : Math.abs(estimate - up) <= Math.abs(estimate - corner) ? up : corner;
      const predictor = [0, left, up, (left + up) >> 1, near][filter];
      out[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  if (channels === 3)
    return out;
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, j = 0; i < out.length; i += 4, j += 3)
    out.copy(rgb, j, i, i + 3);
  return rgb;
}

export function differing_pixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 3)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2])
      ++count;
  return count + Math.abs(a.length - b.length) / 3;
}

// Polls read() until it gives the expected pixels twice running; the number
// of pixels that differ at the end (0 when it matched).
export async function expect_pixels(read, expected, timeout) {
  const deadline = Date.now() + timeout;
  let matches = 0, differ = 0;
  while (matches < 2) {
    differ = differing_pixels(await read(), expected);
    if (differ === 0)
      ++matches;
    else if (Date.now() > deadline)
      return differ;
    else
      matches = 0;
    await sleep(30);
  }
  return 0;
}

export function expect_canvas(page, expected, timeout = 6000) {
  return expect_pixels(() => canvas_rgb(page), expected, timeout);
}

// The results of one run of tests, named name in what it prints: check()
// counts a result and prints a failure; expect_picture() checks that the
// canvas shows what pelk_snapshot renders for the file of work after the keys
// (pelk_snapshot's names); passes() and drop_passes() take back what a try
// that is run again passed; done() prints the counts and ends the process, 1
// if any failed. The line of counts is not CTest's "failed out of N":
// scripts/test-web's line of all runs is the one that counts.
export function results(name, snapshot, work) {
  let passed = 0, failed = 0, pictures = 0;
  const check = (ok, label, detail = "") => {
    if (ok) {
      ++passed;
    } else {
      ++failed;
      console.log(`FAIL [${name}] ` + label + (detail ? ": " + detail : ""));
    }
  };
  const expect_picture = async (page, file, keys, label) => {
    const out = path.join(work, `expected-${name}-${++pictures}.png`);
    execFileSync(snapshot, [file, out, ...keys], {cwd: work});
    const differ = await expect_canvas(page, png_rgb(out));
    check(differ === 0, label, `${differ} pixels differ`);
  };
  // The passes so far, and back to them, for a test run again whose first
  // try's passes must not count twice; its failures stand.
  const passes = () => passed;
  const drop_passes = since => { passed = since; };
  const done = () => {
    console.log(`[${name}] ${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
  };
  return {check, expect_picture, passes, drop_passes, done};
}
