// The browser tests of the page around the viewer, in headless Chromium: it
// fits narrow screens with the canvas at 8:5 and whole multiples of 320x200;
// on a touch screen its pad sends the events of the keys, as a keyboard's
// Shift makes them too, so that taps, a held button and two fingers give the
// frames that pelk_snapshot renders for the keys; no script it did not ship
// runs in it; its icon stands out, as SVG and PNG; and once loaded it opens
// and works with the network gone, makes no request to open and view a file,
// can be installed, and a new release replaces the old one cleanly.
// Usage: node page_test.mjs BUILD_WEB_DIR PELK_SNAPSHOT WORK_DIR
// WORK_DIR holds the files of tests/window/fixtures.sh. Runs from the top of
// the checkout.
import fs from "node:fs";
import path from "node:path";
import {build_of, choose, chromium_page, close, launch, module_ready, next_release, results, serve,
        site as make_site, snapshot_keys, until, wait_ended, wait_shown, wait_until} from "./browser.mjs";

const [web_dir, snapshot, work] = process.argv.slice(2);
const version = fs.readFileSync("CMakeLists.txt", "utf8").match(/^project\(pelk VERSION ([^ )]+)/m)[1];
const {check, expect_picture: expect_snapshot, done} = results("page", snapshot, work);

// The keys as words of the sequences, which the pad's taps are turned into.
async function expect_picture(page, file, words, label) {
  await expect_snapshot(page, file, snapshot_keys(words), label);
}

const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3};

// A page of its own browser context (no service worker or cache of another
// test), on a screen of the viewport given, once the module is ready. browser
// is puppeteer's; the page has Chromium's own in raw.
async function open_fresh(browser, url, viewport, context = null) {
  const page = chromium_page(await (context || await browser.createBrowserContext()).newPage());
  await page.raw.setViewport(viewport);
  await page.goto(url);
  await module_ready(page);
  return page;
}

// What a keyboard's Shift makes of the pad's character keys where the pad
// sends it; the pad's other character keys go unshifted.
const pad_shifted = {",": "<", ".": ">", t: "T"};

// The pad's taps as the keyboard's words: the pad's Shift holds Shift for the
// next key (or, for a key it leaves unshifted, goes up before it), Start and
// Last are Shift with Home and End.
function pad_words(taps) {
  const words = [];
  for (let i = 0; i < taps.length; ++i) {
    const tap = taps[i];
    if (tap !== "shift")
      words.push({start: "shift-home", last: "shift-end"}[tap] || tap);
    else if (taps[++i].length === 1 && !pad_shifted[taps[i]])
      words.push("shift", taps[i]);
    else
      words.push("shift-" + (pad_shifted[taps[i]] || taps[i]));
  }
  return words;
}

function pad_button(page, name) {
  return page.raw.$(`#pad [data-key="${name.replace(/["\\]/g, "\\$&")}"]`);
}

// Scrolled into view first: with no file shown, keys scroll the page.
async function tap(page, name) {
  await (await pad_button(page, name)).tap();
}

async function pad_shown(page) {
  return page.evaluate(() => !document.getElementById("pad").hidden);
}

// The key events that reach the document, from now on.
function record_keys(page) {
  return page.evaluate(() => {
    window.keys = [];
    for (const type of ["keydown", "keypress", "keyup"])
      document.addEventListener(type, event => window.keys.push(
        {type, key: event.key, code: event.code, keyCode: event.keyCode, charCode: event.charCode,
         shiftKey: event.shiftKey, repeat: event.repeat, time: event.timeStamp}), true);
  });
}

async function recorded_keys(page) {
  const keys = await page.evaluate(() => window.keys.splice(0));
  return keys.map(({time, ...key}) => key);
}

