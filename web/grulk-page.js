// The page around the game: the screen as text, the keyboard, the saved games
// (one IndexedDB record each), the game kept while in play, and the start.
"use strict";

const screenElement = document.getElementById("screen");
const messagesElement = document.getElementById("messages");
const statusElement = document.getElementById("status");
const typing = document.getElementById("typing");
const savedGameLimit = 64 * 1024;

// ---- The browser's storage: a store of saved games by name, and a store of
// what the page keeps for itself (the game in play, the printout).
const storage = {
  db: null,
  open() {
    if (this.db) return this.db;
    this.db = new Promise((resolve, reject) => {
      const request = indexedDB.open("grulk", 1);
      request.onupgradeneeded = () => {
        request.result.createObjectStore("saves");
        request.result.createObjectStore("kept");
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return this.db;
  },
  // One transaction a call: a save in one tab never touches another game.
  async run(store, mode, work) {
    const db = await this.open();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(store, mode, { durability: "strict" });
      const result = work(transaction.objectStore(store));
      transaction.oncomplete = () => resolve(result && "result" in result ? result.result : undefined);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  },
  get(store, key) { return this.run(store, "readonly", (s) => s.get(key)); },
  put(store, key, value) { return this.run(store, "readwrite", (s) => s.put(value, key)); },
  remove(store, key) { return this.run(store, "readwrite", (s) => s.delete(key)); },
  keys(store) { return this.run(store, "readonly", (s) => s.getAllKeys()); },
};

const inPlayName = "\u0001in-play";
const storeOf = (name) => (name === inPlayName ? ["kept", "in-play"] : ["saves", name]);

function errorText(error) {
  return error && error.name === "QuotaExceededError" ? "Disk full" : "Path/File access error";
}

// ---- The keyboard: keys typed ahead are kept; a wait has one listener (this
// one, for the whole page) and at most one timer.
const keys = [];
let waiter = null;
const namedKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown",
  "Insert", "Delete", "F1", "F2", "F3", "F4", "F6", "F7", "F8", "F9", "F10"]);

function typed(key) {
  keys.push(key);
  if (waiter) {
    const wake = waiter;
    waiter = null;
    wake(1);
  }
}

function keyOf(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;  // the browser's own
  if (event.key === "Enter") return "\r";
  if (event.key === "Backspace") return "\b";
  if (event.key === "Escape") return "\u001b";
  if (namedKeys.has(event.key)) return "\u0001" + event.key;
  if ([...event.key].length === 1) return event.key;
  return null;
}

document.addEventListener("keydown", (event) => {
  if (event.target === typing) return;
  const key = keyOf(event);
  if (key === null) return;
  event.preventDefault();
  typed(key);
});

// The touch keys, and the text input that brings up a device's keyboard.
for (const button of document.querySelectorAll("#touch button")) {
  button.addEventListener("click", () => {
    const name = button.dataset.key;
    typed(name === "Enter" ? "\r" : name === "Backspace" ? "\b" : name);
    screenElement.focus();
  });
}
typing.addEventListener("input", () => {
  for (const character of typing.value) typed(character);
  typing.value = "";
});
typing.addEventListener("keydown", (event) => {
  if (event.key === "Enter" || event.key === "Backspace") {
    event.preventDefault();
    typed(event.key === "Enter" ? "\r" : "\b");
    if (event.key === "Enter") screenElement.focus();
  }
});

// ---- The screen.
function escapeHtml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

let fitted = false;

function showScreen(text, colours) {
  const rows = text.split("\n");
  let html = "";
  for (let row = 0; row < rows.length; row++) {
    const characters = [...rows[row]];
    let run = "";
    let look = -1;
    for (let column = 0; column < characters.length; column++) {
      const colour = colours[row * 80 + column];
      if (colour !== look) {
        if (run) html += `<span class="${lookClass(look)}">${escapeHtml(run)}</span>`;
        run = "";
        look = colour;
      }
      run += characters[column];
    }
    if (run) html += `<span class="${lookClass(look)}">${escapeHtml(run)}</span>`;
    if (row < rows.length - 1) html += "\n";
  }
  screenElement.innerHTML = html;
  // The message area, for a screen reader.
  const messages = rows.slice(16, 22).map((r) => [...r].slice(28, 55).join("").trim()).filter(Boolean).join(" ");
  if (messagesElement.textContent !== messages) messagesElement.textContent = messages;
}

function lookClass(colour) {
  const foreground = colour & 15;
  const blink = (colour & 16) !== 0;
  const background = colour >> 5;
  return `f${foreground} b${background}${blink ? " blink" : ""}`;
}

const coarse = window.matchMedia("(pointer: coarse)");

window.grulkPage = {
  present(text, colours) {
    showScreen(text, colours);
    if (!fitted) fit();  // the first screen gives the screen its size
    // At the prompts for a name, the device's keyboard is wanted.
    if (coarse.matches && /Enter filename to|Enter Name -->/.test(text)) typing.focus();
  },
  waitKey(milliseconds) {
    if (keys.length > 0) return Promise.resolve(1);
    return new Promise((resolve) => {
      let timer = null;
      waiter = (value) => {
        if (timer !== null) clearTimeout(timer);
        resolve(value);
      };
      if (milliseconds >= 0) {
        timer = setTimeout(() => {
          waiter = null;
          resolve(0);
        }, milliseconds);
      }
    });
  },
  takeKey() { return keys.shift() ?? ""; },
  dropKeys() { keys.length = 0; },
  bell() {
    screenElement.style.filter = "brightness(1.6)";
    setTimeout(() => { screenElement.style.filter = ""; }, 80);
  },
  async readFile(name, limit) {
    try {
      const [store, key] = storeOf(name);
      const bytes = await storage.get(store, key);
      if (bytes === undefined) return { error: "File not found" };
      return { bytes: bytes.slice(0, limit), truncated: bytes.length > limit };
    } catch (error) {
      return { error: errorText(error) };
    }
  },
  async writeFile(name, bytes) {
    try {
      const [store, key] = storeOf(name);
      await storage.put(store, key, bytes);
      if (store === "saves") listSaves();
      return "";
    } catch (error) {
      return errorText(error);
    }
  },
  async removeFile(name) {
    try {
      const [store, key] = storeOf(name);
      await storage.remove(store, key);
      return "";
    } catch (error) {
      return errorText(error);
    }
  },
  async printLine(line) {
    try {
      const before = (await storage.get("kept", "printout")) ?? "";
      await storage.put("kept", "printout", before + line + "\n");
      return true;
    } catch (error) {
      return false;
    }
  },
  ended(status, message) {
    document.body.dataset.ended = String(status);
    if (message) statusElement.textContent = message;
    document.getElementById("again").hidden = false;
  },
  // A replay saves nothing, but tells what the game saved, for comparison.
  replaySaved(name, bytes) {
    window.grulkReplaySaves = window.grulkReplaySaves ?? {};
    window.grulkReplaySaves[name] = bytes;
  },
  replayed(screens, message) {
    window.grulkReplaySaves = window.grulkReplaySaves ?? {};
    window.grulkReplayScreens = screens;
    window.grulkReplayMessage = message;
    document.body.dataset.replayed = message ? "stopped" : "yes";
    if (message) statusElement.textContent = message;
  },
};

// ---- Scaling: whole-pixel font sizes, the largest at which 80x25 fits,
// with the touch keys (where they show) still in the window below it.
function fit() {
  screenElement.style.fontSize = "20px";
  const width = screenElement.scrollWidth / 20;
  const height = screenElement.scrollHeight / 20;
  const keysHeight = document.getElementById("touch").offsetHeight;
  const room = Math.min((window.innerWidth * 0.98 - 20) / width, (window.innerHeight * 0.9 - keysHeight) / height);
  if (!Number.isFinite(room)) return;  // nothing shown yet
  screenElement.style.fontSize = `${Math.max(6, Math.floor(room))}px`;
  fitted = true;
}
window.addEventListener("resize", fit);

// ---- Saved games beside the screen.
const savesList = document.getElementById("saves");

function download(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function listSaves() {
  const names = await storage.keys("saves");
  savesList.replaceChildren();
  for (const name of names) {
    const item = document.createElement("li");
    item.textContent = name;
    const get = document.createElement("button");
    get.textContent = "Download";
    get.addEventListener("click", async () => download(name, await storage.get("saves", name)));
    const remove = document.createElement("button");
    remove.textContent = "Delete";
    remove.addEventListener("click", async () => {
      if (confirm(`Delete the saved game ${name}?`)) {
        await storage.remove("saves", name);
        listSaves();
      }
    });
    item.append(get, remove);
    savesList.append(item);
  }
}

document.getElementById("upload").addEventListener("change", async (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file) return;
  if (file.size > savedGameLimit) {
    statusElement.textContent = `${file.name} is larger than a saved game can be (64 KiB).`;
    return;
  }
  const existing = await storage.get("saves", file.name);
  if (existing !== undefined && !confirm(`Replace the saved game ${file.name}?`)) return;
  await storage.put("saves", file.name, new Uint8Array(await file.arrayBuffer()));
  statusElement.textContent = `${file.name} is saved here; L and its name load it.`;
  listSaves();
});

document.getElementById("printout").addEventListener("click", async () => {
  const text = (await storage.get("kept", "printout")) ?? "";
  download("grulk-printout.txt", new TextEncoder().encode(text));
});

document.getElementById("again").addEventListener("click", () => {
  location.href = location.pathname;
});

// ---- The start.
function startGame(args, preRun = []) {
  if (typeof WebAssembly !== "object") {
    statusElement.textContent = "This browser cannot run WebAssembly, which Grulk needs.";
    return;
  }
  window.Module = {
    arguments: args,
    preRun,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => { statusElement.textContent = `Grulk stopped: ${what}`; },
  };
  const script = document.createElement("script");
  script.src = "grulk_web.js";
  script.onerror = () => { statusElement.textContent = "The game could not be loaded into this page."; };
  document.body.append(script);
  screenElement.focus();
}

async function start() {
  listSaves().catch(() => {});
  navigator.storage?.persist?.().catch(() => {});
  const query = new URLSearchParams(location.search);
  if (query.has("replay")) {
    const response = await fetch(query.get("replay"));
    const text = await response.text();
    startGame(["--replay", "/replay.rec"], [() => Module.FS.writeFile("/replay.rec", text)]);
    return;
  }
  if (query.has("seed")) {
    startGame(["--seed", query.get("seed")]);
    return;
  }
  const kept = await storage.get("kept", "in-play").catch(() => undefined);
  if (kept === undefined) {
    startGame([]);
    return;
  }
  const offer = document.getElementById("offer");
  offer.hidden = false;
  document.getElementById("continue").focus();
  document.getElementById("continue").addEventListener("click", () => {
    offer.hidden = true;
    startGame(["--continue"]);
  });
  document.getElementById("decline").addEventListener("click", async () => {
    offer.hidden = true;
    await storage.remove("kept", "in-play");
    startGame([]);
  });
}

start();
