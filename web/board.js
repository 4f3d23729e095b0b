// The shared board, when the server that serves the page keeps one: its code
// is loaded only then. It sends an ended game's kept recording when the
// player asks (never by itself), under a name asked for once and kept in this
// browser with the secret the board gives it; it shows the day's board and
// the all-time board, whose games can be watched once their day is over.
// The page's own modules come in through attach(), so that nothing of the
// first load is split out for this module's sake.
const byId = (id) => document.getElementById(id);
const element = (tag, text, attributes = {}) => Object.assign(document.createElement(tag), { textContent: text }, attributes);

// The name and its secret, kept in this browser beside the kept games.
const kept = {
  get name() { return localStorage.getItem("grulk-board-name") ?? ""; },
  get secret() { return localStorage.getItem("grulk-board-secret") ?? ""; },
  keep(name, secret) {
    localStorage.setItem("grulk-board-name", name);
    if (secret) localStorage.setItem("grulk-board-secret", secret);
    else localStorage.removeItem("grulk-board-secret");
  },
};

// A name is 1 to 20 printable ASCII characters with no blank at either end (the board's rule).
const isName = (name) => /^[\x21-\x7e]([\x20-\x7e]{0,18}[\x21-\x7e])?$/.test(name);
const nameRule = "a name is 1 to 20 printable ASCII characters, with no blank at either end";

async function api(path, options) {
  const response = await fetch(`api/${path}`, options);
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error ?? `the board answered ${response.status}`);
  return answer;
}

let page;   // what the page lends: say, storage, startWatching, startGame
let today;  // the game of the day: { day, seed }

// ---- Sending the game that has just ended.

function offerSend(end, origin) {
  const box = byId("board-send");
  box.replaceChildren();
  box.hidden = false;
  if (origin === "loaded" || origin === "text") {
    box.append(element("p", origin === "loaded"
      ? "This game loaded a saved game, which can hold any values: the shared board does not take it."
      : "This game went on from its saved text, not from its recording: the shared board cannot check it."));
    return;
  }
  if (end === null || !end.recording) {
    box.append(element("p", "This game's recording could not be kept in this browser: there is nothing to send."));
    return;
  }
  const form = element("form", "");
  if (!kept.name) {
    form.append(element("label", "Your name on the board ", { htmlFor: "board-name" }),
      element("input", "", { id: "board-name", autocomplete: "nickname", maxLength: 20, size: 20 }), " ");
  }
  form.append(element("button", "Send to the shared board", { id: "board-send-button" }));
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    send(end.recording, form);
  });
  box.append(form);
}

async function send(recordingName, form) {
  const name = kept.name || byId("board-name").value.trim();
  if (!isName(name)) {
    page.say(`That name cannot go on the board: ${nameRule}.`);
    return;
  }
  const recording = await page.storage.get("recordings", recordingName).catch(() => undefined);
  if (recording === undefined) {
    page.say("This game's recording is no longer kept in this browser.");
    return;
  }
  form.querySelector("button").disabled = true;
  page.say("Sending the game: the board replays it to check it…");
  const headers = { "content-type": "application/json" };
  if (kept.name === name && kept.secret) headers["x-grulk-secret"] = kept.secret;
  try {
    const answer = await api("games", { method: "POST", headers, body: JSON.stringify({ name, recording }) });
    if (!kept.name || answer.secret) kept.keep(name, answer.secret ?? kept.secret);
    const told = `${answer.alreadyKept ? "was already" : "is"} place ${answer.place} on the board ${answer.board} under ${name}` +
      `: it scored ${answer.score}, ending in ${answer.ending}${answer.furtherTry ? " (a further try of the day)" : ""}.`;
    const box = byId("board-send");
    box.replaceChildren(element("p", `The game ${told}`, { id: "board-place" }));
    page.say(`Sent: the game ${told}`);
    showSecret();
    listBoards();
  } catch (error) {
    page.say(`The board did not take the game: ${error.message}`);
    form.querySelector("button").disabled = false;
  }
}

