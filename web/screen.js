// The screen: 80x25 cells as text in spans of one colour each, drawn whole
// at first and then a row where cells changed, scaled to the room the page
// leaves it (sized before the game draws), larger with the browser's zoom,
// and on a phone held upright, a larger text to pan over if the player wants it.
import { constants } from "./constants.js";

export const screenElement = document.getElementById("screen");
const touch = document.getElementById("touch");
const view = document.getElementById("view");
const largerButton = document.getElementById("larger");
const panButton = document.getElementById("pan");
const portrait = window.matchMedia("(pointer: coarse) and (orientation: portrait)");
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
  if (!rowSpans) {
    drawWhole();
    if (larger()) panTo("messages");
  } else for (const row of changedRows) drawRow(row);
  placeCursor(cursorRow, cursorColumn);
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

// Browser zoom raises the device pixel ratio: the lowest ratio seen in this
// browser is taken for 100 %, and the screen is fitted to the window as it
// would be there, so that zoom enlarges it (the page then scrolls).
function zoom() {
  if (coarse.matches) return 1;  // a phone's own zoom is the pinch
  const base = Math.min(devicePixelRatio, Number(localStorage.getItem("grulk-ratio")) || Infinity);
  localStorage.setItem("grulk-ratio", String(base));
  return devicePixelRatio / base;
}

// The larger text, on a phone held upright: the player's choice, kept.
const larger = () => portrait.matches && localStorage.getItem("grulk-larger") === "1";
const largerSize = 12;  // CSS pixels, the least that reads on a phone

// Pans the larger screen to the status panel or to the message area and the Command box.
function panTo(where) {
  const cell = { width: screenElement.scrollWidth / columns, height: screenElement.scrollHeight / rows };
  const area = constants.messageArea ?? { top: 16, bottom: 24, left: 31, width: 27 };
  const messages = where === "messages";
  screenElement.scrollTo({
    left: messages ? (area.left + area.width) * cell.width - screenElement.clientWidth : 0,
    top: messages ? area.bottom * cell.height - screenElement.clientHeight : 0,
  });
  panButton.textContent = messages ? "Status panel" : "Messages";
  panButton.dataset.to = messages ? "panel" : "messages";
}

largerButton.addEventListener("click", () => {
  localStorage.setItem("grulk-larger", larger() ? "0" : "1");
  fit();
  if (larger()) panTo("messages");
});
panButton.addEventListener("click", () => panTo(panButton.dataset.to));

// The largest font at which 80x25 fits beside or above the touch keys (where
// they show): whole pixels where the font is large enough for them to matter,
// tenths on a phone, where whole pixels would leave a tenth of the width unused.
export function fit() {
  const big = larger();
  screenElement.classList.toggle("larger", big);
  largerButton.setAttribute("aria-pressed", String(big));
  panButton.hidden = !big;
  // The screen in ems, measured at 20 px at its full size (drawn or not yet).
  Object.assign(screenElement.style, { fontSize: "20px", height: "", width: "80ch", maxWidth: "none" });
  const width = screenElement.scrollWidth / 20;
  const height = screenElement.scrollHeight / 20;
  Object.assign(screenElement.style, { width: "", maxWidth: "" });
  const scale = zoom();
  screenElement.classList.toggle("zoomed", scale > 1.05);
  const room = document.querySelector("main").clientWidth - 16;
  let across = room * scale;
  let down = window.innerHeight * scale - 150;
  if (landscape.matches) {
    across = room - touch.offsetWidth - 12;
    down = window.innerHeight - 12;
  } else if (coarse.matches) {
    down = window.innerHeight * 0.95 - touch.offsetHeight - view.offsetHeight - 16;
  }
  let size = Math.min(across / width, down / height);
  if (!Number.isFinite(size) || size <= 0) return;  // not laid out
  if (big) size = Math.max(largerSize, Math.min(16, down / height));
  screenElement.style.fontSize = `${size >= 12 ? Math.floor(size) : Math.max(4, Math.floor(size * 10) / 10)}px`;
  if (big) screenElement.style.height = `${Math.floor(down)}px`;
}
window.addEventListener("resize", fit);
// Sized before the page is first drawn, which may come while the font is still
// on its way (in the fallback's cells then), and again once the font is in:
// the game starts after that. A font that does not come in a second is not waited for.
fit();
let fontTimer;
export const fitted = Promise.race([document.fonts.load(`1em "Grulk Mono"`).catch(() => {}),
  new Promise((resolve) => { fontTimer = setTimeout(resolve, 1000); })]).then(() => {
  clearTimeout(fontTimer);
  fit();
});
