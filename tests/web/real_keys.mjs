// Keys as a person types them, in each engine without its automation
// protocol: the browser started plainly on a private Xvfb, the page served by
// the tests' server, noise.bin chosen through the browser's own file dialog,
// then presses of mixed keys from xdotool (real XTEST events) in groups of
// ten; after each group the canvas, as the X server shows it, must be what
// pelk_snapshot renders for the keys so far. A run stops at its first wrong
// picture, and where the browser ends, saying how. Each run has its own
// presses, the same in every engine and every time. Prints a line a run and
// one an engine: runs right, checks matched; the status is 0 when every run
// was right, else 1.
// Slow (real time) and for a developer: scripts/test-web --real-keys.
// Usage: node real_keys.mjs BUILD_WEB_DIR PELK_SNAPSHOT WORK_DIR RUNS PRESSES ENGINE...
// WORK_DIR holds the files of tests/window/fixtures.sh.
import {execFileSync, spawn} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {expect_pixels, minibrowser, png_rgb, serve, sleep, snapshot_keys, start_xvfb, until} from "./browser.mjs";

const [web_dir, snapshot, work, runs_text, presses_text, ...engines] = process.argv.slice(2);
const runs = Number(runs_text), presses = Number(presses_text);
const file = path.join(work, "noise.bin");
const [screen_width, screen_height, canvas_width, canvas_height] = [1400, 900, 640, 400];
const group = 10;

// The keys pressed, as pelk_snapshot names them and as xdotool does; the
// character keys come most often.
const keys = {
  "+": "plus", "-": "minus", ",": "comma", ".": "period", "<": "less", ">": "greater",
  right: "Right", left: "Left", up: "Up", down: "Down", pgdn: "Next", pgup: "Prior",
  1: "1", 2: "2", 3: "3", 4: "4", 5: "5", 6: "6", t: "t", T: "T",
};
const mix = ["+", "-", "<", ">", ",", ".", "+", "-", "<", ">", ",", ".", "+", "-", "<", ">",
             "right", "left", "up", "down", "pgdn", "pgup", "1", "2", "3", "4", "5", "6", "t", "T"];

// The presses of run n: a linear congruential generator seeded with n.
function run_presses(n) {
  let state = n + 1;
  return Array.from({length: presses}, () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return mix[(state >>> 16) % mix.length];
  });
}

