// The page around the game: starts it (a new game, a seed's, the kept game, a
// recording); what the game calls on the page is in protocol.js.
import { listen } from "./keyboard.js";
import { loadGame, runGame } from "./protocol.js";
import { replayResult, startReplay, startWatching } from "./replay.js";
import { listSaves } from "./saves.js";
import { keepRecordings, listBest } from "./scores.js";
import { fit, screenElement } from "./screen.js";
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

byId("seeded").addEventListener("submit", (event) => {
  event.preventDefault();
  const seed = byId("seed-choice").value.trim();
  if (!/^\d+$/.test(seed)) {
    say("A seed is a whole number, such as 1234.");
    return;
  }
  location.search = `?seed=${seed}`;
});

// For the tests: the storage, the fit, what a replay showed, the retention of recordings.
window.grulkTest = { storage, fit, replay: replayResult, keepRecordings };

async function startGame(args) {
  if (typeof WebAssembly !== "object") {
    say("This browser cannot run WebAssembly, which Grulk needs.");
    return;
  }
  document.body.dataset.start = "game";
  try {
    await loadGame();
  } catch (error) {
    say("The game could not be loaded into this page.");
    return;
  }
  if (args[0] !== "--replay" && args[0] !== "--watch") listen();
  screenElement.focus();
  runGame(args);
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
    return;
  }
  startWatching(recording);
  say(`Watching ${name}`);
  startGame(["--watch", "--replay", name]);
}

// The kept game is offered first; a seed, a recording or a new game comes after, if the player wants it.
function offer(run, declineText) {
  const element = byId("offer");
  element.hidden = false;
  byId("decline").textContent = declineText;
  document.body.dataset.start = "offer";
  byId("continue").focus();
  byId("continue").addEventListener("click", () => {
    element.hidden = true;
    showSeed(null);
    startGame(["--continue"]);
  });
  byId("decline").addEventListener("click", async () => {
    element.hidden = true;
    await run(true);
  });
}

async function start() {
  listSaves().catch(() => {});
  listBest().catch(() => {});
  navigator.storage?.persist?.().catch(() => {});
  if (document.fullscreenEnabled) byId("fullscreen").hidden = false;
  if (query.has("watch")) return watch(query.get("watch"));
  const seed = query.get("seed");
  let run;
  let declineText = "Start a new game";
  if (query.has("replay")) {
    run = () => replayFrom(query.get("replay"));  // a replay writes nothing: the kept game stays
    declineText = "Play the recording (the kept game stays)";
  } else {
    run = async (discarding) => {
      if (discarding) await storage.remove("kept", "in-play");
      startGame(seed === null ? [] : ["--seed", seed]);
    };
    if (seed !== null) declineText = `Start the game of seed ${seed}`;
  }
  const kept = await storage.get("kept", "in-play").catch(() => undefined);
  if (kept === undefined) return run(false);
  return offer(run, declineText);
}

byId("again").addEventListener("click", () => { location.href = location.pathname; });
byId("fullscreen").addEventListener("click", () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch((error) => say(`Fullscreen: ${error.message}`));
});
document.addEventListener("fullscreenchange", () => {
  byId("fullscreen").textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
});

// Installable and offline: the service worker keeps the site.
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}

start();
