// The game's files in the browser: saved games (one record each), the games
// in play (one record a game: its recording so far and its saved-game text),
// the printout (appended a line at a time), and the panel that lists the saved
// games to download, upload or delete.
import { constants, constantsKnown } from "./constants.js";
import { typeCommand } from "./keyboard.js";
import { savedGameProblem } from "./protocol.js";
import { say } from "./status.js";
import { storage } from "./storage.js";

const savesList = document.getElementById("saves");

// ---- The games in play. Each tab plays its own, in a slot of "kept" of its
// own ("in-play", "in-play-2"...), and holds a lock of that slot while it is
// open: the games in slots nobody holds are those of closed tabs.
const lockName = (key) => `grulk-game-${key}`;
export const inPlay = { key: null, seed: null };
let keeping = Promise.resolve();  // the writes of the game in play, one after another

let release = null;  // ends the hold of this tab's lock

// Held while the page shows: a page left lets go at once, before the next page looks.
function lock(key) {
  if (!navigator.locks) return Promise.resolve(true);
  return new Promise((resolve) => {
    navigator.locks.request(lockName(key), { ifAvailable: true }, (held) => {
      resolve(held !== null);
      return held === null ? undefined : new Promise((done) => { release = done; });
    }).catch(() => resolve(false));
  });
}
addEventListener("pagehide", () => release?.());
addEventListener("pageshow", (event) => { if (event.persisted && inPlay.key) lock(inPlay.key); });

// This tab plays the game of that slot: true once its lock is held, false
// when another tab holds it. Without a slot, the first that holds no game and
// no other tab's lock.
export async function claim(key) {
  if (key !== undefined) {
    if (!(await lock(key))) return false;
    inPlay.key = key;
    return true;
  }
  const taken = new Set(await storage.keys("kept").catch(() => []));
  for (let n = 1; ; n++) {
    const slot = n === 1 ? "in-play" : `in-play-${n}`;
    if (!taken.has(slot) && (await lock(slot))) {
      inPlay.key = slot;
      return true;
    }
  }
}

// The kept games no open tab plays, the last kept first: { key, recording, text, seed, kept }.
export async function keptGames() {
  const [keys, values] = await Promise.all([storage.keys("kept"), storage.values("kept")]);
  const held = new Set(navigator.locks ? (await navigator.locks.query()).held.map((lock) => lock.name) : []);
  return keys.map((key, index) => {
    const value = values[index];
    // A record of an older page is the saved-game text alone.
    return value instanceof Uint8Array ? { key, recording: "", text: value, seed: null, kept: 0 } : { key, ...value };
  }).filter((game) => !held.has(lockName(game.key))).sort((a, b) => b.kept - a.kept);
}

// Kept in the background, in order: the screen is drawn before and never waits for it.
export function keepInPlay(recording, text) {
  const key = inPlay.key;
  if (key === null) return;
  const record = { recording, text, seed: inPlay.seed, kept: Date.now() };
  keeping = keeping.then(() => storage.put("kept", key, record)).catch(() => {});
}

export function forgetInPlay() {
  const key = inPlay.key;
  if (key !== null) keeping = keeping.then(() => storage.remove("kept", key)).catch(() => {});
}

async function inPlayText() {
  await keeping;
  const value = await storage.get("kept", inPlay.key);
  return value instanceof Uint8Array || value === undefined ? value : value.text;
}

function errorText(error) {
  return error && error.name === "QuotaExceededError" ? constants.errors.diskFull : constants.errors.access;
}

export function download(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

export const files = {
  async readFile(name, limit) {
    const store = name === constants.inPlayName ? "kept" : "saves";
    let result;
    try {
      const bytes = store === "kept" ? await inPlayText() : await storage.get(store, name);
      if (bytes === undefined) result = { error: constants.errors.notFound };
      else result = { bytes: bytes.slice(0, limit), truncated: bytes.length > limit };
    } catch (error) {
      result = { error: errorText(error) };
    }
    if (result.error && store === "saves") say(`${name} could not be loaded: ${result.error}.`);
    return result;
  },
  async writeFile(name, bytes) {
    try {
      await storage.put("saves", name, bytes);
      return "";
    } catch (error) {
      say(`${name} could not be saved: ${errorText(error)}.`);
      return errorText(error);
    }
  },
  async removeFile(name) {
    try {
      await storage.remove("saves", name);
      return "";
    } catch (error) {
      return errorText(error);
    }
  },
  async printLine(line) {
    try {
      await storage.add("printout", line);
      return true;
    } catch (error) {
      say(`The printout could not be kept: ${errorText(error)}.`);
      return false;
    }
  },
};

export async function listSaves() {
  const names = await storage.keys("saves");
  savesList.replaceChildren();
  for (const name of names) {
    const item = document.createElement("li");
    item.textContent = name;
    const load = document.createElement("button");
    load.textContent = "Load";
    load.setAttribute("aria-label", `Load ${name}`);
    load.addEventListener("click", () => {
      if (!typeCommand(["L", ...name, "\r"])) say(`${name} loads at the command prompt ("Enter your Command.").`);
    });
    const get = document.createElement("button");
    get.textContent = "Download";
    get.setAttribute("aria-label", `Download ${name}`);
    get.addEventListener("click", async () => download(name, await storage.get("saves", name)));
    const remove = document.createElement("button");
    remove.textContent = "Delete";
    remove.setAttribute("aria-label", `Delete ${name}`);
    remove.addEventListener("click", async () => {
      if (confirm(`Delete the saved game ${name}?`)) {
        await storage.remove("saves", name);
        say(`Deleted ${name}`);
        listSaves();
      }
    });
    item.append(" ", load, get, remove);
    savesList.append(item);
  }
}

document.getElementById("upload").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  await constantsKnown;
  const limit = constants.savedGameLimit;
  if (file.size > limit) {
    say(`${file.name} is larger than a saved game can be (${limit / 1024} KiB).`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const problem = await savedGameProblem(bytes);
  if (problem) {
    say(`${file.name} is not a saved game: ${problem}.`);
    return;
  }
  const existing = await storage.get("saves", file.name);
  if (existing !== undefined && !confirm(`Replace the saved game ${file.name}?`)) return;
  try {
    await storage.put("saves", file.name, bytes);
  } catch (error) {
    say(`${file.name} could not be kept: ${errorText(error)}.`);
    return;
  }
  say(`${file.name} is saved here; L and its name load it.`);
  listSaves();
});

document.getElementById("printout").addEventListener("click", async () => {
  const lines = await storage.values("printout");
  download("grulk-printout.txt", new TextEncoder().encode(lines.map((line) => line + "\n").join("")));
});
