// Measures the page in Debian's chromium (a benchmark, not a test), served
// as `make web` serves it: the first load and the whole site as served, page
// load to the title, the main thread's share of time while the title waits,
// and a key's time to the screen by kind, from the key event's timestamp to
// the cells written in the page, beside a floor page: the same page and
// screen module drawing the same change on the same key, without the game.
// Usage: GRULK_SITE=build-web/site node bench.mjs
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./harness.mjs";

const site = process.env.GRULK_SITE;
const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const p95 = (values) => sorted(values)[Math.ceil(values.length * 0.95) - 1];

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

// Watches the screen: when the title first shows, and for the last key, the
// time from its event to the first change of the screen's cells.
const watch = () => {
  let pressed = null;
  window.benchLast = null;
  document.addEventListener("keydown", (event) => { pressed = event.timeStamp; }, true);
  document.addEventListener("DOMContentLoaded", () => {
    new MutationObserver(() => {
      const now = performance.now();
      if (window.benchTitle === undefined && document.getElementById("screen").textContent.includes("Grulk"))
        window.benchTitle = now;
      if (pressed !== null) {
        window.benchLast = now - pressed;
        pressed = null;
      }
    }).observe(document.getElementById("screen"), { childList: true, characterData: true, subtree: true });
  });
};

// The screen's cells as the page shows them: each one's character and colour byte.
const cellsOf = (page) => page.evaluate(() => {
  const characters = [];
  const colours = [];
  for (const node of document.getElementById("screen").childNodes) {
    if (node.nodeType !== Node.ELEMENT_NODE) continue;  // the line ends
    const look = node.className;
    const colour = Number(look.match(/f(\d+)/)[1]) | (look.includes("blink") ? 16 : 0) | (Number(look.match(/b(\d+)/)[1]) << 5);
    for (const character of node.textContent) {
      characters.push(character);
      colours.push(colour);
    }
  }
  return { characters, colours };
});

// What changed from one screen to the next, as the game sends it: the
// characters of each run of changed cells, and the run's row, column, length and colours.
function changeBetween(before, after) {
  let text = "";
  const changes = [];
  for (let row = 0; row < 25; row++) {
    for (let column = 0; column < 80;) {
      const differs = (c) => before.characters[row * 80 + c] !== after.characters[row * 80 + c] ||
        before.colours[row * 80 + c] !== after.colours[row * 80 + c];
      if (!differs(column)) { column++; continue; }
      let end = column;
      while (end < 80 && differs(end)) end++;
      changes.push(row + 1, column + 1, end - column);
      for (let c = column; c < end; c++) {
        text += after.characters[row * 80 + c];
        changes.push(after.colours[row * 80 + c]);
      }
      column = end;
    }
  }
  return { text, changes };
}

