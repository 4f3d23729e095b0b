// The screen: 80x25 cells as text in spans of one colour each, scaled to the
// room the page leaves it.
export const screenElement = document.getElementById("screen");
const touch = document.getElementById("touch");
const coarse = window.matchMedia("(pointer: coarse)");
const landscape = window.matchMedia("(pointer: coarse) and (orientation: landscape)");

function escapeHtml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

function lookClass(colour) {
  const foreground = colour & 15;
  const blink = (colour & 16) !== 0;
  const background = colour >> 5;
  return `f${foreground} b${background}${blink ? " blink" : ""}`;
}

let fitted = false;

// The rows as text, a line end between them; each cell's colours as one byte.
export function showScreen(text, colours) {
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
  if (!fitted) fit();  // the first screen gives the screen its size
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