// Any screen: the viewport is the screen's, nothing needs a sideways scroll,
// and the canvas keeps 8:5 at a whole multiple of 320x200 where one fits
// (the page's margins taken off), else as wide as there is room, its pixels
// never smoothed.
async function test_screens(browser, url) {
  for (const [width, canvas_width] of [[300, 284], [360, 320], [390, 320], [700, 640], [1400, 640]]) {
    const narrow = width < 700;
    const page = await open_fresh(browser, url, narrow ? {...phone, width} : {width, height: 900});
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      const box = canvas.getBoundingClientRect();
      return {inner: innerWidth, scroll: document.documentElement.scrollWidth, width: box.width,
              height: box.height, rendering: getComputedStyle(canvas).imageRendering,
              pad: !document.getElementById("pad").hidden,
              drop: /drop/.test(document.getElementById("open").innerText + document.getElementById("hint").innerText)};
    });
    const label = `a screen ${width} CSS pixels wide`;
    check(shown.inner === width && shown.scroll === width, label + " needs no sideways scroll", JSON.stringify(shown));
    check(shown.width === canvas_width && shown.height * 8 === shown.width * 5 && shown.rendering === "pixelated",
          label + ` shows the canvas ${canvas_width} wide at 8:5, pixelated`, JSON.stringify(shown));
    check(shown.pad === narrow, label + (narrow ? " (touch) shows the pad" : " shows no pad"), JSON.stringify(shown));
    check(shown.drop === !narrow, label + (narrow ? " (touch alone) says nothing of a drop" : " tells of a drop"),
          JSON.stringify(shown));
    await page.raw.browserContext().close();
  }
}

