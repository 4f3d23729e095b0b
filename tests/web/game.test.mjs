// What the page says and keeps outside the screen: the status line, the seed
// and its link, the kept game before a seed's game, the best games with their
// recordings (watched in the page, played by the terminal build), and the
// summary for screen readers.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { build, launch, open, panel, screenText, serve, showing, site, text, toFirstTurn, typeLine } from "./harness.mjs";

let server;
let chromium;
let downloads;

before(async () => {
  server = await serve(site);
  chromium = await launch();
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-downloads-"));
  await chromium.browser.defaultBrowserContext().overridePermissions(server.origin,
    ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
});

after(async () => {
  await chromium?.close();
  await server?.stop();
  fs.rmSync(downloads, { recursive: true, force: true });
});

const url = (query = "") => `${server.origin}/${query}`;
const status = (page) => text(page, "#status");

async function waitStatus(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("status").textContent),
    { timeout: 10000 }, pattern.source);
}

// Clicks the button and returns the bytes of the file it downloads.
async function downloaded(page, selector) {
  const folder = fs.mkdtempSync(path.join(downloads, "d-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page.click(selector);
  for (let i = 0; i < 100; i++) {
    const files = fs.readdirSync(folder).filter((name) => !name.endsWith(".crdownload"));
    if (files.length === 1) return { name: files[0], bytes: fs.readFileSync(path.join(folder, files[0])) };
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${selector} downloaded nothing`);
}

async function quit(page, printout) {
  await page.keyboard.press("q");
  await showing(page, "Do you want a printout?");
  if (printout) {
    await page.keyboard.press("y");
    await showing(page, "Press any key when printer is ready.");
    await page.keyboard.press("Space");
    await showing(page, "Enter Name -->");
    await typeLine(page, printout);
  } else {
    await page.keyboard.press("n");
  }
  await page.waitForFunction(() => document.body.dataset.ended === "0");
}

test("the status line says what was saved and loaded, and each failure in words", async () => {
  const page = await open(chromium.browser, url("?seed=301"));
  await toFirstTurn(page);
  assert.equal(await text(page, "#seed"), "Seed 301");
  await page.keyboard.press("v");
  await showing(page, "Enter filename to save to");
  await typeLine(page, "said.grk");
  await waitStatus(page, /^Saved as said\.grk$/);
  await showing(page, "Enter your Command.");
  await page.keyboard.press("l");
  await showing(page, "Enter filename to load");
  await typeLine(page, "said.grk");
  await showing(page, "Enter your Command.");
  await waitStatus(page, /^Loaded said\.grk$/);
  assert.equal(await text(page, "#seed"), "Seed: none (loaded game)");
  assert.equal(await page.$eval("#copy-link", (e) => e.hidden), true);
  await page.keyboard.press("l");
  await showing(page, "Enter filename to load");
  await typeLine(page, "nothing.grk");
  await waitStatus(page, /^nothing\.grk could not be loaded: File not found\.$/);
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");
  await page.evaluate(() => {
    grulkTest.storage.put = async () => { throw new DOMException("the quota is used up", "QuotaExceededError"); };
  });
  await page.keyboard.press("v");
  await showing(page, "Enter filename to save to");
  await typeLine(page, "full.grk");
  await waitStatus(page, /^full\.grk could not be saved: Disk full\.$/);
  await page.close();

  // A recording that cannot be fetched: the error in the status line, no game.
  const missing = await open(chromium.browser, url("?replay=replays/none.rec"));
  await missing.waitForFunction(() => document.body.dataset.replayed === "failed");
  assert.match(await status(missing), /^The recording replays\/none\.rec could not be fetched: the server answered 404/);
  assert.equal(await screenText(missing), "");
  await missing.close();
  const unreachable = await open(chromium.browser, url("?replay=http://127.0.0.1:9/none.rec"));
  await unreachable.waitForFunction(() => document.body.dataset.replayed === "failed");
  assert.match(await status(unreachable), /could not be fetched: Failed to fetch/);
  await unreachable.close();
});

test("the seed is shown with a link that plays the same game; a new game of a chosen seed", async () => {
  const page = await open(chromium.browser, url());
  await toFirstTurn(page);
  const seed = (await text(page, "#seed")).match(/^Seed (\d+)$/)?.[1];
  assert.ok(seed, await text(page, "#seed"));
  await page.click("#copy-link");
  await waitStatus(page, /^Link copied: /);
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, url(`?seed=${seed}`));
  const again = await open(chromium.browser, link);
  await toFirstTurn(again);
  assert.equal(await panel(again), await panel(page));
  await again.close();

  await page.focus("#seed-choice");
  await page.keyboard.type("4321");
  await Promise.all([page.waitForNavigation(), page.click("#seeded button")]);
  assert.equal(new URL(page.url()).search, "?seed=4321");
  await page.close();
});

test("?seed= while a game is kept: the offer first, and the kept game stays until it is declined", async () => {
  const first = await open(chromium.browser, url("?seed=401"));
  await toFirstTurn(first);
  await first.keyboard.press("z");
  await showing(first, "Not Valid Input.");
  await first.keyboard.press("Space");
  await showing(first, "Enter your Command.");
  const kept = await panel(first);
  await first.close();

  const page = await open(chromium.browser, url("?seed=402"), { pass: false });
  await page.waitForFunction(() => document.body.dataset.start === "offer");
  assert.equal(await text(page, "#decline"), "Start the game of seed 402");
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await screenText(page), "");  // no game runs behind the offer
  assert.notEqual(await page.evaluate(() => grulkTest.storage.get("kept", "in-play")), undefined);
  await page.click("#continue");
  await showing(page, "Enter your Command.");
  assert.equal(await panel(page), kept);
  assert.equal(await text(page, "#seed"), "Seed 401");
  await page.close();

  // A recording writes nothing: played after the offer, the kept game stays.
  const recording = fs.readFileSync(path.join(process.env.GRULK_REPLAYS, "death.rec"), "latin1");
  const replay = await open(chromium.browser,
    url(`?replay=${encodeURIComponent(`data:text/plain,${encodeURIComponent(recording)}`)}`), { pass: false });
  await replay.waitForFunction(() => document.body.dataset.start === "offer");
  assert.equal(await text(replay, "#decline"), "Play the recording (the kept game stays)");
  await replay.click("#decline");
  await replay.waitForFunction(() => document.body.dataset.replayed === "yes", { timeout: 20000 });
  assert.notEqual(await replay.evaluate(() => grulkTest.storage.get("kept", "in-play")), undefined);
  await replay.close();

  const declined = await open(chromium.browser, url("?seed=402"), { pass: false });
  await declined.waitForFunction(() => document.body.dataset.start === "offer");
  await declined.click("#decline");
  await toFirstTurn(declined);
  assert.equal(await text(declined, "#seed"), "Seed 402");
  await declined.close();
});

// The terminal build's screens for a recording, as --replay --screens writes them.
function terminalScreens(file) {
  return execFileSync(path.join(build, "grulk"), ["--replay", file, "--screens"], { encoding: "utf8" });
}

test("a game that ended is in the best games: its score line, its recording watched in the page and played by the terminal", async () => {
  const page = await open(chromium.browser, url("?seed=501"));
  await showing(page, "Grulk");
  await new Promise((resolve) => setTimeout(resolve, 1500));  // a pause in the recording, to stop the watch in
  await page.keyboard.press("Space");
  await showing(page, "Instructions?");
  await page.keyboard.press("n");
  await showing(page, "Enter your Command.");
  await page.keyboard.press("z");
  await showing(page, "Not Valid Input.");
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");
  await quit(page, "Tester");
  assert.equal(await page.evaluate(() => document.body.dataset.ending), "quit");
  await page.waitForSelector("#best button");

  // The printout, a record a line.
  const lines = await page.evaluate(() => grulkTest.storage.values("printout"));
  assert.equal(lines[0], "Game results for Tester");
  assert.ok(lines.length > 5, lines.join("\n"));

  // The score list in the score file's format.
  const list = (await downloaded(page, "#download-scores")).bytes.toString("utf8").split("\n");
  assert.equal(list[0], "grulk-scores 1");
  const fields = list[1].split("\t");
  assert.equal(fields.length, 11, list[1]);
  assert.match(fields[0], /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
  assert.deepEqual(fields.slice(1, 3), ["quit", "1"]);
  assert.equal(fields[9], "501");
  assert.match(fields[10], /^grulk-\d{8}-\d{6}\.rec$/);

  // The recording, downloaded, plays in the terminal to the same end.
  const recording = await downloaded(page, `#best button[aria-label^="Download the recording"]`);
  assert.equal(recording.name, fields[10]);
  const file = path.join(downloads, recording.name);
  fs.writeFileSync(file, recording.bytes);
  const screens = terminalScreens(file);
  assert.match(screens, /Do you want a printout\?/);

  // Watched in the page: paused, a step to the next screen, then to the end at 16x.
  await Promise.all([page.waitForNavigation(), page.click(`#best button[aria-label^="Watch"]`)]);
  await page.waitForSelector("#watch:not([hidden])");
  await showing(page, "Grulk");
  await page.click("#watch-pause");
  const paused = await screenText(page);
  await new Promise((resolve) => setTimeout(resolve, 1800));
  assert.equal(await screenText(page), paused, "the watch went on while paused");
  assert.equal(await text(page, "#watch-pause"), "Resume");
  await page.click("#watch-step");
  await page.waitForFunction((before) => document.getElementById("screen").textContent !== before, {}, paused);
  const stepped = await screenText(page);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await screenText(page), stepped, "the step did not stop at the next screen");
  assert.equal(await text(page, "#watch-pause"), "Resume");
  await page.click(`#watch button[data-speed="16"]`);
  assert.equal(await page.$eval(`#watch button[data-speed="16"]`, (e) => e.getAttribute("aria-pressed")), "true");
  await page.click("#watch-pause");
  await page.waitForFunction(() => document.body.dataset.replayed, { timeout: 20000 });
  assert.equal(await page.evaluate(() => grulkTest.replay.message), "");
  assert.equal(await page.evaluate(() => grulkTest.replay.screens), screens);
  await page.close();
});

test("a continued game's recording is the whole game of its seed, and the terminal plays it", async () => {
  const first = await open(chromium.browser, url("?seed=601"));
  await toFirstTurn(first);
  await first.close();
  const page = await open(chromium.browser, url(), { pass: false });
  await page.waitForSelector("#offer:not([hidden])");
  await page.click("#continue");
  await showing(page, "Enter your Command.");
  const scores = () => page.evaluate(() => grulkTest.storage.values("scores"));
  const before = (await scores()).length;
  await quit(page, "");
  let records = await scores();
  while (records.length === before || records[records.length - 1].recording === "-") {
    await new Promise((resolve) => setTimeout(resolve, 100));
    records = await scores();
  }
  const name = records[records.length - 1].recording;
  const recording = await page.evaluate((file) => grulkTest.storage.get("recordings", file), name);
  assert.deepEqual(recording.split("\n").slice(2, 4), ["seed 601", "load -"]);
  const file = path.join(downloads, name);
  fs.writeFileSync(file, recording);
  assert.match(terminalScreens(file), /Do you want a printout\?/);
  const line = records[records.length - 1].line.split("\t");
  assert.equal(line[9], "601");
  await page.close();
});

test("a death keeps its score and its recording, though the game ends at once", async () => {
  const page = await open(chromium.browser, url("?seed=7"));
  await toFirstTurn(page);
  const before = (await page.evaluate(() => grulkTest.storage.values("scores"))).length;
  // Refused moves cost Strength and Speed until the player dies.
  for (let i = 0; i < 200 && !(await screenText(page)).includes("You are dead"); i++) {
    await page.keyboard.press("m");
    await showing(page, "Enter room to move to.");
    await typeLine(page, "1");
    await page.waitForFunction(() => /You can't move|You are dead/.test(document.getElementById("screen").textContent));
    if ((await screenText(page)).includes("You are dead")) break;
    await page.keyboard.press("Space");
    await page.waitForFunction(() => !document.getElementById("screen").textContent.includes("You can't move"));
  }
  await page.waitForFunction(() => document.body.dataset.ended === "0");
  assert.equal(await page.evaluate(() => document.body.dataset.ending), "death");
  let records = await page.evaluate(() => grulkTest.storage.values("scores"));
  for (let i = 0; i < 50 && (records.length === before || records[records.length - 1].recording === "-"); i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    records = await page.evaluate(() => grulkTest.storage.values("scores"));
  }
  const last = records[records.length - 1];
  assert.equal(last.line.split("\t")[1], "death");
  const recording = await page.evaluate((name) => grulkTest.storage.get("recordings", name), last.recording);
  const file = path.join(downloads, last.recording);
  fs.writeFileSync(file, recording);
  assert.match(terminalScreens(file), /You are dead/);
  await page.close();
});

test("the recordings of the best 100 and of the last 100 games are kept, no others", async () => {
  const page = await open(chromium.browser, url("?seed=701"));
  await showing(page, "Grulk");
  const kept = await page.evaluate(async () => {
    const { storage, keepRecordings } = grulkTest;
    for (const name of await storage.keys("scores")) await storage.remove("scores", name);
    for (const name of await storage.keys("recordings")) await storage.remove("recordings", name);
    // 300 games, in the order they ended: the scores rise and fall so that the best are in the middle.
    for (let i = 0; i < 300; i++) {
      const score = i < 150 ? i : 300 - i;
      const name = `game-${i}.rec`;
      await storage.add("scores", { line: `2026-01-01T00:00:00+00:00\tout\t20\t${score}\t0\t0\t0\t0\t0\t-`, recording: name });
      await storage.put("recordings", name, "recording");
    }
    await keepRecordings();
    return (await storage.keys("recordings")).map((name) => Number(name.match(/\d+/)[0])).sort((a, b) => a - b);
  });
  // The last 100: games 200-299; the best 100: scores 150 down to 101, games 101-199 (score 101-150 and 150-101).
  const expected = [];
  for (let i = 0; i < 300; i++) {
    const score = i < 150 ? i : 300 - i;
    if (i >= 200 || score >= 101 || (score === 100 && i === 100)) expected.push(i);
  }
  assert.deepEqual(kept, expected);
  await page.close();
});

test("screen readers: a summary of each command turn in a live region, what changed first", async () => {
  const page = await open(chromium.browser, url("?seed=801"));
  await toFirstTurn(page);
  const first = await text(page, "#summary");
  for (const part of ["Level 1.", "Room 1.", "Strength 100.", "Speed 100.", "Experience 0.", "Gold 0."])
    assert.ok(first.includes(part), `${part} not in: ${first}`);
  assert.equal(await page.$eval("#summary", (e) => e.getAttribute("aria-live")), "polite");
  const tree = JSON.stringify(await page.accessibility.snapshot({ interestingOnly: false }));
  assert.ok(tree.includes("Strength 100."), "the summary is not in the accessibility tree");

  const room = first.match(/Adjacent rooms: (\d+)/)[1];
  await page.keyboard.press("m");
  await showing(page, "Enter room to move to.");
  assert.equal(await page.evaluate(() => document.body.dataset.line), "number");
  await typeLine(page, room);
  await page.waitForFunction(() => document.body.dataset.line === undefined);
  await page.waitForFunction((before) => document.getElementById("summary").textContent !== before, { timeout: 20000 }, first);
  const after = await text(page, "#summary");
  assert.ok(after.startsWith(`Room ${room}.`), after);
  await page.close();
});
