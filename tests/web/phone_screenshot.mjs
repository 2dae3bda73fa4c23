// Writes a screenshot of the page on a phone-sized screen (390x844 CSS
// pixels, touch): the demo file open at its Genesis tiles, reached with taps
// on the pad, which shows below the canvas.
// Usage: node phone_screenshot.mjs BUILD_WEB_DIR DEMO_FILE OUT.png
import {choose, chromium_page, close, launch, serve, wait_shown} from "./browser.mjs";
import path from "node:path";

const [web_dir, demo, out] = process.argv.slice(2);
const server = await serve(web_dir);
const browser = await launch("chromium");
try {
  const page = chromium_page(await browser.raw.newPage());
  await page.raw.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1});
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.evaluate(() => Module.pelkReady);
  await choose(page, demo);
  await wait_shown(page, path.basename(demo));
  // Page Down and 13 x Down reach 0x12000; T, 5: Genesis tiles.
  for (const name of ["pgdn", ...Array(13).fill("down"), "t", "5"])
    await (await page.raw.$(`#pad [data-key="${name}"]`)).tap();
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.raw.screenshot({path: out});
} finally {
  await close(browser);
  server.close();
}