// The pad on a phone: taps and a held button give the frames of the keys; a
// key from a keyboard hides it, its button shows it again, and then every
// button sends the events that its key sends.
async function test_pad(browser, url) {
  const page = await open_fresh(browser, url, phone);
  await record_keys(page);
  check(await pad_shown(page), "a touch screen shows the pad before any key");

  await choose(page, path.join(work, "noise.bin"));
  await wait_shown(page, "noise.bin");
  const steps = [
    ["pgdn", "shift", "down", "shift", "right", ">", ">", ",", "t", "5", "down", "right", "+", "+", "-", "end",
     "pgup", "home", "shift", "left", "3", "<", "."],
    ["last"],
    ["start", "t", "6", "7", "shift", "pgdn", "shift", "end"],
    ["shift", ",", "shift", ".", "shift", ".", "shift", "1", "shift", "-", "shift", "t"],
  ];
  const words = [];
  for (const [n, taps] of steps.entries()) {
    for (const name of taps)
      await tap(page, name);
    words.push(...pad_words(taps));
    await expect_picture(page, "noise.bin", words, `taps on the pad, part ${n + 1}, show what their keys show`);
  }
  await tap(page, "escape");
  await wait_ended(page);
  check(true, "the pad's Esc closes the file");

  // Held for 700 ms, Down repeats after 250 ms every 30 ms or a little more,
  // as the desktop's keys do, and the viewer takes every repeat.
  await choose(page, path.join(work, "sparse.bin"));
  await wait_shown(page, "sparse.bin");
  await recorded_keys(page);
  const down = await pad_button(page, "down");
  await down.scrollIntoView();
  const box = await down.boundingBox();
  const touch = await page.raw.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  await new Promise(resolve => setTimeout(resolve, 700));
  await touch.end();
  const downs = (await page.evaluate(() => window.keys.splice(0))).filter(key => key.type === "keydown");
  const gaps = downs.slice(1).map((key, i) => key.time - downs[i].time);
  check(downs.length >= 4 && gaps[0] >= 249 && gaps.slice(1).every(gap => gap >= 29) &&
        downs.every((key, i) => key.repeat === (i > 0)),
        "a held pad button repeats after 250 ms, then every 30 ms",
        JSON.stringify(gaps.map(Math.round)));
  check(JSON.stringify(await page.evaluate(() => Module.pelkKeyRepeat)) === '{"delay":250,"interval":30}',
        "the pad repeats as the desktop's SDL_EnableKeyRepeat(250, 30)");
  await expect_picture(page, "sparse.bin", Array(downs.length).fill("down"), "a held pad button: every repeat moves");

  // Two fingers: Down held by one while the other taps Right. Right's release
  // ends Right alone; Down goes up only when its own finger lets go, and, as
  // on a keyboard, stops repeating once Right is pressed.
  const middle = async name => {
    const button = await pad_button(page, name);
    const {x, y, width, height} = await button.boundingBox();
    return [x + width / 2, y + height / 2];
  };
  const [down_middle, right_middle] = [await middle("down"), await middle("right")];
  await recorded_keys(page);
  const holding = await page.raw.touchscreen.touchStart(...down_middle);
  await new Promise(resolve => setTimeout(resolve, 100));
  const tapping = await page.raw.touchscreen.touchStart(...right_middle);
  await tapping.end();
  await new Promise(resolve => setTimeout(resolve, 400));
  const while_held = await recorded_keys(page);
  const still_held = await page.evaluate(() => document.querySelector('#pad [data-key="down"]').classList.contains("held"));
  await holding.end();
  const after = await recorded_keys(page);
  const seen = keys => keys.filter(key => key.type !== "keypress").map(key => `${key.type} ${key.key}`);
  check(JSON.stringify(seen(while_held)) === JSON.stringify(["keydown ArrowDown", "keydown ArrowRight", "keyup ArrowRight"]) &&
        still_held && JSON.stringify(seen(after)) === JSON.stringify(["keyup ArrowDown"]),
        "a pad button held by one finger ends only when that finger lets go",
        JSON.stringify({while_held: seen(while_held), still_held, after: seen(after)}));
  await expect_picture(page, "sparse.bin", [...Array(downs.length).fill("down"), "down", "right"],
                       "two fingers on the pad show what their keys show");

  // The pad's Shift shows what the keys will send, and goes up with the
  // focus of the tab, as the viewer's Shift does.
  const labels = () => page.evaluate(() => [...document.querySelectorAll("#pad button")]
    .filter(button => [",", ".", "shift"].includes(button.dataset.key))
    .map(button => button.dataset.key === "shift" ? button.getAttribute("aria-pressed") : button.textContent));
  const unshifted = await labels();
  await tap(page, "shift");
  const shifted = await labels();
  await page.evaluate(() => dispatchEvent(new FocusEvent("blur")));
  const blurred = await labels();
  await tap(page, "down");
  const after_blur = seen(await recorded_keys(page));
  check(JSON.stringify([unshifted, shifted, blurred]) === JSON.stringify([[",", ".", "false"], ["<", ">", "true"],
                                                                          [",", ".", "false"]]) &&
        JSON.stringify(after_blur) === JSON.stringify(["keydown Shift", "keyup Shift", "keydown ArrowDown", "keyup ArrowDown"]),
        "the pad's Shift shows what its keys send, and goes up when the tab loses the focus",
        JSON.stringify({unshifted, shifted, blurred, after_blur}));
  await expect_picture(page, "sparse.bin", [...Array(downs.length).fill("down"), "down", "right", "down"],
                       "after the tab lost the focus, the pad's next key goes without Shift");

  // A key from a keyboard hides the pad; its button shows it again.
  await page.press("escape");
  await wait_ended(page);
  check(!(await pad_shown(page)), "a key from a keyboard hides the pad");
  await (await page.raw.$("#pad-shown")).tap();
  check(await pad_shown(page), "the button shows the pad again");

  // Every button against its key: the same events. A file is shown, so
  // that the keys do not scroll the page under the taps; Escape comes last.
  await choose(page, path.join(work, "noise.bin"));
  await wait_shown(page, "noise.bin");
  const cases = [["up"], ["down"], ["left"], ["right"], ["shift", "up"], ["shift", "down"], ["shift", "left"],
                 ["shift", "right"], ["pgup"], ["pgdn"], ["home"], ["end"], ["start"], ["last"], ["+"], ["-"],
                 [","], ["."], ["<"], [">"], ["1"], ["2"], ["3"], ["4"], ["5"], ["6"], ["7"], ["t"],
                 ["shift", ","], ["shift", "."], ["shift", "<"], ["shift", "+"], ["shift", "-"], ["shift", "1"],
                 ["shift", "t"], ["escape"]];
  await recorded_keys(page);
  for (const taps of cases) {
    for (const name of taps)
      await tap(page, name);
    const from_pad = await recorded_keys(page);
    for (const word of pad_words(taps))
      await page.press(word);
    const from_keyboard = await recorded_keys(page);
    check(from_pad.length > 0 && JSON.stringify(from_pad) === JSON.stringify(from_keyboard),
          `the pad's ${taps.join(" ")} sends the events of its key`,
          `pad ${JSON.stringify(from_pad)}, keyboard ${JSON.stringify(from_keyboard)}`);
  }
  const problems = await page.problems();
  check(problems.length === 0, "the pad page logs no error", problems.join("; "));
  await page.raw.browserContext().close();

  // A desktop shows the pad from its button, and a click is a key.
  const desktop = await open_fresh(browser, url, {width: 1400, height: 900});
  await choose(desktop, path.join(work, "noise.bin"));
  await wait_shown(desktop, "noise.bin");
  await desktop.raw.click("#pad-shown");
  check(await pad_shown(desktop), "the button shows the pad on a desktop");
  await desktop.raw.click('#pad [data-key="pgdn"]');
  await desktop.raw.click('#pad [data-key="shift"]');
  await desktop.raw.click('#pad [data-key="right"]');
  await expect_picture(desktop, "noise.bin", ["pgdn", "shift-right"], "clicks on the pad show what their keys show");
  await desktop.raw.browserContext().close();
}

