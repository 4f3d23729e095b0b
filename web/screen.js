// The screen: 80x25 cells as text in spans of one colour each, drawn whole
// at first and then a row where cells changed, scaled to the room the page
// leaves it.
export const screenElement = document.getElementById("screen");
const touch = document.getElementById("touch");
const coarse = window.matchMedia("(pointer: coarse)");
const landscape = window.matchMedia("(pointer: coarse) and (orientation: landscape)");

const columns = 80;
const rows = 25;

function lookClass(colour) {
  const foreground = colour & 15;
  const blink = (colour & 16) !== 0;
  const background = colour >> 5;
  return `f${foreground} b${background}${blink ? " blink" : ""}`;
}

// What the screen shows: each cell's character, and its colours as one byte.
const characters = new Array(rows * columns).fill(" ");
const colours = new Uint8Array(rows * columns);
let rowSpans = null;  // each row's spans, once the screen is drawn whole

// A row as spans of one colour each.
function rowElements(row) {
  const spans = [];
  const end = (row + 1) * columns;
  for (let first = row * columns; first < end;) {
    let after = first + 1;
    while (after < end && colours[after] === colours[first]) after++;
    const span = document.createElement("span");
    span.className = lookClass(colours[first]);
    span.textContent = characters.slice(first, after).join("");
    spans.push(span);
    first = after;
  }
  return spans;
}

// The cursor: a cell-sized mark over the screen (anchored to it, outside its
// text) where the game left it, shown only while the game waits for a key.
const cursor = document.createElement("span");
cursor.id = "cursor";
cursor.setAttribute("aria-hidden", "true");
cursor.hidden = true;
screenElement.after(cursor);

function placeCursor(row, column) {
  const across = Math.min(Math.max(column, 1), columns);
  cursor.style.setProperty("--x", (across - 1) / columns);
  cursor.style.setProperty("--y", (row - 1) / rows);
  cursor.dataset.row = String(row);
  cursor.dataset.column = String(across);
}

export function showCursor(shown) {
  cursor.hidden = !shown;
}

function drawWhole() {
  rowSpans = [];
  const nodes = [];
  for (let row = 0; row < rows; row++) {
    rowSpans.push(rowElements(row));
    if (row > 0) nodes.push("\n");
    nodes.push(...rowSpans[row]);
  }
  screenElement.replaceChildren(...nodes);
}

function drawRow(row) {
  const spans = rowElements(row);
  rowSpans[row][0].before(...spans);
  for (const span of rowSpans[row]) span.remove();
  rowSpans[row] = spans;
}

let fitted = false;

// Applies what changed: `text`, the characters of the changed runs; `changes`,
// for each run its row, column and length (1-based), then its cells' colours.
// The screen is drawn whole the first time, and the rows that changed after
// that; the cursor goes to its row and column. Returns the whole screen as
// text, a line end between the rows.
export function showScreen(text, changes, cursorRow = 1, cursorColumn = 1) {
  const changedCharacters = [...text];
  const changedRows = new Set();
  let next = 0;
  for (let at = 0; at < changes.length;) {
    const row = changes[at] - 1;
    const first = row * columns + changes[at + 1] - 1;
    const length = changes[at + 2];
    at += 3;
    for (let cell = first; cell < first + length; cell++) {
      characters[cell] = changedCharacters[next++];
      colours[cell] = changes[at++];
    }
    changedRows.add(row);
  }
  if (!rowSpans) drawWhole();
  else for (const row of changedRows) drawRow(row);
  placeCursor(cursorRow, cursorColumn);
  if (!fitted) fit();  // the first screen gives the screen its size
  return screenText();
}

export function screenText() {
  const lines = [];
  for (let row = 0; row < rows; row++) lines.push(characters.slice(row * columns, (row + 1) * columns).join(""));
  return lines.join("\n");
}

export function bell() {
  screenElement.style.filter = "brightness(1.6)";
  setTimeout(() => { screenElement.style.filter = ""; }, 80);
}

// The largest font at which 80x25 fits beside or above the touch keys (where
// they show): whole pixels where the font is large enough for them to matter,
// tenths on a phone, where whole pixels would leave a tenth of the width unused.
export function fit() {
  screenElement.style.fontSize = "20px";
  const width = screenElement.scrollWidth / 20;  // the screen in ems (it clips what does not fit)
  const height = screenElement.scrollHeight / 20;
  const room = document.querySelector("main").clientWidth - 16;
  let across = room;
  let down = window.innerHeight - 150;
  if (landscape.matches) {
    across = room - touch.offsetWidth - 12;
    down = window.innerHeight - 12;
  } else if (coarse.matches) {
    down = window.innerHeight * 0.95 - touch.offsetHeight - 16;
  }
  const size = Math.min(across / width, down / height);
  if (!Number.isFinite(size) || size <= 0) return;  // nothing shown yet
  screenElement.style.fontSize = `${size >= 12 ? Math.floor(size) : Math.max(4, Math.floor(size * 10) / 10)}px`;
  fitted = true;
}
window.addEventListener("resize", fit);
