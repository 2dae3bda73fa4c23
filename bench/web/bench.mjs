// The browser benchmark, in headless Chromium: the first frame of a 4 GiB
// file against a 1 KiB file, the CPU that an idle viewer costs, memory after
// paging through 100 screens of a 1 GiB file, and Page Downs and Ups at the
// widest width, at once and at a person's pace, over pages new, held and let
// go, against the same on the desktop.
// Usage: node bench.mjs BUILD_WEB_DIR WORK_DIR PELK_BENCH
// WORK_DIR holds small.bin (1 KiB), big.bin (1 GiB) and huge.bin (4 GiB);
// PELK_BENCH is the desktop's benchmark (bench/frame_bench.cpp).
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {choose, close, launch, open_page, press, serve, wait_ended, wait_shown, wait_until} from "./browser.mjs";

const [web_dir, work, pelk_bench] = process.argv.slice(2);
const RUNS = 9;
const PRESSES = 30;
const PACE_MS = 300;
// Of run C, the Page Ups over pages held, the screens of B that the budget
// of 2048 pages keeps: 11 of 184 pages.
const HELD_SCREENS = 10;
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const median = values => [...values].sort((a, b) => a - b)[values.length >> 1];

// Chromium and every process it started.
function browser_processes(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync("/proc").filter(name => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const family = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (family.has(parent) && !family.has(pid)) {
        family.add(pid);
        grown = true;
      }
  }
  return [...family];
}

// Seconds of CPU the processes have used so far.
function cpu_seconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks / 100;
}

