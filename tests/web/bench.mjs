// Measures the page in Debian's chromium (a benchmark, not a test), served
// as `make web` serves it: the first load and the whole site as served, page
// load to the title, key press to screen update, and the main thread's share
// of time while the title waits.
// Usage: GRULK_SITE=build-web/site node bench.mjs
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./harness.mjs";

const site = process.env.GRULK_SITE;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Sizes as the site is served: a file's .br where there is one (KB = 1000 bytes).
// The code lives in the version's folder, v/VERSION.
const code = path.join("v", fs.readdirSync(path.join(site, "v"))[0]);
const at = (name) => (fs.existsSync(path.join(site, name)) ? path.join(site, name) : path.join(site, code, name));
const served = (name) => fs.statSync(fs.existsSync(`${at(name)}.br`) ? `${at(name)}.br` : at(name)).size;
const names = [...fs.readdirSync(site), ...fs.readdirSync(path.join(site, code))]
  .filter((name) => name !== "v" && !name.endsWith(".br") && !name.endsWith(".gz"));
const compressed = names.reduce((sum, name) => sum + served(name), 0);
const modules = names.filter((name) => name.endsWith(".js") && name !== "sw.js" && name !== "grulk_web.js");
const parts = { wasm: served("grulk_web.wasm"), glue: served("grulk_web.js"), font: served("grulk-mono.woff2"),
  rest: ["index.html", "grulk.css", ...modules].reduce((sum, name) => sum + served(name), 0) };
const firstLoad = parts.wasm + parts.glue + parts.font + parts.rest;
const kb = (bytes) => (bytes / 1000).toFixed(1);

const server = await serve(site);
const origin = server.origin;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-bench-"));
const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args });

// Watches the screen: when the title first shows, and how long after each key the screen changes.
const watch = () => {
  window.benchLatencies = [];
  let pressed = null;
  document.addEventListener("keydown", (event) => { pressed = event.timeStamp; }, true);
  document.addEventListener("DOMContentLoaded", () => {
    new MutationObserver(() => {
      const now = performance.now();
      if (window.benchTitle === undefined && document.getElementById("screen").textContent.includes("Grulk"))
        window.benchTitle = now;
      if (pressed !== null) {
        window.benchLatencies.push(now - pressed);
        pressed = null;
      }
    }).observe(document.getElementById("screen"), { childList: true, characterData: true, subtree: true });
  });
};

const loads = [];
for (let i = 0; i < 5; i++) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch);
  await page.goto(`${origin}/?seed=${i}`);
  await page.waitForFunction(() => window.benchTitle !== undefined);
  loads.push(await page.evaluate(() => window.benchTitle));
  await page.close();
}

const page = await browser.newPage();
await page.evaluateOnNewDocument(watch);
await page.goto(`${origin}/?seed=9`);
await page.waitForFunction(() => window.benchTitle !== undefined);
const session = await page.createCDPSession();
await session.send("Performance.enable");
const taskSeconds = async () =>
  (await session.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration").value;
const busyBefore = await taskSeconds();
const waitStart = Date.now();
await new Promise((resolve) => setTimeout(resolve, 5000));
const busy = (await taskSeconds()) - busyBefore;
const waited = (Date.now() - waitStart) / 1000;

const showing = (text) => page.waitForFunction((t) => document.getElementById("screen").textContent.includes(t), {}, text);
await page.keyboard.press("Space");
await showing("Instructions?");
await page.keyboard.press("n");
await showing("Enter your Command.");
await page.evaluate(() => { window.benchLatencies = []; });
for (let i = 0; i < 20; i++) {
  await page.keyboard.press("z");
  await showing("Not Valid Input.");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => !document.getElementById("screen").textContent.includes("Not Valid Input."));
}
const latencies = await page.evaluate(() => window.benchLatencies);

console.log(`first load, brotli:                   ${kb(firstLoad)} KB   (goal at most 90 KB: WebAssembly ${kb(parts.wasm)}, glue ${kb(parts.glue)}, font ${kb(parts.font)}, the rest ${kb(parts.rest)})`);
console.log(`the whole site as served:             ${kb(compressed)} KB   (goal under 250 KB)`);
console.log(`page load to the title (median of 5): ${median(loads).toFixed(1)} ms   (goal under 300 ms)`);
console.log(`key press to screen update (median):  ${median(latencies).toFixed(2)} ms   (goal under 16 ms)`);
console.log(`main thread while the title waits:    ${(100 * busy / waited).toFixed(3)}% of ${waited.toFixed(1)} s   (goal under 1%)`);
await browser.close();
await server.stop();
fs.rmSync(profile, { recursive: true, force: true });
