// A look through a whole 4 GiB file at the widest width and back in the page,
// in headless Chromium (tests/window/look.txt, the desktop's window.look):
// the pictures on the way, after the widening and then after every 8th key
// and the last of each line, are the ones pelk_snapshot renders; each key
// goes after the frame of the one before, the widening's as the page's pad
// sends them, the others from the keyboard; and the page's WebAssembly
// memory, which never shrinks, stays under 512 MiB after every frame. The
// look stops at the first check that fails. The desktop's window.look checks
// every picture; here a capture of the canvas costs far more than a frame.
// Usage: node look_test.mjs BUILD_WEB_DIR PELK_SNAPSHOT WORK_DIR LOOK
// WORK_DIR holds look.bin (tests/window/look_file.sh); LOOK is look.txt.
import {execFile, execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {canvas_rgb, choose, close, differing_pixels, expect_canvas, launch, open_page, png_rgb, press, results,
        serve, wait_ended, wait_shown} from "./browser.mjs";

const [web_dir, snapshot, work, look] = process.argv.slice(2);
const {check, done} = results("look", snapshot, work);
const memory_limit = 512;

// The keys of the look, and the pictures: n.png after the nth check, one
// after the widening, then one after every CHECK_EVERY keys and the last of
// each line.
const CHECK_EVERY = 8;
const keys = [];
const checks = [];
for (const line of fs.readFileSync(look, "utf8").split("\n").filter(line => line && !line.startsWith("#"))) {
  const [count, key] = line.split(" ");
  for (let i = 0; i < Number(count); ++i) {
    keys.push(key);
    if (key !== ">" && ((i + 1) % CHECK_EVERY === 0 || i + 1 === Number(count)))
      checks.push(keys.length);
  }
  if (key === ">")
    checks.push(keys.length);
}
// pelk_snapshot renders the pictures of the widening first, then the others
// while the page widens.
const widening = ["0.png"], later = [];
for (const [n, key] of keys.entries()) {
  later.push(key);
  if (key === ">")
    widening.push(key);
  if (checks.includes(n + 1))
    (key === ">" ? widening : later).push(`${checks.indexOf(n + 1) + 1}.png`);
}
execFileSync(snapshot, ["look.bin", "widened.png", ...widening], {cwd: work});
let rendering;
const rendered = new Promise((resolve, reject) => {
  rendering = execFile(snapshot, ["look.bin", "end.png", ...later], {cwd: work}, error => error ? reject(error) : resolve());
});
rendered.catch(() => {});

// After a key: waits until the frame that shows it is presented, or the
// viewer ends; the frames presented so far, whether the viewer runs, the
// page's messages and its WebAssembly memory in MiB.
function after_frame(page, frames) {
  return page.evaluate(async frames => {
    const deadline = performance.now() + 60000;
    while (window.look_frames <= frames && Module.pelkRunning && performance.now() < deadline)
      await new Promise(resolve => setTimeout(resolve, 5));
    return {frames: window.look_frames, running: Module.pelkRunning,
            messages: document.getElementById("messages").textContent, memory: Module.HEAPU8.length / 1048576};
  }, frames);
}

// Whether the canvas shows picture n.png; a canvas that differs at once is
// given a few seconds more before it counts as wrong.
async function shows(page, n) {
  const expected = png_rgb(path.join(work, `${n}.png`));
  return differing_pixels(await canvas_rgb(page), expected) === 0 || await expect_canvas(page, expected, 3000) === 0;
}

const server = await serve(web_dir);
const browser = await launch("chromium", server);
try {
  const page = await open_page(browser, `http://127.0.0.1:${server.address().port}/`);
  await page.evaluate(() => {
    window.look_frames = 0;
    Module.pelkFramePresented = () => ++window.look_frames;
  });
  await choose(page, path.join(work, "look.bin"));
  await wait_shown(page, "look.bin");
  let state = await after_frame(page, 0);
  check(await shows(page, 0), "the start view");
  let most = state.memory, pressed = 0, widened = 0;
  const start = Date.now();
  for (const [n, at] of checks.entries()) {
    if (n === 1) {
      widened = (Date.now() - start) / 1000;
      await rendered;
    }
    const from = pressed;
    // The widening's keys as the pad sends them, 2000 at a time, for a key of
    // the keyboard at a time would take a minute, and Emscripten's SDL keeps
    // at most 10000 events (a key's are 3); each batch shows in one frame.
    if (keys[pressed] === ">") {
      for (; pressed < at; state = await after_frame(page, state.frames)) {
        const count = Math.min(2000, at - pressed);
        await page.evaluate(count => {
          for (let i = 0; i < count; ++i) {
            send_key("keydown", ">", false);
            send_key("keyup", ">", false);
          }
        }, count);
        pressed += count;
      }
    } else {
      for (; pressed < at && state.running && state.memory < memory_limit; ++pressed) {
        await press(page, keys[pressed]);
        state = await after_frame(page, state.frames);
        most = Math.max(most, state.memory);
      }
    }
    most = Math.max(most, state.memory);
    const label = `after key ${at} of ${keys.length} (${keys[at - 1]}${at - from > 1 ? ` x${at - from}` : ""})`;
    if (!state.running) {
      check(false, label, `the view ended: ${JSON.stringify(state.messages)}, WebAssembly memory ${state.memory} MiB`);
      break;
    }
    if (state.memory >= memory_limit) {
      check(false, label, `WebAssembly memory ${state.memory} MiB, not under ${memory_limit} MiB`);
      break;
    }
    if (!(await shows(page, n + 1))) {
      check(false, label, `the canvas does not show ${path.join(work, `${n + 1}.png`)}`);
      break;
    }
  }
  check(pressed === keys.length, `the look reached its end, ${keys.length} keys`, `${pressed} pressed`);
  console.log(`[look] ${pressed} keys in ${((Date.now() - start) / 1000).toFixed(1)} s, the widening in ` +
              `${widened.toFixed(1)} s; WebAssembly memory at most ${most} MiB; ` +
              `${await page.evaluate(() => Module.pelkReads.pages)} pages read from the File in ${await page.evaluate(() => Module.pelkReads.slices)} slices`);
  await press(page, "escape");
  await wait_ended(page);
  const problems = await page.problems();
  check(problems.length === 0, "the page logs no error and no request of it fails", problems.join("; "));
  await page.close();
} catch (error) {
  check(false, "the look", error.stack || error);
} finally {
  rendering.kill();
  await close(browser);
  server.close();
}
done();
