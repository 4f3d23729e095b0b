// The shared board from the page, served by a real grulk-server: a seeded
// game played, sent and its place shown; the same game sent from the
// terminal is the same game; a game of the all-time board watched.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { build, launch, open, screenText, showing, site, text, toFirstTurn } from "./harness.mjs";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "grulk-board-page-"));
let chromium;
let server;

// The server for these tests alone, on a free port, never outliving them.
async function startServer() {
  const args = ["--site", site, "--port", "0", "--data", path.join(work, "board")];
  if (process.getuid?.() === 0) args.push("--allow-root");
  const child = spawn(path.join(build, "grulk-server"), args, { stdio: ["ignore", "pipe", "inherit"] });
  const origin = await new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (status) => reject(new Error(`grulk-server ended with ${status}`)));
    let said = "";
    child.stdout.on("data", (data) => {
      said += data;
      const found = said.match(/listening on (\d+\.\d+\.\d+\.\d+:\d+)/);
      if (found) resolve(`http://${found[1]}`);
    });
  });
  return { child, origin };
}

before(async () => {
  fs.mkdirSync(path.join(work, "board"));
  server = await startServer();
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  server?.child.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

const terminalEnv = () => ({ ...process.env, GRULK_SERVER: server.origin, XDG_DATA_HOME: path.join(work, "data"),
  HOME: work, TERM: "xterm-256color" });
const grulk = (args, input = "") =>
  execFileSync(path.join(build, "grulk"), args, { env: terminalEnv(), input, encoding: "utf8", timeout: 20000 });

// The terminal plays the keys the page played, in tmux: a game kept in its own store.
async function playInTerminal(seed) {
  const tmux = (...args) => execFileSync("tmux", ["-L", `grulk-board-${process.pid}`, ...args],
    { env: terminalEnv(), encoding: "utf8" });
  const pane = () => tmux("capture-pane", "-p", "-t", "game");
  const waitFor = async (wanted) => {
    for (let i = 0; i < 200 && !pane().includes(wanted); i++) await new Promise((r) => setTimeout(r, 50));
    assert.ok(pane().includes(wanted), `the terminal did not show ${wanted}: ${pane()}`);
  };
  tmux("new-session", "-d", "-s", "game", "-x", "80", "-y", "25",
    `${path.join(build, "grulk")} --seed ${seed}; echo "status $?"; sleep 30`);
  try {
    await waitFor("Grulk");
    tmux("send-keys", "-t", "game", "Space");
    await waitFor("Instructions?");
    tmux("send-keys", "-t", "game", "n");
    await waitFor("Enter your Command.");
    tmux("send-keys", "-t", "game", "q");
    await waitFor("Do you want a printout?");
    tmux("send-keys", "-t", "game", "n");
    await waitFor("status 0");
  } finally {
    tmux("kill-server");
  }
}

test("a seeded game sent from the page shows its place; the same game from the terminal is the same game; an all-time game is watched", async () => {
  const daily = await (await fetch(`${server.origin}/api/daily`)).json();
  const page = await open(chromium.browser, `${server.origin}/?seed=${daily.seed}`);
  try {
    await page.waitForSelector("#board-today");
    await toFirstTurn(page);
    await page.keyboard.press("q");
    await showing(page, "Do you want a printout?");
    await page.keyboard.press("n");
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: 10000 });
    // Nothing is sent until the player asks.
    const listed = async () => (await (await fetch(`${server.origin}/api/board?day=${daily.day}`)).json()).games;
    assert.deepEqual(await listed(), []);
    await page.click("#board-send-button");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("cannot go on the board"));
    await page.type("#board-name", "Pager");
    await page.click("#board-send-button");
    await page.waitForSelector("#board-place", { timeout: 15000 });
    assert.match(await text(page, "#board-place"), new RegExp(`^The game is place 1 on the board daily ${daily.day} under Pager`));
    const games = await listed();
    assert.equal(games.length, 1);
    assert.equal(games[0].name, "Pager");
    await page.waitForFunction(() => document.getElementById("board-lists").textContent.includes("Pager"));

    // The secret is shown to take elsewhere: the terminal takes it and sends the same game.
    await page.click("#board-secret button");
    const [name, secret] = (await text(page, "#board-secret-text")).split("\t");
    assert.equal(name, "Pager");
    assert.match(secret, /^[0-9a-f]{32}$/);
    await playInTerminal(daily.seed);
    grulk(["--take-secret", "--board-name", "Pager"], `${secret}\n`);
    assert.match(grulk(["--send", "1"]), /was already place 1/);
    assert.equal((await listed()).length, 1);

    // The game moved to yesterday, as if its day were over: watched from the all-time board.
    const yesterday = new Date(Date.parse(daily.day) - 86400000).toISOString().slice(0, 10);
    execFileSync("python3", ["-c", `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE games SET day = ?, arrived = arrived - 86400", (sys.argv[2],))
db.execute("UPDATE daily_firsts SET day = ?", (sys.argv[2],))
db.commit()`, path.join(work, "board", "board.sqlite"), yesterday]);
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => document.body.dataset.start);
    if (await page.evaluate(() => document.body.dataset.start === "offer")) await page.click("#decline");
    await page.waitForSelector("#board-lists button", { timeout: 10000 });
    await Promise.all([page.waitForNavigation(), page.click("#board-lists button")]);
    await page.waitForFunction(() => !document.getElementById("watch").hidden, { timeout: 10000 });
    await page.click('#watch button[data-speed="16"]');
    await page.waitForFunction(() => document.body.dataset.replayed, { timeout: 20000 });
    // The board keeps a recording up to its ending screen (what follows may
    // name the player): the watch shows that screen, and ends there as a
    // whole game, not as one cut short.
    assert.match(await screenText(page), /Do you want a printout\?/);
    assert.match(await text(page, "#status"), /The recording has ended\./);
  } finally {
    await page.close();
  }
});

test("a plain static host: the page says there is no board", async () => {
  const { serve } = await import("./harness.mjs");
  const plain = await serve(site);
  const page = await open(chromium.browser, `${plain.origin}/?seed=5`);
  try {
    await page.waitForFunction(() => !document.getElementById("board-none").hidden, { timeout: 10000 });
    assert.equal(await page.$("#board-today"), null);
  } finally {
    await page.close();
    await plain.stop();
  }
});
