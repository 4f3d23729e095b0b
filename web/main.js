// The page around the game: starts it (a new game, a seed's, the kept game, a
// recording); what the game calls on the page is in protocol.js.
import { listen } from "./keyboard.js";
import { hooks, loadGame, runGame } from "./protocol.js";
import { replayResult, startReplay, startWatching } from "./replay.js";
import { claim, keptGames, listSaves } from "./saves.js";
import { keepRecordings, listBest } from "./scores.js";
import { fit, fitted, screenElement, screenText } from "./screen.js";
import { say, showSeed } from "./status.js";
import { storage } from "./storage.js";

const byId = (id) => document.getElementById(id);
const query = new URLSearchParams(location.search);

// ---- The link to play the game of this seed again.

byId("copy-link").addEventListener("click", async () => {
  const link = `${location.origin}${location.pathname}?seed=${byId("copy-link").dataset.seed}`;
  try {
    await navigator.clipboard.writeText(link);
    say(`Link copied: ${link}`);
  } catch (error) {
    say(`The link (it could not be copied): ${link}`);
  }
});

// A seed the game takes: a whole number 0 to 4294967295.
const isSeed = (seed) => /^\d{1,10}$/.test(seed) && Number(seed) <= 4294967295;
const seedRule = "a seed is a whole number from 0 to 4294967295, such as 1234";

byId("seeded").addEventListener("submit", (event) => {
  event.preventDefault();
  const seed = byId("seed-choice").value.trim();
  if (!isSeed(seed)) {
    say(`That is not a seed: ${seedRule}.`);
    return;
  }
  location.search = `?seed=${seed}`;
});

// The whole screen, said by a screen reader (the live region takes it).
byId("read-all").addEventListener("click", () => {
  byId("summary").textContent = screenText().split("\n").map((line) => line.trim()).filter(Boolean).join(". ");
});

// For the tests: the storage, the fit, what a replay showed, the retention of recordings.
window.grulkTest = { storage, fit, replay: replayResult, keepRecordings };
// For the tests too: the screen's drawing, from the page's own module.
export { showScreen } from "./screen.js";

async function startGame(args) {
  if (typeof WebAssembly !== "object") {
    say("This browser cannot run WebAssembly, which Grulk needs.");
    return;
  }
  document.body.dataset.start = "game";
  try {
    await loadGame();
  } catch (error) {
    say("The game could not be loaded into this page (reloading the page may help).");
    byId("again").hidden = false;
    return;
  }
  if (args[0] !== "--replay" && args[0] !== "--watch") listen();
  screenElement.focus();
  runGame(args);
}

// A new game in this tab, in a slot of its own (or in the kept game's it replaces).
async function newGame(args, replacing) {
  if (replacing === undefined || !(await claim(replacing))) await claim();
  startGame(args);
}

// A recording from an address: fetched, or its failure said.
async function replayFrom(address) {
  try {
    const response = await fetch(address);
    if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText}`.trim());
    startReplay(await response.text());
  } catch (error) {
    say(`The recording ${address} could not be fetched: ${error.message}`);
    document.body.dataset.replayed = "failed";
    return;
  }
  startGame(["--replay", "recording"]);
}

async function watch(name) {
  const recording = await storage.get("recordings", name).catch(() => undefined);
  if (recording === undefined) {
    say(`There is no recording ${name} in this browser.`);
    byId("again").hidden = false;
    byId("again").focus();
    return;
  }
  startWatching(recording);
  say(`Watching ${name}`);
  startGame(["--watch", "--replay", name]);
}

// The kept games of closed tabs are offered first, the last kept first; a
// seed, a recording or a new game comes after, if the player wants it: a new
// game takes the place of the game offered first, a recording leaves it.
function offer(games, run, declineText) {
  const element = byId("offer");
  element.hidden = false;
  byId("decline").textContent = declineText;
  document.body.dataset.start = "offer";
  const continueGame = async (game) => {
    element.hidden = true;
    if (!(await claim(game.key))) {
      say("That game is open in another tab.");
      return newGame([]);
    }
    showSeed(null);  // a replayed game's seed is told by the game
    // The kept recording replayed, so that a seeded game stays the game of its
    // seed; the game goes on from the saved text only when it cannot be replayed.
    startReplay(game.recording ?? "");
    startGame(["--continue"]);
  };
  byId("continue").addEventListener("click", () => continueGame(games[0]));
  // The games of other closed tabs, each with its own button.
  for (const game of games.slice(1)) {
    const button = document.createElement("button");
    button.textContent = `Continue the game of seed ${game.seed ?? "none"}`;
    button.addEventListener("click", () => continueGame(game));
    byId("decline").before(button, " ");
  }
  byId("continue").focus();
  byId("decline").addEventListener("click", async () => {
    element.hidden = true;
    await run(games[0].key);
  });
}

// The shared board, when the server of this page keeps one: its code loads only then.
const board = fetch("api/daily").then((response) => response.json())
  .then((daily) => import("./board.js").then((module) => module.attach(daily, { say, storage, startWatching, startGame, hooks })))
  .catch(() => { byId("board-none").hidden = false; return null; });

async function start() {
  listSaves().catch(() => {});
  listBest().catch(() => {});
  navigator.storage?.persist?.().catch(() => {});
  if (document.fullscreenEnabled) byId("fullscreen").hidden = false;
  await fitted;  // the controls above are in place for the first drawing; the game waits
  if (query.has("watch")) return watch(query.get("watch"));
  if (query.has("board-game")) return (await board)?.watch(query.get("board-game")) ?? say("There is no shared board here.");
  let seed = query.get("seed");
  let run;
  let declineText = "Start a new game";
  // The address is checked before anything is offered: a bad seed is said, and a new game offered instead.
  if (seed !== null && !isSeed(seed)) {
    say(`The address asks for the game of seed ${seed}, but ${seedRule}.`);
    seed = null;
  }
  if (query.has("replay")) {
    run = () => replayFrom(query.get("replay"));  // a replay writes nothing: the kept games stay
    declineText = "Play the recording (the kept game stays)";
  } else {
    run = (replacing) => newGame(seed === null ? [] : ["--seed", seed], replacing);
    if (seed !== null) declineText = `Start the game of seed ${seed}`;
  }
  const games = await keptGames().catch(() => []);
  if (games.length === 0) return run();
  return offer(games, run, declineText);
}

byId("again").addEventListener("click", () => { location.href = location.pathname; });
byId("fullscreen").addEventListener("click", () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch((error) => say(`Fullscreen: ${error.message}`));
});
document.addEventListener("fullscreenchange", () => {
  byId("fullscreen").textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
});

// Installable and offline: the service worker keeps the site, a version at a
// time. This page goes on with its own version's code; a new one starts with
// the next game, and the player is told.
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  const controlled = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (controlled) say("A new version of Grulk starts with the next game.");
  });
  // Once the page has its files, so that the worker's install takes them from the browser's cache.
  Promise.allSettled([loadGame(), document.fonts.ready])
    .then(() => navigator.serviceWorker.register("sw.js")).catch(() => {});
}

start();