// ---- The name and its secret: shown, to take to another browser, or taken from one.

function showSecret() {
  const box = byId("board-secret");
  box.replaceChildren();
  if (kept.name) {
    box.append(element("p", `Your name here: ${kept.name}. `));
    const show = element("button", "Show the secret", { type: "button" });
    show.addEventListener("click", () => {
      show.replaceWith(element("code", `${kept.name}\t${kept.secret}`, { id: "board-secret-text" }));
    });
    box.firstChild.append(show);
  }
  const form = element("form", "");
  form.append(element("label", "Take a secret (name, a tab or a blank, then the secret) ", { htmlFor: "board-take" }),
    element("input", "", { id: "board-take", autocomplete: "off", size: 30 }), " ", element("button", "Take it"));
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const text = byId("board-take").value.trim();
    const match = text.match(/^(.+?)\s+([0-9a-f]{32})$/);
    if (!match || !isName(match[1])) {
      page.say(`That is not a name and its secret: ${nameRule}, and a secret is 32 hexadecimal digits.`);
      return;
    }
    kept.keep(match[1], match[2]);
    page.say(`This browser now sends as ${match[1]}.`);
    showSecret();
  });
  box.append(form);
}

// ---- The boards.

const dayOf = (seconds) => new Date(seconds * 1000).toISOString().slice(0, 10);

function boardList(games, watchable) {
  const list = element("ol", "");
  for (const game of games) {
    const item = element("li", `${game.name}: ${game.score}, ${game.ending}, level ${game.level}` +
      `${game.furtherTry ? " (a further try)" : ""} `);
    if (watchable(game)) {
      const button = element("button", "Watch", { type: "button" });
      button.setAttribute("aria-label", `Watch the game of ${game.name}, score ${game.score}`);
      button.addEventListener("click", () => { location.search = `?board-game=${game.id}`; });
      item.append(button);
    }
    list.append(item);
  }
  if (games.length === 0) list.append(element("li", "No game yet."));
  return list;
}

async function listBoards() {
  const box = byId("board-lists");
  try {
    const [day, all] = await Promise.all([api(`board?day=${today.day}&limit=10`), api("board?limit=10")]);
    box.replaceChildren(
      element("h3", `Today, ${today.day} (seed ${today.seed})`),
      element("p", "Today's games can be watched once the day is over."),
      boardList(day.games, () => false),
      element("h3", "All time"),
      boardList(all.games, (game) => dayOf(game.arrived) < today.day));
  } catch (error) {
    box.replaceChildren(element("p", `The board could not be read: ${error.message}`));
  }
}

// ---- Watching a game of the board.

export async function watch(id) {
  try {
    const response = await fetch(`api/games/${encodeURIComponent(id)}/recording`);
    if (!response.ok) throw new Error((await response.json().catch(() => ({}))).error ?? `the board answered ${response.status}`);
    page.startWatching(await response.text());
  } catch (error) {
    page.say(`The board's game ${id} cannot be watched: ${error.message}`);
    byId("again").hidden = false;
    return;
  }
  page.say(`Watching the board's game ${id}`);
  page.startGame(["--watch", "--replay", `board game ${id}`]);
}

export function attach(daily, lent) {
  page = lent;
  today = daily;
  const panel = byId("board");
  const start = element("button", "Today's game", { type: "button", id: "board-today" });
  start.addEventListener("click", () => { location.search = `?seed=${today.seed}`; });
  const offer = element("p", "");
  offer.append(start, ` (seed ${daily.seed})`);
  panel.append(offer, element("div", "", { id: "board-send", hidden: true }),
    element("div", "", { id: "board-secret" }), element("div", "", { id: "board-lists" }));
  page.hooks.ended = offerSend;
  showSecret();
  listBoards();
  return { watch };
}