const loads = [];
for (let i = 0; i < 9; i++) {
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

const screenHas = (text) => page.evaluate((t) => document.getElementById("screen").textContent.includes(t), text);
const showing = (text) => page.waitForFunction((t) => document.getElementById("screen").textContent.includes(t), {}, text);
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Each sample: the key, the screen before it and the screen after its first change.
const samples = { refused: [], pauseEnds: [], move: [] };
async function sample(kind, key, settled) {
  const before = await cellsOf(page);
  await page.evaluate(() => { window.benchLast = null; });
  await page.keyboard.press(key);
  await settled();
  await page.waitForFunction(() => window.benchLast !== null);
  samples[kind].push({ key, ms: await page.evaluate(() => window.benchLast), before, after: await cellsOf(page) });
}

await page.keyboard.press("Space");
await showing("Instructions?");
await page.keyboard.press("n");
await showing("Enter your Command.");
for (let i = 0; i < 40; i++) {
  await sample("refused", "z", () => showing("Not Valid Input."));
  await sample("pauseEnds", "Space", () =>
    page.waitForFunction(() => !document.getElementById("screen").textContent.includes("Not Valid Input.")));
}

// Moves: M, an adjacent room's number, Enter; then any pauses the room brings are ended.
const adjacentRoom = () => page.evaluate(() => {
  const line = document.getElementById("screen").textContent.split("\n").find((row) => row.includes("Adjacent Rooms:"));
  return line.split("Adjacent Rooms:")[1].match(/\d+/)[0];
});
for (let i = 0; i < 20 && (await screenHas("Enter your Command.")); i++) {
  const room = await adjacentRoom();
  await page.keyboard.press("m");
  await showing("Enter room to move to.");
  await page.keyboard.type(room);
  await sample("move", "Enter", () => page.waitForFunction(() => window.benchLast !== null));
  await pause(50);  // the rest of the move, drawn later than its first change
  for (let presses = 0; presses < 20 && !(await screenHas("Enter your Command.")); presses++) {
    await page.keyboard.press("Space");
    await pause(100);
  }
}
await page.close();

// The floor: the page with a module in place of its main.js that draws each
// sample's change on its key, through the page's own screen module (from the
// tree beside the site, bundled as the site bundles its modules).
const floorModule = execFileSync("esbuild", ["--bundle", "--format=esm", "--log-level=warning"], {
  encoding: "utf8",
  input: `
    import { showScreen } from ${JSON.stringify(path.resolve(site, "..", "..", "web", "screen.js"))};
    let pending = null;
    document.addEventListener("keydown", () => {
      if (pending) showScreen(pending.text, new Uint8Array(pending.changes));
      pending = null;
    });
    window.floorReady = (whole, change) => {
      showScreen(whole.text, new Uint8Array(whole.changes));
      pending = change;
    };`,
});
const floor = await browser.newPage();
await floor.setBypassServiceWorker(true);  // the worker would answer with the page's own main.js
await floor.setRequestInterception(true);
floor.on("request", (request) => {
  if (!new URL(request.url()).pathname.endsWith("/main.js")) return request.continue();
  return request.respond({ contentType: "text/javascript", body: floorModule });
});
await floor.evaluateOnNewDocument(watch);
await floor.goto(`${origin}/?floor`);
await floor.waitForFunction(() => typeof window.floorReady === "function");
const blank = { characters: new Array(2000).fill(""), colours: new Array(2000).fill(255) };
const floorMs = {};
for (const [kind, list] of Object.entries(samples)) {
  floorMs[kind] = [];
  for (const { key, before, after } of list) {
    await floor.evaluate((whole, change) => {
      window.benchLast = null;
      window.floorReady(whole, change);
    }, changeBetween(blank, before), changeBetween(before, after));
    await floor.focus("#screen");
    await floor.keyboard.press(key);
    await floor.waitForFunction(() => window.benchLast !== null);
    floorMs[kind].push(await floor.evaluate(() => window.benchLast));
  }
}

console.log(`first load, brotli:                   ${kb(firstLoad)} KB   (goal at most 90 KB: WebAssembly ${kb(parts.wasm)}, glue ${kb(parts.glue)}, font ${kb(parts.font)}, the rest ${kb(parts.rest)})`);
console.log(`the whole site as served:             ${kb(compressed)} KB   (goal under 250 KB)`);
console.log(`page load to the title (median of ${loads.length}): ${median(loads).toFixed(1)} ms   (goal under 80 ms)`);
console.log(`main thread while the title waits:    ${(100 * busy / waited).toFixed(3)}% of ${waited.toFixed(1)} s   (goal under 1%)`);
console.log("key event to cells written (ms):      median   p95   floor median   floor p95   p95 ratio   (goal p95 under 4 ms, ratio under 3)");
const kinds = { refused: "a refused key", pauseEnds: "the key that ends a pause", move: "a move's Enter" };
for (const [kind, title] of Object.entries(kinds)) {
  const ms = samples[kind].map((entry) => entry.ms);
  if (ms.length === 0) {
    console.log(`  ${title.padEnd(36)}no samples`);
    continue;
  }
  const cells = [median(ms), p95(ms), median(floorMs[kind]), p95(floorMs[kind])].map((value) => value.toFixed(2).padStart(6));
  console.log(`  ${`${title} (${ms.length})`.padEnd(36)}${cells[0]} ${cells[1]}   ${cells[2]}         ${cells[3]}      ${(p95(ms) / p95(floorMs[kind])).toFixed(2)}`);
}
await browser.close();
await server.stop();
fs.rmSync(profile, { recursive: true, force: true });