// The page's own policy: a script it did not ship does not run in it, inline
// or from another site (localhost is not 127.0.0.1's origin).
async function test_policy(browser, url) {
  const page = await open_fresh(browser, url, {width: 1400, height: 900});
  const foreign = url.replace("127.0.0.1", "localhost") + "page.js";
  for (const [label, source] of [["an inline script", null], ["a script of another site", foreign]]) {
    const refused = await page.evaluate(source => new Promise(resolve => {
      document.addEventListener("securitypolicyviolation", event => resolve(event.effectiveDirective), {once: true});
      setTimeout(() => resolve("no refusal in 2 s"), 2000);
      const script = document.createElement("script");
      if (source)
        script.src = source;
      else
        script.textContent = "window.ran = true;";
      document.head.append(script);
    }), source);
    check(refused.startsWith("script-src") && !(await page.evaluate(() => window.ran)),
          `the page's policy refuses ${label}`, refused);
  }
  await page.raw.browserContext().close();
}

// The icon, as SVG and as PNGs for home screens (180x180 the page's touch
// icon, 192 and 512 the manifest's): the same picture, the eye in a colour
// that stands out from its background (a contrast of 7:1 at least, as WCAG
// asks of small text at its strictest). The maskable one of 512 keeps the eye
// within the circle of 80 % of its side, and the eye takes a good part of it.
async function test_icon(browser, url) {
  const page = await open_fresh(browser, url, phone);
  const icon = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    const png = document.querySelector('link[rel="apple-touch-icon"]').href;
    const pixels = async source => {
      const image = new Image();
      image.src = source;
      await image.decode();
      const canvas = Object.assign(document.createElement("canvas"), {width: 180, height: 180});
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0, 180, 180);
      return {size: [image.naturalWidth, image.naturalHeight], data: [...context.getImageData(0, 0, 180, 180).data]};
    };
    const [from_png, from_svg] = [await pixels(png), await pixels("pelk-icon.svg")];
    const sizes = {};
    for (const {src, sizes: size} of manifest.icons.filter(icon => icon.type === "image/png" && icon.src !== "pelk-icon.png")) {
      const image = new Image();
      image.src = src;
      await image.decode();
      sizes[src] = `${image.naturalWidth}x${image.naturalHeight}` === size;
    }
    // The maskable icon's eye: how many of its pixels lie outside the safe
    // circle, and how wide the eye is.
    const maskable = manifest.icons.find(icon => icon.purpose === "maskable");
    const image = new Image();
    image.src = maskable.src;
    await image.decode();
    const canvas = Object.assign(document.createElement("canvas"), {width: 512, height: 512});
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, 512, 512).data;
    let outside = 0, left = 512, right = 0;
    for (let y = 0; y < 512; ++y)
      for (let x = 0; x < 512; ++x)
        if (data.slice(4 * (512 * y + x), 4 * (512 * y + x) + 3).join() !== data.slice(0, 3).join()) {
          outside += (x + 0.5 - 256) ** 2 + (y + 0.5 - 256) ** 2 > (0.4 * 512) ** 2;
          left = Math.min(left, x);
          right = Math.max(right, x + 1);
        }
    const colours = [...new Set(from_png.data.map((_, i) => i % 4 === 0 ? from_png.data.slice(i, i + 3).join() : null)
                                               .filter(Boolean))];
    return {icons: manifest.icons.map(icon => `${icon.src} ${icon.sizes} ${icon.type} ${icon.purpose || "any"}`),
            png: png.split("/").pop(), sizes, maskable: {outside, width: right - left},
            size: from_png.size, same: from_png.data.every((value, i) => value === from_svg.data[i]), colours};
  });
  // WCAG's relative luminance of "r,g,b".
  const luminance = colour => colour.split(",").map(Number).map(value => value / 255)
    .map(value => value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4)
    .reduce((sum, value, i) => sum + value * [0.2126, 0.7152, 0.0722][i], 0);
  const [darker, lighter] = icon.colours.map(luminance).sort((a, b) => a - b);
  const contrast = (lighter + 0.05) / (darker + 0.05);
  check(icon.png === "pelk-icon.png" && icon.icons.includes("pelk-icon.png 180x180 image/png any") &&
        icon.icons.includes("pelk-icon.svg any image/svg+xml any") && JSON.stringify(icon.size) === "[180,180]" && icon.same,
        "the icon is an SVG and a PNG of 180x180, the same picture", JSON.stringify({...icon, colours: undefined}));
  check(["192x192 image/png any", "512x512 image/png any", "512x512 image/png maskable"]
          .every(kind => icon.icons.some(line => line.endsWith(" " + kind))) &&
        Object.keys(icon.sizes).length === 3 && Object.values(icon.sizes).every(Boolean),
        "the manifest has PNGs of 192 and 512, and a maskable one of 512, each of its size",
        JSON.stringify({icons: icon.icons, sizes: icon.sizes}));
  check(icon.maskable.outside === 0 && icon.maskable.width >= 256,
        "the maskable icon's eye stays within the safe circle", JSON.stringify(icon.maskable));
  check(icon.colours.length === 2 && contrast >= 7, "the icon's eye stands out from its background",
        JSON.stringify({colours: icon.colours, contrast}));
  await page.raw.browserContext().close();
}