// Each engine as a person starts it, with a home of its own (profile,
// settings): no first-run pages, nothing fetched in the background.
const firefox_prefs = {
  "browser.shell.checkDefaultBrowser": false, "browser.startup.homepage_override.mstone": "ignore",
  "browser.aboutwelcome.enabled": false, "datareporting.policy.dataSubmissionEnabled": false,
  "toolkit.telemetry.reportingpolicy.firstRun": false, "app.update.disabledForTesting": true,
  "browser.safebrowsing.update.enabled": false, "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
};
function browser_command(engine, home, url) {
  const profile = path.join(home, ".profile");
  fs.mkdirSync(profile);
  if (engine === "chromium") {
    const binary = fs.existsSync("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium" : "/usr/bin/chromium";
    return [binary, `--user-data-dir=${profile}`, "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--window-position=0,0", `--window-size=${screen_width},${screen_height}`,
            ...(process.getuid() === 0 ? ["--no-sandbox"] : []), url];
  }
  if (engine === "firefox") {
    fs.writeFileSync(path.join(profile, "user.js"), Object.entries(firefox_prefs)
      .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(""));
    return ["/usr/bin/firefox-esr", "--profile", profile, "--no-remote", "--new-instance",
            "--width", String(screen_width), "--height", String(screen_height), url];
  }
  return [minibrowser(), url];
}

function xdotool(env, ...args) {
  return execFileSync("xdotool", args, {env, encoding: "utf8"}).trim();
}

// The screen as RGB bytes.
function screen(env, shot) {
  execFileSync("import", ["-silent", "-window", "root", "PNG24:" + shot], {env});
  return png_rgb(shot);
}

// Where the page shows that no file is open: the first row with a run of
// black pixels as wide as the canvas between the page's grey, the top of the
// canvas's place.
function idle_place(rgb) {
  const grey = at => rgb[at] === 32 && rgb[at + 1] === 32 && rgb[at + 2] === 32;
  for (let y = 0; y < screen_height; ++y) {
    for (let x = 1, run = 0; x < screen_width - 1; ++x) {
      const at = (y * screen_width + x) * 3;
      run = rgb[at] || rgb[at + 1] || rgb[at + 2] ? 0 : run + 1;
      if (run === canvas_width && grey(at + 3) && grey(at - canvas_width * 3))
        return {x: x - canvas_width + 1, y};
    }
  }
  return null;
}

// The "Open a file" button, on the line above that place: the middle of the
// longest run of light pixels (its face; the page's text is darker).
function button_place(rgb, place) {
  let best = {length: 0};
  for (let y = Math.max(0, place.y - 60); y < place.y; ++y) {
    for (let x = 0, run = 0; x < screen_width; ++x) {
      const at = (y * screen_width + x) * 3;
      run = Math.min(rgb[at], rgb[at + 1], rgb[at + 2]) >= 225 ? run + 1 : 0;
      if (run > best.length)
        best = {length: run, x: x - run / 2, y};
    }
  }
  return best.length >= 30 ? best : null;
}

function canvas_at(rgb, place) {
  const out = Buffer.alloc(canvas_width * canvas_height * 3);
  for (let y = 0; y < canvas_height; ++y) {
    const from = ((place.y + y) * screen_width + place.x) * 3;
    rgb.copy(out, y * canvas_width * 3, from, from + canvas_width * 3);
  }
  return out;
}

let pictures = 0;
function expected(words) {
  const out = path.join(work, `real-${++pictures}.png`);
  execFileSync(snapshot, ["noise.bin", out, ...snapshot_keys(words)], {cwd: work});
  return png_rgb(out);
}

// Whether the canvas shows the picture twice running within 3 s; look()
// gives the screen.
async function shows(look, place, picture) {
  await sleep(200);
  return await expect_pixels(() => canvas_at(look(), place), picture, 3000) === 0;
}

// The window whose name matches pattern, once it shows.
function window_named(env, pattern) {
  try {
    return xdotool(env, "search", "--onlyvisible", "--name", pattern).split("\n")[0];
  } catch (error) {
    return null;
  }
}

// The file through the browser's own dialog: a click on the button, the path
// typed into the dialog's location, then Enter, or in Chromium, whose dialog
// takes Enter for Cancel, Alt+O for its Open button. The file is in the home
// folder, where nothing else starts like it: the dialog completes names as
// they are typed, and a longer path comes out garbled.
async function choose_by_dialog(engine, env, button) {
  const before = new Set(windows_shown(env, "--name"));
  xdotool(env, "mousemove", String(button.x), String(button.y), "click", "1");
  const dialog = await until(() => windows_shown(env, "--name").find(id => !before.has(id)), 10000, "the file dialog");
  await sleep(500);
  const geometry = Object.fromEntries(xdotool(env, "getwindowgeometry", "--shell", dialog).split("\n")
                                        .map(line => line.split("=")).map(([name, value]) => [name, Number(value)]));
  xdotool(env, "mousemove", String(geometry.X + geometry.WIDTH / 2), String(geometry.Y + 100));
  xdotool(env, "key", "ctrl+l");
  await sleep(300);
  xdotool(env, "key", "ctrl+a");
  xdotool(env, "type", "--delay", "80", "~/noise.bin");
  await sleep(1000);
  xdotool(env, "key", engine === "chromium" ? "alt+o" : "Return");
}

// The windows shown, by name or (with those that have none) by class.
function windows_shown(env, by) {
  return xdotool(env, "search", "--onlyvisible", by, ".").split("\n");
}

// noise.bin opened through the dialog. On a busy machine the dialog now and
// then misses the click, or its completion races the keys and garbles the
// path (Firefox then says in a window without a name that the file cannot be
// read): the windows it left, the newest first, are closed with Escape and
// the file chosen again, three times at most.
async function open_noise(engine, env, button) {
  const before = new Set(windows_shown(env, "--class"));
  for (let tries = 1; ; ++tries) {
    try {
      await choose_by_dialog(engine, env, button);
      return await until(() => window_named(env, "^noise\\.bin"), 10000, "noise.bin shown");
    } catch (error) {
      if (tries === 3)
        throw error;
    }
    for (let left, i = 0; i < 5 && (left = windows_shown(env, "--class").filter(id => !before.has(id))).length; ++i) {
      xdotool(env, "windowfocus", "--sync", left.sort((a, b) => b - a)[0], "key", "Escape");
      await sleep(500);
    }
  }
}

// One run in an engine: the checks that matched, and whether all did.
async function one_run(engine, n, url) {
  const {xvfb, display} = await start_xvfb();
  // The home stays in WORK_DIR, which scripts/test-web removes at its end:
  // Chromium's helpers outlive its main process and still write into the
  // profile for a moment.
  const home = fs.mkdtempSync(path.join(work, `real-${engine}-`));
  fs.copyFileSync(file, path.join(home, "noise.bin"));
  const env = {...process.env, DISPLAY: ":" + display, HOME: home};
  for (const name of ["XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"])
    delete env[name];
  const [command, ...args] = browser_command(engine, home, url);
  const browser = spawn(command, args, {env, stdio: "ignore"});
  // How the browser ended, once it has (of a signal, its exit code is null):
  // the run stops at the next look at the screen.
  let ended = null;
  const exited = new Promise(resolve => {
    browser.once("exit", (code, signal) => {
      ended = signal ? `the browser died of ${signal}` : `the browser ended with status ${code}`;
      resolve();
    });
    browser.once("error", error => {
      ended = `the browser did not start: ${error.message}`;
      resolve();
    });
  });
  const shot = path.join(work, `screen-${engine}.png`);
  const look = () => {
    if (ended)
      throw new Error(ended);
    return screen(env, shot);
  };
  let matched = 0, checks = 0, stopped = null;
  try {
    const place = await until(() => idle_place(look()), 30000, "the page");
    const button = await until(() => button_place(look(), place), 5000, "the button");
    await open_noise(engine, env, button);
    // Keys go to the window under the pointer: the canvas.
    xdotool(env, "mousemove", String(place.x + canvas_width / 2), String(place.y + canvas_height / 2));
    const words = run_presses(n);
    for (let done = 0; done <= words.length; done += group) {
      if (done)
        xdotool(env, "key", "--delay", "40", ...words.slice(done - group, done).map(word => keys[word]));
      ++checks;
      if (!(await shows(look, place, expected(words.slice(0, done)))))
        break;
      ++matched;
    }
  } catch (error) {
    stopped = ended || error.message;
  } finally {
    browser.kill();
    await exited;
    xvfb.kill();
  }
  const all = !stopped && checks === presses / group + 1 && matched === checks;
  const wrong = matched ? `wrong after presses ${(matched - 1) * group + 1} to ${matched * group}` : "wrong";
  const how = all ? "right" : stopped ? `stopped, ${stopped}` : wrong;
  console.log(`[${engine}] run ${n + 1}: ${how}, ${matched} of ${checks} checks matched`);
  return {matched, checks, all};
}

const server = await serve(web_dir);
const url = `http://127.0.0.1:${server.address().port}/`;
const lines = [];
let every = true;
for (const engine of engines) {
  let right = 0, matched = 0, checks = 0;
  for (let n = 0; n < runs; ++n) {
    const result = await one_run(engine, n, url);
    right += result.all;
    matched += result.matched;
    checks += result.checks;
  }
  lines.push(`[${engine}] ${right} of ${runs} runs right, ${matched} of ${checks} checks matched`);
  every &&= right === runs;
}
server.close();
console.log(lines.join("\n"));
process.exitCode = every ? 0 : 1;
