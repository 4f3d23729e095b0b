// The games in play through releases, tabs and addresses, the cursor and the
// end of a game: each test in a browser profile of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, open, panel, serve, showing, site, text, toFirstTurn, typeLine } from "./harness.mjs";

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));
const versionOf = (folder) => fs.readFileSync(path.join(folder, "sw.js"), "utf8").match(/const version = "([^"]+)"/)[1];
const keptKeys = (page) => page.evaluate(() => grulkTest.storage.keys("kept"));

// A site served from a folder of its own, and a browser of its own.
async function withSite(work) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-kept-"));
  fs.cpSync(site, folder, { recursive: true });
  const server = await serve(folder);
  const chromium = await launch();
  try {
    await work({ folder, server, browser: chromium.browser, url: (query = "") => `${server.origin}/${query}` });
  } finally {
    await chromium.close();
    await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A game played to a kept turn: the first turn, a refused key, and its prompt again.
async function playSome(page) {
  await toFirstTurn(page);
  await page.keyboard.press("z");
  await showing(page, "Not Valid Input.");
  await page.keyboard.press("Space");
  await showing(page, "Enter your Command.");
  await page.waitForFunction(async () => (await grulkTest.storage.values("kept")).some((game) => game.recording));
}

// Another build of the site: its code under another version's folder, and a
// module that differs, so that a page of both would be seen.
function secondBuild(folder, version) {
  const old = versionOf(folder);
  fs.renameSync(path.join(folder, "v", old), path.join(folder, "v", version));
  const bundle = path.join(folder, "v", version, "main.js");
  fs.writeFileSync(bundle, fs.readFileSync(bundle, "utf8") + "\nwindow.grulkBuild=\"second\";\n");
  for (const name of ["index.html", "sw.js", `v/${version}/main.js`]) {
    const file = path.join(folder, name);
    fs.writeFileSync(file, fs.readFileSync(file, "utf8").replaceAll(old, version));
    for (const suffix of [".br", ".gz"]) fs.rmSync(file + suffix, { force: true });
  }
}

// The version folders whose code the page loaded.
const codeFolders = (page) => page.evaluate(() => [...new Set(performance.getEntriesByType("resource")
  .map((entry) => new URL(entry.name).pathname.match(/^\/v\/([^/]+)\//)?.[1]).filter(Boolean))]);

test("a new release continues a kept game by its recording, at 0, 1, 3 and 10 s after the load: the same screen and seed", async () => {
  await withSite(async ({ folder, server, browser, url }) => {
    const page = await open(browser, url("?seed=777"));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    await playSome(page);
    const before = await text(page, "#screen");
    const first = versionOf(folder);
    secondBuild(folder, "9.9-second");
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    const versions = [];
    for (const delay of [0, 1000, 3000, 10000]) {
      await page.goto(url());
      await page.waitForSelector("#offer:not([hidden])");
      await sleep(delay);
      await page.click("#continue");
      await showing(page, "Enter your Command.");
      await page.waitForFunction(() => document.getElementById("seed").textContent === "Seed 777");
      assert.equal(await text(page, "#screen"), before, `${delay} ms`);
      assert.doesNotMatch(await text(page, "#status"), /stopped|could not/, `${delay} ms`);
      const folders = await codeFolders(page);
      assert.equal(folders.length, 1, `${delay} ms: code of ${folders}`);
      versions.push(await text(page, "#version"));
    }
    assert.deepEqual(errors, []);
    assert.equal(versions[versions.length - 1], "Grulk 9.9-second");
    assert.ok(versions.includes(`Grulk ${first}`) || versions.every((v) => v === "Grulk 9.9-second"));
    await page.close();
    void server;
  });
});

test("a recording this version cannot replay: the game goes on from its saved text, and the page says so", async () => {
  await withSite(async ({ browser, url }) => {
    const page = await open(browser, url("?seed=778"));
    await playSome(page);
    const before = await panel(page);
    await page.close();
    const again = await open(browser, url(), { pass: false });
    await again.waitForSelector("#offer:not([hidden])");
    // Of another version, with an event the game never asks for.
    await again.evaluate(async () => {
      const [key] = await grulkTest.storage.keys("kept");
      const game = await grulkTest.storage.get("kept", key);
      const lines = game.recording.split("\n");
      lines.splice(5, 0, "0.5 print ok");
      await grulkTest.storage.put("kept", key, { ...game, version: "0.1-old", recording: lines.join("\n") });
    });
    await again.reload();
    await again.waitForSelector("#offer:not([hidden])");
    await again.click("#continue");
    await showing(again, "Grulk");
    await again.keyboard.press("Space");
    await showing(again, "Instructions?");
    await again.keyboard.press("n");
    await showing(again, "Enter your Command.");
    assert.equal(await panel(again), before);
    assert.match(await text(again, "#status"), /could not replay/);
    await again.close();
  });
});

test("two tabs keep two games: each is offered again after they close, in either order", async () => {
  await withSite(async ({ browser, url }) => {
    const first = await open(browser, url("?seed=11"));
    await playSome(first);
    const second = await open(browser, url("?seed=12"));  // the first tab's game is open: not offered
    assert.equal(await second.evaluate(() => document.body.dataset.start), "game");
    await playSome(second);
    assert.deepEqual((await keptKeys(second)).sort(), ["in-play", "in-play-2"]);
    await second.close();
    await first.close();
    const seeds = [];
    for (const offered of [2, 1]) {
      const page = await open(browser, url(), { pass: false });
      await page.waitForSelector("#offer:not([hidden])");
      assert.equal(await page.$$eval("#offer button", (buttons) => buttons.length), offered + 1);
      await page.click("#continue");
      await showing(page, "Grulk");
      seeds.push(page);
    }
    assert.equal((await keptKeys(seeds[0])).length, 2);
    for (const page of seeds) await page.close();
    const last = await open(browser, url(), { pass: false });
    await last.waitForSelector("#offer:not([hidden])");
    assert.equal(await last.$$eval("#offer button", (buttons) => buttons.length), 3);
    await last.close();
  });
});

test("an address's bad seed or recording is refused in the page's words, the kept game untouched", async () => {
  await withSite(async ({ browser, url }) => {
    const page = await open(browser, url("?seed=13"));
    await playSome(page);
    const kept = await page.evaluate(() => grulkTest.storage.get("kept", "in-play"));
    await page.close();
    for (const seed of ["abc", "4294967296", "-1"]) {
      const bad = await open(browser, url(`?seed=${seed}`), { pass: false });
      await bad.waitForFunction(() => document.body.dataset.start === "offer");
      const said = await text(bad, "#status");
      assert.match(said, new RegExp(`seed ${seed}.*whole number`), seed);
      assert.doesNotMatch(said, /--seed/);
      assert.equal(await text(bad, "#decline"), "Start a new game");
      assert.deepEqual(await bad.evaluate(() => grulkTest.storage.get("kept", "in-play")), kept, seed);
      await bad.close();
    }
    const watch = await open(browser, url("?watch=bad"), { pass: false });
    await watch.waitForFunction(() => document.getElementById("status").textContent.includes("no recording bad"));
    assert.equal(await watch.evaluate(() => document.activeElement.id), "again");
    await watch.close();
  });
});

// The cursor's cell, and the screen's row up to it.
const cursor = (page) => page.evaluate(() => {
  const mark = document.getElementById("cursor");
  const screen = document.getElementById("screen").getBoundingClientRect();
  const box = mark.getBoundingClientRect();
  const row = Number(mark.dataset.row);
  const column = Number(mark.dataset.column);
  const line = [...document.getElementById("screen").textContent.split("\n")[row - 1]];
  return { hidden: mark.hidden, row, column, before: line.slice(0, column - 1).join(""),
    placed: Math.abs(box.left - (screen.left + ((column - 1) * screen.width) / 80)) < 1 &&
      Math.abs(box.top - (screen.top + ((row - 1) * screen.height) / 25)) < 1 };
});

test("the cursor shows where the game leaves it while it waits: the move's ? , a file name, the printout's name and question", async () => {
  await withSite(async ({ browser, url }) => {
    const page = await open(browser, url("?seed=14"));
    await toFirstTurn(page);
    const at = async (wanted, ending) => {
      await showing(page, wanted);
      await page.waitForFunction(() => !document.getElementById("cursor").hidden);
      const shown = await cursor(page);
      assert.ok(shown.placed, `${wanted}: the mark is not on its cell`);
      assert.ok(shown.before.endsWith(ending), `${wanted}: "${shown.before}"`);
    };
    await page.keyboard.press("m");
    await at("Enter room to move to.", "? ");
    await page.keyboard.type("12");
    await at("Enter room to move to.", "? 12");
    await typeLine(page, "");  // the move to room 12 made or refused: the command prompt again
    await showing(page, "Enter your Command.");
    await page.keyboard.press("v");
    await at("Enter filename to save to", "? ");
    await page.keyboard.type("ab");
    await at("Enter filename to save to", "? ab");
    await typeLine(page, "");
    await showing(page, "Enter your Command.");
    await page.keyboard.press("q");
    await at("Do you want a printout?", "Do you want a printout?");
    await page.keyboard.press("y");
    await showing(page, "Press any key when printer is ready.");
    await page.keyboard.press("Space");
    await at("Enter Name -->", "? ");
    await page.close();
  });
});

test("after an ending: the score and place said, no stale status, New game focused", async () => {
  await withSite(async ({ browser, url }) => {
    const page = await open(browser, url("?seed=15"));
    await toFirstTurn(page);
    await page.keyboard.press("l");
    await typeLine(page, "nothere");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("could not be loaded"));
    await page.keyboard.press("Space");
    await showing(page, "Enter your Command.");
    await page.keyboard.press("q");
    await showing(page, "Do you want a printout?");
    await page.keyboard.press("n");
    await page.waitForFunction(() => document.body.dataset.ended === "0");
    const said = await text(page, "#status");
    assert.match(said, /^The game has ended \(quit\): it scored [\d.]+, place 1 of 1 kept games\.$/);
    assert.equal(await page.evaluate(() => document.activeElement.id), "again");
    assert.equal(await page.evaluate(() => document.getElementById("cursor").hidden), true);
    await Promise.all([page.waitForNavigation(), page.keyboard.press("Enter")]);
    await showing(page, "Grulk");
    await page.close();
  });
});
