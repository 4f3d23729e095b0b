// The browser page in Debian's chromium: the same game to the character as
// the terminal build, its saved games, a closed tab's game, and waits that
// never spin. Run by ctest with GRULK_SITE, GRULK_BUILD and GRULK_REPLAYS set.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const site = process.env.GRULK_SITE;
const build = process.env.GRULK_BUILD;
const replays = process.env.GRULK_REPLAYS;
let server;
let origin;
let browser;
let profile;

function serve(root) {
  const types = { ".wasm": "application/wasm", ".js": "text/javascript", ".css": "text/css", ".html": "text/html",
    ".woff2": "font/woff2", ".rec": "text/plain" };
  return http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    const name = url.pathname === "/" ? "index.html" : decodeURIComponent(url.pathname.slice(1));
    const file = name.startsWith("replays/") ? path.join(replays, path.basename(name))
      : path.join(root, path.normalize(name).replace(/^(\.\.[/\\])+/, ""));
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
      response.end(data);
    });
  });
}

before(async () => {
  server = serve(site).listen(0, "127.0.0.1");
  await new Promise((resolve) => server.once("listening", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-chromium-"));
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // chromium refuses root without it
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(profile, { recursive: true, force: true });
});

const screenText = (page) => page.$eval("#screen", (element) => element.textContent);

async function showing(page, text, timeout = 10000) {
  await page.waitForFunction((wanted) => document.getElementById("screen").textContent.includes(wanted),
    { timeout }, text);
}

// A page at that address. A kept game is offered before a seed's game or a
// recording: the page of a seed or a recording takes the offer's second choice.
async function open(query = "", context = browser) {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page:", error.message));
  await page.goto(`${origin}/${query}`);
  if (query) await passOffer(page);
  return page;
}

async function passOffer(page) {
  await page.waitForFunction(() => document.body.dataset.start);
  if (await page.evaluate(() => document.body.dataset.start === "offer")) await page.click("#decline");
}

async function toFirstTurn(page) {
  await showing(page, "Grulk");
  await page.keyboard.press("Space");
  await showing(page, "Instructions?");
  await page.keyboard.press("n");
  await showing(page, "Enter your Command.");
}

const panel = async (page) => (await screenText(page)).split("\n").slice(0, 10).join("\n");

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

const unescape = (field) =>
  Buffer.from(field.slice(1).replace(/%([0-9A-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))), "latin1");

// The files a recorded game wrote, by name, as its recording holds them.
function writtenIn(recording) {
  const files = {};
  for (const line of fs.readFileSync(recording, "latin1").split("\n")) {
    const words = line.split(" ");
    if (words[1] === "write" && words[3] === "ok") files[unescape(words[2]).toString("latin1")] = unescape(words[4]);
  }
  return files;
}

// The terminal build's screens for a recording, as --replay --screens writes them.
function terminalScreens(recording) {
  return execFileSync(path.join(build, "grulk"), ["--replay", recording, "--screens"], { encoding: "utf8" });
}

test("replays of the catalogue show the terminal build's screens", async () => {
  for (const name of fs.readdirSync(replays).filter((file) => file.endsWith(".rec"))) {
    const page = await open(`?replay=replays/${name}`);
    await page.waitForFunction(() => document.body.dataset.replayed, { timeout: 60000 });
    const screens = await page.evaluate(() => grulkTest.replay.screens);
    const message = await page.evaluate(() => grulkTest.replay.message);
    assert.ok(message === "" || message.includes("cut short"), `${name}: ${message}`);
    assert.equal(screens, terminalScreens(path.join(replays, name)), name);
    assert.equal(screens, fs.readFileSync(path.join(replays, name.replace(/\.rec$/, ".screens")), "utf8"), name);
    // What the game saved in the page is what the terminal build wrote for the same recording.
    const saved = await page.evaluate(() => Object.fromEntries(
      Object.entries(grulkTest.replay.saves).map(([file, bytes]) => [file, Array.from(bytes)])));
    for (const [file, bytes] of Object.entries(writtenIn(path.join(replays, name))))
      assert.deepEqual(Buffer.from(saved[file] ?? []), bytes, `${name}: ${file}`);
    await page.close();
  }
});

test("?seed=N gives the game of grulk --seed N", async () => {
  const keys = path.join(profile, "first-turn.keys");
  fs.writeFileSync(keys, " n");
  const recording = path.join(profile, "seed.rec");
  execFileSync(path.join(build, "tests", "make_recording"), ["1234", keys, recording]);
  const screens = terminalScreens(recording).split("\f\n").filter(Boolean);
  const page = await open("?seed=1234");
  await toFirstTurn(page);
  assert.equal((await screenText(page)) + "\n", screens[screens.length - 1]);
  await page.close();
});

test("the screen is text: 25 rows of 80, colours in spans, the messages for a screen reader", async () => {
  const page = await open("?seed=5");
  await toFirstTurn(page);
  const rows = (await screenText(page)).split("\n");
  assert.equal(rows.length, 25);
  for (const row of rows) assert.equal([...row].length, 80);
  assert.equal(await page.$eval("#screen", (e) => getComputedStyle(e).whiteSpace), "pre");
  assert.equal(await page.$eval("#screen .f14.b1", (e) => getComputedStyle(e).color), "rgb(255, 255, 85)");
  assert.match(await page.$eval("#messages", (e) => e.textContent), /Enter your Command\./);
  await page.close();
});

test("the screen takes what changed: drawn whole first, then only the rows changed, as a whole drawing would", async () => {
  const page = await browser.newPage();
  await page.goto(`${origin}/?watch=none`);  // a page whose game never starts, with no offer before it
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("no recording none"));
  const steps = await page.evaluate(async () => {
    const { showScreen } = await import(document.querySelector("script[type=module]").src);
    const screen = document.getElementById("screen");
    const whole = [];
    for (let row = 1; row <= 25; row++) whole.push(row, 1, 80, ...new Array(80).fill(14 + 32));
    const updates = [
      [" ".repeat(2000), whole],                   // everything, yellow on blue
      ["ab", [3, 79, 2, 12 + 32, 12 + 32]],        // two cells at a row's end, in red
      ["c", [4, 1, 1, 14 + 32]],                   // a character only
      ["", []],                                    // nothing changed
      ["b", [3, 80, 1, 14 + 16 + 32]],             // the colours only: blinking
    ];
    const firstRow = () => screen.querySelector("span");
    const results = [];
    for (const [text, changes] of updates) {
      const rowOne = firstRow();
      const shown = showScreen(text, new Uint8Array(changes));
      results.push({ shown, html: screen.innerHTML, rowOneKept: rowOne === firstRow() });
    }
    return results;
  });
  const span = (look, text) => `<span class="${look}">${text}</span>`;
  const blank = span("f14 b1", " ".repeat(80));
  const rowsOf = (changed) => Array.from({ length: 25 }, (_, row) => changed[row + 1] ?? blank).join("\n");
  const textOf = (changed) => Array.from({ length: 25 }, (_, row) => changed[row + 1] ?? " ".repeat(80)).join("\n");
  const expected = [
    { html: rowsOf({}), text: textOf({}) },
    { html: rowsOf({ 3: span("f14 b1", " ".repeat(78)) + span("f12 b1", "ab") }),
      text: textOf({ 3: " ".repeat(78) + "ab" }), rowOneKept: true },
    { html: rowsOf({ 3: span("f14 b1", " ".repeat(78)) + span("f12 b1", "ab"), 4: span("f14 b1", "c" + " ".repeat(79)) }),
      text: textOf({ 3: " ".repeat(78) + "ab", 4: "c" + " ".repeat(79) }), rowOneKept: true },
  ];
  expected.push({ ...expected[2] });
  expected.push({
    html: rowsOf({ 3: span("f14 b1", " ".repeat(78)) + span("f12 b1", "a") + span("f14 b1 blink", "b"),
      4: span("f14 b1", "c" + " ".repeat(79)) }),
    text: expected[2].text, rowOneKept: true });
  steps.forEach((step, index) => {
    assert.equal(step.html, expected[index].html, `update ${index}: the screen drawn`);
    assert.equal(step.shown, expected[index].text, `update ${index}: the screen's text`);
    if (expected[index].rowOneKept) assert.ok(step.rowOneKept, `update ${index}: row 1, unchanged, was drawn again`);
  });
  await page.close();
});

test("a save survives a reload", async () => {
  const page = await open("?seed=42");
  await toFirstTurn(page);
  const before = await panel(page);
  await page.keyboard.press("v");
  await showing(page, "Enter filename to save to");
  await typeLine(page, "kept.grk");
  await showing(page, "Enter your Command.");
  await page.reload();
  await passOffer(page);
  await showing(page, "Grulk");
  await page.goto(`${origin}/?seed=7`);
  await passOffer(page);
  await toFirstTurn(page);
  await page.keyboard.press("l");
  await showing(page, "Enter filename to load");
  await typeLine(page, "kept.grk");
  await showing(page, "Enter your Command.");
  assert.equal(await panel(page), before);
  await page.close();
});

test("a file saved by the terminal build uploads and loads", async () => {
  const keys = path.join(profile, "save.keys");
  fs.writeFileSync(keys, " nvfrom-terminal.grk\n");
  const recording = path.join(profile, "save.rec");
  execFileSync(path.join(build, "tests", "make_recording"), ["99", keys, recording]);
  const file = path.join(profile, "from-terminal.grk");
  fs.writeFileSync(file, writtenIn(recording)["from-terminal.grk"]);
  const page = await open("?seed=3");
  await toFirstTurn(page);
  const upload = await page.$("#upload");
  await upload.uploadFile(file);
  await page.waitForFunction(() => document.getElementById("saves").textContent.includes("from-terminal.grk"));
  await page.focus("#screen");
  await page.keyboard.press("l");
  await showing(page, "Enter filename to load");
  await typeLine(page, "from-terminal.grk");
  await showing(page, "Enter your Command.");
  const other = await open("?seed=99");
  await toFirstTurn(other);
  assert.equal(await panel(page), await panel(other));
  await page.close();
  await other.close();
});

test("two pages saving keep each other's games", async () => {
  const first = await open("?seed=11");
  await toFirstTurn(first);
  const second = await open("?seed=12");
  await toFirstTurn(second);
  for (const [page, name] of [[first, "first.grk"], [second, "second.grk"], [first, "first-again.grk"]]) {
    await page.bringToFront();
    await page.keyboard.press("v");
    await showing(page, "Enter filename to save to");
    await typeLine(page, name);
    await showing(page, "Enter your Command.");
  }
  const names = await second.evaluate(async () => grulkTest.storage.keys("saves"));
  for (const name of ["first.grk", "second.grk", "first-again.grk"]) assert.ok(names.includes(name), name);
  await first.close();
  await second.close();
});

test("a closed tab's game is offered and continues", async () => {
  // A browser context of its own: no game the other tests left in play is offered.
  const context = await browser.createBrowserContext();
  const page = await open("?seed=21", context);
  await toFirstTurn(page);
  await page.keyboard.press("z");  // a refused key: the next turn keeps the game
  await showing(page, "Not Valid Input.");
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");
  const before = await panel(page);
  await page.close();
  const again = await open("", context);
  await again.waitForSelector("#offer:not([hidden])");
  await again.click("#continue");
  await showing(again, "Enter your Command.");
  assert.equal(await panel(again), before);
  // An ending discards it.
  await again.keyboard.press("q");
  await showing(again, "Do you want a printout?");
  await again.keyboard.press("n");
  await again.waitForFunction(() => document.body.dataset.ended === "0");
  assert.equal(await again.evaluate(async () => grulkTest.storage.get("kept", "in-play")), undefined);
  await context.close();
});

test("a full quota answers Disk full and the game goes on", async () => {
  const page = await open("?seed=51");
  await toFirstTurn(page);
  await page.evaluate(() => {
    grulkTest.storage.put = async () => { throw new DOMException("the quota is used up", "QuotaExceededError"); };
  });
  await page.keyboard.press("v");
  await showing(page, "Enter filename to save to");
  await typeLine(page, "full.grk");
  await showing(page, "Disk full");
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");
  await page.close();
});

test("blinking is steady reverse video when the browser asks for reduced motion", async () => {
  const page = await open("?seed=52");
  await toFirstTurn(page);
  const look = () => page.evaluate(() => {
    const span = document.createElement("span");
    span.className = "f14 b1 blink";
    span.textContent = "Yes!";
    document.getElementById("screen").append(span);
    const style = getComputedStyle(span);
    const result = { animation: style.animationName, color: style.color, background: style.backgroundColor };
    span.remove();
    return result;
  });
  assert.equal((await look()).animation, "blink");
  await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
  assert.deepEqual(await look(), { animation: "none", color: "rgb(0, 0, 170)", background: "rgb(255, 255, 85)" });
  await page.close();
});

test("on a touch screen: buttons for the keys, and a text input at the name prompts", async () => {
  const page = await browser.newPage();
  await page.emulate({ viewport: { width: 900, height: 700, hasTouch: true, isMobile: true }, userAgent: "" });
  await page.goto(`${origin}/?seed=53`);
  await passOffer(page);
  assert.equal(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), true);
  await showing(page, "Grulk");
  const press = (key) => page.tap(`#touch button[data-key="${key}"]`);
  await press("N");  // ends the title
  await showing(page, "Instructions?");
  await press("N");
  await showing(page, "Enter your Command.");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
  await press("V");
  await showing(page, "Enter filename to save to");
  assert.equal(await page.evaluate(() => document.activeElement.id), "typing");
  await page.keyboard.type("tapped.grk");
  await page.keyboard.press("Enter");
  await showing(page, "Enter your Command.");
  assert.ok((await page.evaluate(async () => grulkTest.storage.keys("saves"))).includes("tapped.grk"));
  await page.close();
});

