// The page around the game: starts it (a new game, a seed's, the kept game, a
// recording), hands it the page's side of its calls, and says outside the
// screen what the game tells it.
import { takeConstants } from "./constants.js";
import { keyboard, listen, typing } from "./keyboard.js";
import { replay, replayResult, startReplay, startWatching } from "./replay.js";
import { files, listSaves } from "./saves.js";
import { keepRecordings, listBest, scores } from "./scores.js";
import { bell, fit, screenElement, showScreen } from "./screen.js";
import { say } from "./status.js";
import { storage } from "./storage.js";

const byId = (id) => document.getElementById(id);
const coarse = window.matchMedia("(pointer: coarse)");
const query = new URLSearchParams(location.search);

// ---- The seed of the game in play, and a link to play it again.
function showSeed(seed) {
  byId("seed").textContent = seed === null ? "Seed: none (loaded game)" : `Seed ${seed}`;
  byId("copy-link").hidden = seed === null;
  byId("copy-link").dataset.seed = seed ?? "";
}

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

// ---- What the game tells.
function notify(kind, text) {
  switch (kind) {
    case "ending":
      document.body.dataset.ending = text;
      break;
    case "line-begins":
      document.body.dataset.line = text;
      // At the prompts for a name, the device's keyboard is wanted.
      if (text === "name" && coarse.matches) {
        typing.focus();
        typing.scrollIntoView({ block: "nearest" });
      }
      break;
    case "line-ends":
      delete document.body.dataset.line;
      if (document.activeElement === typing) screenElement.focus();
      break;
    case "message":
      byId("messages").textContent = text;
      break;
    case "summary":
      byId("summary").textContent = text;
      break;
    case "saved":
      say(`Saved as ${text}`);
      listSaves();
      break;
    case "loaded":
      say(`Loaded ${text}`);
      showSeed(null);
      break;
    case "seed":
      showSeed(text);
      break;
    case "score":
      scores.scored(text);
      break;
    case "recording":
      scores.recorded(text);
      break;
  }
}

// ---- The page's side of the game's calls.
const page = {
  constants: takeConstants,
  notify,
  present(text, changes) {
    replay.presented(showScreen(text, changes));
  },
  ...keyboard,
  bell,
  ...files,
  ...replay,
  ended(status, message) {
    document.body.dataset.ended = String(status);
    if (message) say(message);
    byId("again").hidden = false;
  },
  replayed(screens, message) {
    replay.replayed(screens, message);
    document.body.dataset.replayed = message ? "stopped" : "yes";
    say(message || "The recording has ended.");
    byId("again").hidden = false;
  },
};

// For the tests: the storage, the fit, what a replay showed, the retention of recordings.
window.grulkTest = { storage, fit, replay: replayResult, keepRecordings };

async function startGame(args) {
  if (typeof WebAssembly !== "object") {
    say("This browser cannot run WebAssembly, which Grulk needs.");
    return;
  }
  document.body.dataset.start = "game";
  let createGrulk;
  try {
    ({ default: createGrulk } = await import("./grulk_web.js"));
  } catch (error) {
    say("The game could not be loaded into this page.");
    return;
  }
  if (args[0] !== "--replay" && args[0] !== "--watch") listen();
  screenElement.focus();
  createGrulk({
    arguments: args,
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => say(`Grulk stopped: ${what}`),
    preRun: [],
  });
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
