// The best games: a score line for every game that ended in this browser (the
// fields of the terminal's score file, and the name of its recording), the
// recordings of the best and of the last games, and the panel of the best ten.
// Their order, what is kept and the score file's header are the game's (keptGames).
import { keptGames } from "./protocol.js";
import { download } from "./saves.js";
import { storage } from "./storage.js";

const list = document.getElementById("best");
let pending = null;  // the key of this tab's game's score line (a promise), until its recording comes

const fields = (record) => record.line.split("\t");

async function allScores() {
  const [keys, values] = await Promise.all([storage.keys("scores"), storage.values("scores")]);
  return keys.map((key, index) => ({ key, ...values[index] }));
}

// The records, and what the game says of them.
async function rankedScores() {
  const all = await allScores();
  return { all, ...(await keptGames(all.map((record) => record.line))) };
}

// "grulk-20261223-183004.rec" for a game that ended then; another second's worth of games gets -2, -3...
async function freeName(date) {
  const stem = "grulk-" + date.slice(0, 19).replace(/[-:]/g, "").replace("T", "-");
  const taken = new Set(await storage.keys("recordings"));
  for (let n = 1; ; n++) {
    const name = `${stem}${n > 1 ? "-" + n : ""}.rec`;
    if (!taken.has(name)) return name;
  }
}

// Keeps the recordings the game says stay; removes the others.
export async function keepRecordings() {
  const { all, kept } = await rankedScores();
  const keep = new Set(kept.map((index) => all[index].recording));
  for (const name of await storage.keys("recordings")) if (!keep.has(name)) await storage.remove("recordings", name);
}

export const scores = {
  // The game's score line, without the recording's name.
  scored(line) {
    pending = storage.add("scores", { line, recording: "-" });
    pending.then(listBest, () => {});
  },
  // The recording of the game that has just ended; resolves with its ending,
  // score and place among the kept games (null when it was not kept).
  async recorded(text) {
    if (pending === null) return null;
    const key = await pending.catch(() => null);  // a death's recording follows its score at once
    pending = null;
    if (key === null) return null;
    const record = await storage.get("scores", key);
    const name = await freeName(fields(record)[0]);
    await storage.put("recordings", name, text);
    await storage.put("scores", key, { ...record, recording: name });
    await keepRecordings();
    await listBest();
    const { all, ranked } = await rankedScores();
    const [, ending, , score] = fields(record);
    const place = ranked.findIndex((index) => all[index].key === key) + 1;
    return { ending, score, place, games: all.length, recording: name };
  },
};

function scoreFileText(header, records) {
  return [header, ...records.map((record) => `${record.line}\t${record.recording}`)].join("\n") + "\n";
}

function button(text, label, action) {
  const element = document.createElement("button");
  element.textContent = text;
  element.setAttribute("aria-label", label);
  element.addEventListener("click", action);
  return element;
}

export async function listBest() {
  const [{ all, ranked }, recordings] = await Promise.all([rankedScores(), storage.keys("recordings")]);
  const kept = new Set(recordings);
  list.replaceChildren();
  for (const record of ranked.slice(0, 10).map((index) => all[index])) {
    const [date, ending, level, final] = fields(record);
    const item = document.createElement("li");
    item.textContent = `${final}: ${ending}, level ${level}, ${date.slice(0, 10)} `;
    if (kept.has(record.recording)) {
      const name = record.recording;
      item.append(
        button("Watch", `Watch the game of score ${final}`, () => {
          location.search = `?watch=${encodeURIComponent(name)}`;
        }),
        button("Download", `Download the recording ${name}`, async () =>
          download(name, new TextEncoder().encode(await storage.get("recordings", name)))));
    }
    list.append(item);
  }
  if (all.length === 0) list.append(Object.assign(document.createElement("li"), { textContent: "No game has ended here yet." }));
}

document.getElementById("download-scores").addEventListener("click", async () => {
  const { all, header } = await rankedScores();
  download("scores", new TextEncoder().encode(scoreFileText(header, all)));
});
