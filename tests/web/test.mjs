// The browser tests: the page in headless Chromium shows exactly what
// pelk_snapshot renders for the same file and keys, whether the file is chosen
// or dropped, a second one without reload, a 5 GiB file reading only the
// pages shown, and messages for a file that cannot be read.
// Usage: node test.mjs BUILD_WEB_DIR PELK_SNAPSHOT SEQUENCES WORK_DIR
// WORK_DIR holds the files of tests/window/fixtures.sh and huge.bin (5 GiB).
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {Keyboard, choose, close, drop, expect_canvas, launch, open_page, png_rgb, serve, snapshot_keys,
        wait_ended, wait_shown, wait_until} from "./browser.mjs";

const [web_dir, snapshot, sequences, work] = process.argv.slice(2);
// Pelk's version, from project() in CMakeLists.txt: scripts/test-web runs this
// from the top of the checkout.
const version = fs.readFileSync("CMakeLists.txt", "utf8").match(/^project\(pelk VERSION ([^ )]+)/m)[1];
const banner = `Pelk v${version} by the Pelk developers (Win32/SDL build)\nhttps://pelk.example.org/`;
let passed = 0, failed = 0, pictures = 0;

function check(ok, label, detail = "") {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log("FAIL " + label + (detail ? ": " + detail : ""));
  }
}

// What pelk_snapshot shows for the file after the keys (snapshot names).
function expected(file, keys) {
  const out = path.join(work, `expected-${++pictures}.png`);
  execFileSync(snapshot, [file, out, ...keys], {cwd: work});
  return png_rgb(out);
}

async function expect_picture(page, file, keys, label) {
  const differ = await expect_canvas(page, expected(file, keys));
  check(differ === 0, label, `${differ} pixels differ`);
}

async function press_all(keyboard, words) {
  for (const word of words)
    await keyboard.press(word);
}

async function escape(page, keyboard) {
  await keyboard.press("escape");
  await wait_ended(page);
}

const server = await serve(web_dir);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
try {
  const page = await open_page(browser, url);
  const keyboard = new Keyboard(await page.createCDPSession());

  // The desktop window tests' sequences, one after another in the same tab:
  // each file is chosen anew once Escape has ended the last one.
  const cases = fs.readFileSync(sequences, "utf8").split("\n").filter(line => line && !line.startsWith("#"));
  for (const [n, line] of cases.entries()) {
    const [file, ...words] = line.split(/\s+/);
    const label = `sequence ${n + 1} (${line})`;
    await choose(page, path.join(work, file));
    await wait_shown(page, file);
    await press_all(keyboard, words);
    await expect_picture(page, file, snapshot_keys(words), label);
    await escape(page, keyboard);
    const messages = await page.$eval("#messages", element => element.textContent);
    check(messages === "\n" + banner + "\n", label + " ends with the banner on the page", JSON.stringify(messages));
  }

  // Dropped anywhere on the page.
  await drop(page, path.join(work, "noise.bin"));
  await wait_shown(page, "noise.bin");
  await press_all(keyboard, ["t", "5", "pgdn"]);
  await expect_picture(page, "noise.bin", ["t", "5", "pgdn"], "a dropped file");

  // Another file while one is shown starts over on it, without a reload.
  await choose(page, path.join(work, "small.bin"));
  await wait_shown(page, "small.bin");
  await expect_picture(page, "small.bin", [], "a second file starts in the start view");
  await escape(page, keyboard);

  // 100 Page Downs 10 ms apart move 100 pages; a held key repeats.
  await choose(page, path.join(work, "sparse.bin"));
  await wait_shown(page, "sparse.bin");
  for (let i = 0; i < 100; ++i) {
    await keyboard.press("pgdn");
    await new Promise(resolve => setTimeout(resolve, 10));
  }
  await expect_picture(page, "sparse.bin", Array(100).fill("pgdn"), "100 quick Page Downs");
  await keyboard.press("down", {repeats: 20});
  await expect_picture(page, "sparse.bin", [...Array(100).fill("pgdn"), ...Array(21).fill("down")],
                       "a held Down repeats");
  await escape(page, keyboard);

  // 5 GiB: cut to the size limit, opened at once, and only the pages shown
  // are read: the first, then the one End and Shift+End show.
  await choose(page, path.join(work, "huge.bin"));
  await wait_shown(page, "huge.bin");
  await expect_picture(page, "huge.bin", [], "5 GiB file, start view");
  await keyboard.press("end");
  await expect_picture(page, "huge.bin", ["end"], "5 GiB file, End");
  await keyboard.press("shift-end");
  await expect_picture(page, "huge.bin", ["end", "last"], "5 GiB file, Shift+End");
  const reads = await page.evaluate(() => Module.pelkReads);
  check(JSON.stringify(reads) === JSON.stringify([[0, 65536], [0xFFEF0000, 65536]]),
        "5 GiB file reads only the pages shown", JSON.stringify(reads));
  await escape(page, keyboard);

  // A directory cannot be read as a file: the page says so and shows nothing.
  const folder = path.join(work, "a folder");
  fs.mkdirSync(folder, {recursive: true});
  await choose(page, folder);
  await wait_until(page, () => document.getElementById("messages").textContent !== "");
  const message = await page.$eval("#messages", element => element.textContent);
  check(/^a folder: .+\n$/.test(message), "a file that cannot be read says why", JSON.stringify(message));
  check(await page.evaluate(() => !Module.pelkRunning && document.title === "Pelk"),
        "a file that cannot be read is not shown");
} catch (error) {
  ++failed;
  console.log("FAIL " + (error.stack || error));
} finally {
  await close(browser);
  server.close();
}
console.log(`${passed} passed, ${failed} failed out of ${passed + failed}`);
process.exit(failed ? 1 : 0);
