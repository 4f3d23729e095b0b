// The game's files in the browser: saved games (one record each), the game in
// play, the printout (appended a line at a time), and the panel that lists the
// saved games to download, upload or delete.
import { constants, constantsKnown } from "./constants.js";
import { typeCommand } from "./keyboard.js";
import { say } from "./status.js";
import { storage } from "./storage.js";

const savesList = document.getElementById("saves");
const storeOf = (name) => (name === constants.inPlayName ? ["kept", "in-play"] : ["saves", name]);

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
    const [store, key] = storeOf(name);
    let result;
    try {
      const bytes = await storage.get(store, key);
      if (bytes === undefined) result = { error: constants.errors.notFound };
      else result = { bytes: bytes.slice(0, limit), truncated: bytes.length > limit };
    } catch (error) {
      result = { error: errorText(error) };
    }
    if (result.error && store === "saves") say(`${name} could not be loaded: ${result.error}.`);
    return result;
  },
  async writeFile(name, bytes) {
    const [store, key] = storeOf(name);
    try {
      await storage.put(store, key, bytes);
      return "";
    } catch (error) {
      if (store === "saves") say(`${name} could not be saved: ${errorText(error)}.`);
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

// A saved game's shape: 541 lines, each ended by CR LF, the first one of 20 items.
function isSavedGame(bytes) {
  const lines = new TextDecoder("latin1").decode(bytes).split("\r\n");
  return lines.length === 542 && lines[541] === "" && !lines.some((line) => line.includes("\n")) &&
    lines[0].split(",").length >= 20;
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
  if (!isSavedGame(bytes)) {
    say(`${file.name} is not a saved game: one has 541 lines, each ended by CR LF.`);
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
