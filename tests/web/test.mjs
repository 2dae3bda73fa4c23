// The browser tests, in one engine: the page shows exactly what
// pelk_snapshot renders for the same file and keys, whether the file is chosen
// or dropped, a second one without reload, a 5 GiB file reading only the
// pages shown, and messages for a file that cannot be read; after Escape it
// says that no file is open, where the canvas was. Files handed to a page
// still loading are shown one viewer at a time, and a page opened from disk
// says it must be served (in Firefox, which lets it load pelk.wasm, it works).
// Keys whose events come a frame apart act once each, with their character.
// The served page logs no error and no request fails. scripts/test-web runs
// this once per engine, side by side.
// Usage: node test.mjs ENGINE BUILD_WEB_DIR PELK_SNAPSHOT SEQUENCES WORK_DIR
// ENGINE is chromium, firefox or webkit. WORK_DIR holds the files of
// tests/window/fixtures.sh and huge.bin (5 GiB).
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {pathToFileURL} from "node:url";
import {choose, close, differing_pixels, drop, engines, host_path, launch, open_page, png_rgb, press, results,
        serve, snapshot_keys, wait_ended, wait_shown, wait_until} from "./browser.mjs";

const [engine, web_dir, snapshot, sequences, work] = process.argv.slice(2);
if (!engines.includes(engine))
  throw new Error(`no engine ${engine}: one of ${engines.join(", ")}`);
// Pelk's version, from project() in CMakeLists.txt: scripts/test-web runs this
// from the top of the checkout.
const version = fs.readFileSync("CMakeLists.txt", "utf8").match(/^project\(pelk VERSION ([^ )]+)/m)[1];
const banner = `Pelk v${version} by the Pelk developers (Win32/SDL build)\nhttps://pelk.example.org/`;
const {check, expect_picture, done} = results(engine, snapshot, work);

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
  // are read: the first, then the one End and Shift+End show.
  await choose(page, path.join(work, "huge.bin"));
  await wait_shown(page, "huge.bin");
  await expect_picture(page, "huge.bin", [], "5 GiB file, start view");
  await press(page, "end");
  await expect_picture(page, "huge.bin", ["end"], "5 GiB file, End");
  await press(page, "shift-end");
  await expect_picture(page, "huge.bin", ["end", "last"], "5 GiB file, Shift+End");
  const reads = await page.evaluate(() => Module.pelkReads);
  check(JSON.stringify(reads) === JSON.stringify([[0, 65536], [0xFFEF0000, 65536]]),
        "5 GiB file reads only the pages shown", JSON.stringify(reads));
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
    const said = await page.evaluate(() => {
      const view = document.getElementById("view-text");
      return {text: view.textContent, live: view.getAttribute("aria-live"), shown: view.getClientRects().length > 0};
    });
    check(said.text === text && said.live === "polite" && said.shown, `${label}: the view as text`, JSON.stringify(said));
  }
  await escape(page);
  check(await page.evaluate(() => document.getElementById("view-text").textContent === "" &&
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

// The tests in order, each in every engine unless it names its own, as
// {run, engines: ["chromium"]} does for what only Chromium can be asked (its
// puppeteer page is page.raw).
const tests = [
  {run: one_tab},
  {run: while_loading},
  {run: from_disk},
  {run: split_events},
  {run: view_as_text},
  {run: on_a_static_host},
];

const server = await serve(web_dir);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch(engine, server);
try {
  for (const test of tests.filter(test => (test.engines || engines).includes(engine))) {
    try {
      await test.run(browser, url);
    } catch (error) {
      check(false, test.run.name, error.stack || error);
    }
  }
  check(server.failed.length === 0, "the server had every file the pages asked for", server.failed.join(" "));
} finally {
  await close(browser);
  server.close();
}
done();