test("a wait at the command prompt runs no timer", async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.timerCalls = 0;
    const original = window.setTimeout;
    window.setTimeout = (callback, ...rest) => original(() => { window.timerCalls++; callback(); }, ...rest);
  });
  await page.goto(`${origin}/?seed=31`);
  await passOffer(page);
  await toFirstTurn(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const before = await page.evaluate(() => window.timerCalls);
  await new Promise((resolve) => setTimeout(resolve, 5000));
  assert.equal(await page.evaluate(() => window.timerCalls), before);
  await page.close();
});

// A PNG screenshot's pixels (8-bit RGBA or RGB, not interlaced).
function pixels(png) {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const channels = png[25] === 6 ? 4 : 3;
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "IDAT") chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? out[y * stride + x - channels] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        return a <= b && a <= c ? left : b <= c ? up : upLeft;
      };
      const add = [0, left, up, (left + up) >> 1, paeth()][filter];
      out[y * stride + x] = (value + add) & 255;
    }
  }
  return { width, height, channels, at: (x, y) => out.subarray(y * stride + x * channels, y * stride + x * channels + 3) };
}

test("the frame's double line in column 1 joins from row 4 to row 22", async () => {
  const page = await open("?seed=41");
  await toFirstTurn(page);
  await page.setViewport({ width: 1000, height: 700 });
  await page.evaluate(() => grulkTest.fit());
  const box = await page.$eval("#screen", (element) => {
    const r = element.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const image = pixels(Buffer.from(await page.screenshot({ clip: box })));
  const rowHeight = image.height / 25;
  const cellWidth = image.width / 80;
  // Column 1's vertical strokes: the columns of its cell with yellow pixels.
  const yellow = (p) => p[0] > 200 && p[1] > 200 && p[2] < 150;
  const middle = Math.floor(6 * rowHeight);
  const strokes = [];
  for (let x = 0; x < Math.ceil(cellWidth); x++) if (yellow(image.at(x, middle))) strokes.push(x);
  assert.ok(strokes.length >= 2, "no double line in column 1");
  for (const x of strokes) {
    for (let y = Math.floor(3 * rowHeight); y < Math.floor(22 * rowHeight); y++)
      assert.ok(yellow(image.at(x, y)), `a gap at x ${x}, y ${y}`);
  }
  await page.close();
});