// Every request the server gets, from now on.
function record_requests(server) {
  const requests = [];
  server.on("request", request => requests.push(request.url));
  return requests;
}

// Offline: once loaded with its service worker in charge, opening and viewing
// a file asks nothing of the network; with the server gone and the browser
// offline, the page loads again and shows files as before; Chromium finds it
// installable.
async function test_offline(browser) {
  const server = await serve(web_dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  // Not in a context of its own, which Chromium does not install from.
  const page = await open_fresh(browser, url, phone, browser.defaultBrowserContext());
  await wait_until(page, () => navigator.serviceWorker.controller !== null);
  const session = await page.raw.createCDPSession();
  const {installabilityErrors} = await session.send("Page.getInstallabilityErrors");
  check(installabilityErrors.length === 0, "Chromium can install the page", JSON.stringify(installabilityErrors));

  const asked = record_requests(server);
  const requests = [];
  page.raw.on("request", request => requests.push(request.url()));
  await choose(page, path.join(work, "noise.bin"));
  await wait_shown(page, "noise.bin");
  for (const name of ["t", "5", "pgdn", "shift", "right"])
    await tap(page, name);
  await expect_picture(page, "noise.bin", ["t", "5", "pgdn", "shift-right"], "online, a file shows");
  check(asked.length === 0 && requests.length === 0, "opening and viewing a file asks nothing of the network",
        JSON.stringify([...asked, ...requests]));

  // Reloaded without the view that the address now holds, which would be
  // the next file's.
  await wait_until(page, () => location.hash !== "");
  await page.evaluate(() => history.replaceState(null, "", location.pathname));
  server.close();
  server.closeAllConnections();
  await page.raw.setOfflineMode(true);
  await page.reload();
  await module_ready(page);
  await choose(page, path.join(work, "small.bin"));
  await wait_shown(page, "small.bin");
  await tap(page, "shift");
  await tap(page, "down");
  await expect_picture(page, "small.bin", ["shift-down"], "offline, the page loads again and shows a file");
  const problems = await page.problems();
  check(problems.length === 0, "offline, the page logs no error and no request of it fails", problems.join("; "));
  await page.close();
}

// The page as an installed app, in Chromium. Its manifest parses with no
// error and names the file handlers, with the types and extensions of
// data/rom-types, and the share target; it has no id, so that Chromium takes
// the start URL for one wherever the page is put. A file launched with
// (handed to the page's launchQueue consumer as a file handler hands it, from
// the origin's private file system) opens as choosing it does. Offline, a
// file posted to the share target from a form of the page's origin opens,
// and the worker keeps no copy of it.
async function test_app(browser) {
  const {dir, deploy} = make_site(work);
  deploy(web_dir);
  fs.writeFileSync(path.join(dir, "share.html"),
                   '<!DOCTYPE html><link rel="icon" href="pelk-icon.svg"><form method="post" action="./?share" enctype="multipart/form-data">' +
                   '<input type="file" name="file"></form>\n');
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await browser.createBrowserContext();
  try {
    const page = chromium_page(await context.newPage());
    // The consumer the page sets, for the test to hand it a launch.
    await page.raw.evaluateOnNewDocument(() => {
      const set = LaunchQueue.prototype.setConsumer;
      LaunchQueue.prototype.setConsumer = function (consumer) {
        window.pelkLaunched = consumer;
        return set.call(this, consumer);
      };
    });
    await page.goto(url);
    await module_ready(page);
    const session = await page.raw.createCDPSession();
    const {errors, data, manifest} = await session.send("Page.getAppManifest");
    const parsed = JSON.parse(data);
    const types = Object.fromEntries(fs.readFileSync("data/rom-types", "utf8").split("\n")
      .filter(line => line && !line.startsWith("#")).map(line => line.split(/\s+/)).map(([type, ...ends]) => [type, ends]));
    const handlers = parsed.file_handlers;
    check(errors.length === 0 && !("id" in parsed) && handlers?.length === 1 && handlers[0].action === "./" &&
          JSON.stringify(handlers[0].accept) === JSON.stringify(types) &&
          manifest.shareTarget?.action === url + "?share" && manifest.shareTarget.method === "kPost" &&
          JSON.stringify(parsed.share_target.params) === '{"files":[{"name":"file","accept":["*/*"]}]}',
          "Chromium parses the manifest with no error: file handlers of data/rom-types, a share target, no id",
          JSON.stringify({errors, handlers, share_target: parsed.share_target, id: parsed.id}));

    // Launched with a file.
    const bytes = fs.readFileSync(path.join(work, "noise.bin")).toString("base64");
    await page.evaluate(async bytes => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle("noise.bin", {create: true});
      const writable = await handle.createWritable();
      await writable.write(Uint8Array.from(atob(bytes), c => c.charCodeAt(0)));
      await writable.close();
      window.pelkLaunched({files: [handle], targetURL: location.href});
    }, bytes);
    await wait_shown(page, "noise.bin");
    await page.press("t");
    await page.press("pgdn");
    await expect_picture(page, "noise.bin", ["t", "pgdn"], "a file launched with opens as a file chosen does");

    // Shared, offline.
    await wait_until(page, () => navigator.serviceWorker.controller !== null);
    await page.goto(url + "share.html");
    server.close();
    server.closeAllConnections();
    await page.raw.setOfflineMode(true);
    await page.set_files("input", path.join(work, "small.bin"));
    const sharing = Date.now();
    await Promise.all([page.raw.waitForNavigation({timeout: 60000}), page.evaluate(() => document.forms[0].submit())]);
    await module_ready(page);
    await wait_shown(page, "small.bin");
    const time = await page.evaluate(() => Module.pelkFile.lastModified);
    check(time >= sharing && time <= Date.now(), "a shared file's time is the moment it was shared",
          JSON.stringify({sharing, time}));
    await page.press("shift-down");
    await expect_picture(page, "small.bin", ["shift-down"], "offline, a file shared opens as a file chosen does");
    const after = await page.evaluate(async () => ({search: location.search, caches: await caches.keys()}));
    check(after.search === "" && after.caches.length === 1 && !after.caches[0].includes("shared"),
          "the shared file's page has it, and the worker keeps no copy", JSON.stringify(after));
    const problems = await page.problems();
    check(problems.length === 0, "the app's launch and share log no error", problems.join("; "));
  } finally {
    await context.close();
    server.close();
    fs.rmSync(dir, {recursive: true});
  }
}

