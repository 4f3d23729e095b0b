// Measures the page in Debian's chromium (a benchmark, not a test): the
// site's size compressed, page load to the title, key press to screen
// update, and the main thread's share of time while the title waits.
// Usage: GRULK_SITE=build-web/site node bench.mjs
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const site = process.env.GRULK_SITE;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

let compressed = 0;
for (const file of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, file));
  compressed += file.endsWith(".woff2") ? bytes.length : zlib.gzipSync(bytes, { level: 9 }).length;
}

const types = { ".wasm": "application/wasm", ".js": "text/javascript", ".css": "text/css", ".html": "text/html",
  ".woff2": "font/woff2" };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://localhost").pathname.slice(1) || "index.html";
  fs.readFile(path.join(site, path.basename(name)), (error, data) => {
    response.writeHead(error ? 404 : 200, { "content-type": types[path.extname(name)] ?? "text/plain" });
    response.end(error ? undefined : data);
  });
}).listen(0, "127.0.0.1");
await new Promise((resolve) => server.once("listening", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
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

console.log(`site compressed:                      ${(compressed / 1024).toFixed(1)} KB   (goal under 250 KB)`);
console.log(`page load to the title (median of 5): ${median(loads).toFixed(1)} ms   (goal under 300 ms)`);
console.log(`key press to screen update (median):  ${median(latencies).toFixed(2)} ms   (goal under 16 ms)`);
console.log(`main thread while the title waits:    ${(100 * busy / waited).toFixed(3)}% of ${waited.toFixed(1)} s   (goal under 1%)`);
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