// Proportional set size of the processes, in MiB, so that shared pages count once.
function pss_mib(pids) {
  let kib = 0;
  for (const pid of pids) {
    try {
      const match = /^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
      kib += match ? Number(match[1]) : 0;
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

async function idle_cpu(browser, seconds) {
  const pids = browser_processes(browser.pid());
  const before = cpu_seconds(pids);
  await sleep(seconds * 1000);
  return (cpu_seconds(pids) - before) / seconds * 100;
}

// Milliseconds from choosing the file to its first frame shown.
async function first_frame(page, file) {
  await page.evaluate(() => {
    window.pelkChosen = 0;
    window.pelkShown = 0;
    document.getElementById("chooser").addEventListener("change", () => { window.pelkChosen = performance.now(); },
                                                        {capture: true, once: true});
    Module.pelkFramePresented = () => { window.pelkShown = window.pelkShown || performance.now(); };
  });
  await choose(page, path.join(work, file));
  await wait_until(page, () => window.pelkShown > 0);
  const ms = await page.evaluate(() => window.pelkShown - window.pelkChosen);
  await press(page, "escape");
  await wait_ended(page);
  return ms;
}

// Milliseconds from each press to its frame shown, at width 65536 in
// "[raw:byte]" from the start of the 4 GiB file, in three runs of PRESSES:
// A, Page Downs over new pages, each as soon as the last is shown (the
// first Page Down onto a screen the read-ahead has not read yet); B, Page
// Downs over new pages at a person's pace, one every PACE_MS; C, Page Ups at
// that pace, back over pages held, then over pages let go.
async function page_downs(page) {
  await page.evaluate(() => {
    window.pelkShown = 0;
    Module.pelkFramePresented = () => { window.pelkShown = performance.now(); };
  });
  await choose(page, path.join(work, "huge.bin"));
  await wait_shown(page, "huge.bin");
  await wait_until(page, () => window.pelkShown > 0);
  // The widening's keys as the page's pad sends them, 2000 at a time, for
  // Emscripten's SDL keeps at most 10000 events (a key's are 3).
  for (let left = 8160; left > 0; left -= 2000) {
    const before = await page.evaluate(() => window.pelkShown);
    await page.evaluate(count => {
      for (let i = 0; i < count; ++i) {
        send_key("keydown", ">", false);
        send_key("keyup", ">", false);
      }
    }, Math.min(2000, left));
    await wait_until(page, before => window.pelkShown > before, before);
  }
  const runs = {A: [], B: [], C: []};
  for (const [run, key, pace] of [["A", "pgdn", 0], ["B", "pgdn", PACE_MS], ["C", "pgup", PACE_MS]]) {
    let last_press = 0;
    for (let i = 0; i < PRESSES; ++i) {
      await sleep(Math.max(0, last_press + pace - Date.now()));
      last_press = Date.now();
      const shown = await page.evaluate(() => window.pelkShown);
      const start = await page.evaluate(() => performance.now());
      await press(page, key);
      await wait_until(page, shown => window.pelkShown > shown, shown, 60000);
      runs[run].push(await page.evaluate(() => window.pelkShown) - start);
    }
  }
  const reads = await page.evaluate(() => Module.pelkReads);
  await press(page, "escape");
  await wait_ended(page);
  return {runs, reads};
}

// Median, quartiles and range of milliseconds.
function spread(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = share => {
    const ms = sorted[Math.round(share * (sorted.length - 1))];
    return ms.toFixed(ms < 1 ? 2 : 1);
  };
  return `median ${at(0.5)} ms, quartiles ${at(0.25)}-${at(0.75)} ms, all ${at(0)}-${at(1)} ms`;
}

const server = await serve(web_dir);
const browser = await launch();
try {
  const page = await open_page(browser, `http://127.0.0.1:${server.address().port}/`);

  const times = {"small.bin": [], "huge.bin": []};
  for (let run = 0; run < RUNS; ++run)
    for (const file of run % 2 ? ["huge.bin", "small.bin"] : ["small.bin", "huge.bin"])
      times[file].push(await first_frame(page, file));
  const small = median(times["small.bin"]), huge = median(times["huge.bin"]);
  console.log(`First frame, chosen to shown, median of ${RUNS}: 1 KiB ${small.toFixed(1)} ms, ` +
              `4 GiB ${huge.toFixed(1)} ms (${(huge / small).toFixed(2)}x)`);

  console.log(`Idle CPU, all Chromium processes, no file shown: ${(await idle_cpu(browser, 10)).toFixed(1)} % of a core`);
  await choose(page, path.join(work, "small.bin"));
  await wait_shown(page, "small.bin");
  await sleep(1000);
  console.log(`Idle CPU, all Chromium processes, a file shown: ${(await idle_cpu(browser, 10)).toFixed(1)} % of a core`);
  await press(page, "escape");
  await wait_ended(page);

  const pids = browser_processes(browser.pid());
  const wasm_before = await page.evaluate(() => Module.HEAPU8.length / 1048576);
  const pss_before = pss_mib(pids);
  await choose(page, path.join(work, "big.bin"));
  await wait_shown(page, "big.bin");
  // Each screen shown: two frames after each key.
  for (let i = 0; i < 100; ++i) {
    await press(page, "pgdn");
    await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
  }
  await sleep(500);
  const wasm_after = await page.evaluate(() => Module.HEAPU8.length / 1048576);
  const pages = await page.evaluate(() => Module.pelkReads.pages);
  console.log(`Memory after 100 screens of a 1 GiB file: ${pages} pages read, ${(pages / 8).toFixed(1)} MiB ` +
              `of page slots; WebAssembly memory ` +
              `${wasm_before.toFixed(0)} -> ${wasm_after.toFixed(0)} MiB; Chromium PSS ` +
              `${pss_before.toFixed(0)} -> ${pss_mib(browser_processes(browser.pid())).toFixed(0)} MiB`);
  await press(page, "escape");
  await wait_ended(page);

  const {runs: web, reads} = await page_downs(page);
  const desktop = {A: [], B: [], C: []};
  for (const line of execFileSync(pelk_bench, ["--page-downs", path.join(work, "huge.bin"), String(PRESSES),
                                               String(PACE_MS)], {encoding: "utf8"}).trim().split("\n")) {
    const [run, ms] = line.split(" ");
    desktop[run].push(Number(ms));
  }
  console.log(`At width 65536 from the start of a 4 GiB file, a screen of 184 pages, ${PRESSES} presses a run, ` +
              `press to frame shown, against the same frames on the desktop (pelk_bench --page-downs, the ` +
              `in-memory platform), ${reads.pages} pages read in ${reads.slices} File slices in all:`);
  const against = (label, page_times, desktop_times) =>
    console.log(`  ${label}:\n    the page:    ${spread(page_times)}\n    the desktop: ${spread(desktop_times)}\n` +
                `    the page takes ${(median(page_times) / median(desktop_times)).toFixed(2)}x the desktop's median`);
  against("A. Page Downs over new pages, each as soon as the last is shown", web.A, desktop.A);
  against(`B. Page Downs over new pages, one every ${PACE_MS} ms`, web.B, desktop.B);
  against(`C. Page Ups back over pages held, one every ${PACE_MS} ms`, web.C.slice(0, HELD_SCREENS),
          desktop.C.slice(0, HELD_SCREENS));
  against(`C. Page Ups back over pages let go, one every ${PACE_MS} ms`, web.C.slice(HELD_SCREENS + 1),
          desktop.C.slice(HELD_SCREENS + 1));
} finally {
  await close(browser);
  server.close();
}
