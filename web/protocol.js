// The page's side of every call between the game and the page (the game's
// side is platforms/web/PageProtocol.h): the page object the game calls
// (Module.page), one function a call, and the calls the page makes into the
// game. The other modules do what the calls ask; only this one meets the game.
import { takeConstants } from "./constants.js";
import { keyboard, typing } from "./keyboard.js";
import { replay } from "./replay.js";
import { files, forgetInPlay, inPlay, keepInPlay, listSaves } from "./saves.js";
import { scores } from "./scores.js";
import { bell, screenElement, showCursor, showScreen } from "./screen.js";
import { say, sayEnd, showSeed } from "./status.js";

const byId = (id) => document.getElementById(id);
const coarse = window.matchMedia("(pointer: coarse)");

// What the game tells: its events, and the seed, score line and recording of a game.
function notify(kind, text) {
  switch (kind) {
    case "ending":
      document.body.dataset.ending = text;
      showCursor(false);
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
      origin = "loaded";
      showSeed(null);
      break;
    case "seed":
      inPlay.seed = text;
      showSeed(text);
      break;
    case "resumed-from-text":
      say("This version could not replay the game: it goes on from its saved text.");
      origin = "text";
      showSeed(null);
      break;
    case "score":
      scores.scored(text);
      break;
    case "recording":
      afterGame = scores.recorded(text);
      break;
  }
}

let afterGame = null;  // the score and place of the game that has just ended, once kept
let origin = "new";    // "loaded" or "text" when the game cannot be replayed from its seed
// What else the page does after an ending (the shared board's offer to send).
export const hooks = { ended: null };

// ---- The game's calls to the page.
const page = {
  constants: takeConstants,
  notify,
  present(text, changes, cursorRow, cursorColumn) {
    replay.presented(showScreen(text, changes, cursorRow, cursorColumn));
  },
  bell,
  keep: keepInPlay,
  forget: forgetInPlay,
  // The cursor shows while the game waits for a key, where the game left it.
  waitKey(milliseconds) {
    showCursor(true);
    return keyboard.waitKey(milliseconds).then((typed) => {
      showCursor(false);
      return typed;
    });
  },
  takeKey: keyboard.takeKey,
  dropKeys: keyboard.dropKeys,
  readFile: files.readFile,
  writeFile: files.writeFile,
  removeFile: files.removeFile,
  printLine: files.printLine,
  replayText: replay.replayText,
  replayWait: replay.replayWait,
  replaySaved: replay.replaySaved,
  replayed(screens, message) {
    replay.replayed(screens, message);
    document.body.dataset.replayed = message ? "stopped" : "yes";
    say(message || "The recording has ended.");
    byId("again").hidden = false;
  },
  ended(status, message) {
    showCursor(false);
    const again = byId("again");
    again.hidden = false;
    again.focus();
    if (message) say(message);
    const told = !message && afterGame ? afterGame.catch(() => null).then(sayEnd) : Promise.resolve();
    told.then(async () => {
      if (!message && hooks.ended) hooks.ended(await afterGame?.catch(() => null) ?? null, origin);
      document.body.dataset.ended = String(status);
    });
  },
};

// ---- The page's calls to the game.
let game = null;

// The game's module, loaded once; its main runs when the page starts a game.
export function loadGame() {
  game ??= import("./grulk_web.js").then(({ default: createGrulk }) => createGrulk({
    noInitialRun: true,
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => say(`Grulk stopped: ${what}`),
    preRun: [],
  }));
  return game;
}

export async function runGame(args) {
  const module = await loadGame();
  module.callMain(args);
}

// The game's module fetched and compiled at once: a page runs the code of its own build only.
loadGame();

// A text the game answers, taken from its memory and freed.
function answered(module, pointer) {
  const text = module.UTF8ToString(pointer);
  module._free(pointer);
  return text;
}

// The kept games, for score lines in the order they were played: the score
// file's header, the lines' indexes in the list's order (ranked), and the
// indexes of those whose recordings stay (kept).
export async function keptGames(lines) {
  const module = await loadGame();
  const text = lines.join("\n");
  const size = module.lengthBytesUTF8(text) + 1;
  const input = module._malloc(size);
  module.stringToUTF8(text, input, size);
  const answer = module._grulkKeptGames(input);
  module._free(input);
  return JSON.parse(answered(module, answer));
}

// Why the game would not load these bytes as a saved game; "" when it would.
export async function savedGameProblem(bytes) {
  const module = await loadGame();
  const input = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, input);
  const answer = module._grulkSavedGameProblem(input, bytes.length);
  module._free(input);
  return answered(module, answer);
}