// A release replaces another at the same place as a host's deploy does, the
// new files put up and the old ones removed. A page of the old release opened
// meanwhile is the old release's whole, from its worker, and shows a file;
// the new release's worker waits and takes no page over. Once no page of the
// old one is open, the next page is the new release's, and only its cache is
// left, also after a file is shown and the page reloaded.
async function test_new_release(browser) {
  const {dir: site, deploy} = make_site(work);
  deploy(web_dir);
  const old_build = build_of(site);
  // The next release: the same viewer, a changed page.
  const next = next_release(web_dir, work, version);
  const new_build = build_of(next);

  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await browser.createBrowserContext();
  const desktop = {width: 1400, height: 900};
  // What a page runs: its release, by the names of the scripts and pelk.wasm
  // it loaded, and whether its worker has a new one waiting.
  const running = page => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const loaded = performance.getEntriesByType("resource").map(entry => entry.name)
      .filter(name => /\.(js|wasm)$/.test(name) && !name.endsWith("/service-worker.js"));
    return {builds: [...new Set(loaded.map(name => name.match(/-([0-9a-f]+)\.(js|wasm)$/)?.[1]))],
            loaded: loaded.length, waiting: registration.waiting !== null,
            controlled: navigator.serviceWorker.controller === registration.active,
            marked: new XMLSerializer().serializeToString(document).includes("the next release"),
            offered: !document.getElementById("update").hidden};
  });
  const caches_now = page => page.evaluate(() => caches.keys());
  const cache_of = build => `pelk-${version}-${build} ${url}`;
  try {
    const first = await open_fresh(browser, url, desktop, context);
    await wait_until(first, () => navigator.serviceWorker.controller !== null);
    deploy(next);
    const second = await open_fresh(browser, url, desktop, context);
    for (const page of [first, second])
      await wait_until(page, () => navigator.serviceWorker.getRegistration()
        .then(r => r.waiting !== null && !document.getElementById("update").hidden));
    const meanwhile = [await running(first), await running(second)];
    check(meanwhile.every(seen => JSON.stringify(seen.builds) === JSON.stringify([old_build]) && seen.loaded === 3 &&
                                  seen.waiting && seen.controlled && !seen.marked && seen.offered),
          "a page opened while the new release's worker waits is the old release's, offers the new one, " +
          "and no page is taken over",
          JSON.stringify({old_build, meanwhile}));
    await choose(second, path.join(work, "noise.bin"));
    await wait_shown(second, "noise.bin");
    await expect_picture(second, "noise.bin", [], "a page of the old release shows a file once the new one is up");
    const both = await caches_now(second);
    check(JSON.stringify(both.sort()) === JSON.stringify([cache_of(old_build), cache_of(new_build)].sort()),
          "the new release's worker keeps its own cache while it waits", JSON.stringify(both));
    await first.close();
    await second.close();

    const third = await open_fresh(browser, url, desktop, context);
    const after = await running(third);
    check(JSON.stringify(after.builds) === JSON.stringify([new_build]) && after.loaded === 3 && after.controlled &&
          !after.waiting && after.marked && !after.offered,
          "once no page of the old release is open, the next page is the new release's", JSON.stringify({new_build, after}));
    await choose(third, path.join(work, "noise.bin"));
    await wait_shown(third, "noise.bin");
    // The old cache goes once the page has its lock and has told its worker.
    await until(() => caches_now(third).then(names => names.length === 1), 10000, "the old release's cache to go")
      .catch(() => {});
    await third.reload();
    await module_ready(third);
    const left = await caches_now(third);
    check(JSON.stringify(left) === JSON.stringify([cache_of(new_build)]),
          "the old release's cache is gone, and stays gone", JSON.stringify(left));
  } finally {
    await context.close();
    server.close();
    for (const dir of [site, next])
      fs.rmSync(dir, {recursive: true});
  }
}

const server = await serve(web_dir);
const url = `http://127.0.0.1:${server.address().port}/`;
const chromium = await launch("chromium");
const browser = chromium.raw;
try {
  for (const test of [() => test_screens(browser, url), () => test_pad(browser, url), () => test_policy(browser, url),
                      () => test_icon(browser, url),
                      () => test_offline(browser), () => test_app(browser),
                      () => test_new_release(browser)]) {
    try {
      await test();
    } catch (error) {
      check(false, "page test", error.stack || String(error));
    }
  }
} finally {
  await close(chromium);
  server.close();
}
done();
