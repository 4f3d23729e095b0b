// Replays: a recording played as fast as it goes (what it showed and saved is
// kept for comparison), or watched at its own pace with Pause/Resume, the
// speeds 1x, 4x and 16x, and a step to the next screen.
import { constants } from "./constants.js";

const controls = document.getElementById("watch");
const pauseButton = document.getElementById("watch-pause");
const stepButton = document.getElementById("watch-step");
const speedButtons = [...controls.querySelectorAll("button[data-speed]")];

// What the last replay showed and saved (read by the tests).
export const replayResult = { screens: undefined, message: undefined, saves: {} };

let text = "";
let speed = 1;
let paused = false;
let stepping = false;  // running to the next screen, then pausing
let stepFrom = null;   // the screen the step started from
let shown = "";        // the screen last shown
let recordedBefore = 0;
let wake = null;

function poke() {
  if (wake) {
    const go = wake;
    wake = null;
    go();
  }
}

function sleep(milliseconds) {
  return new Promise((resolve) => {
    const timer = milliseconds >= 0 ? setTimeout(() => { wake = null; resolve(); }, milliseconds) : null;
    wake = () => { clearTimeout(timer); resolve(); };
  });
}

function showControls() {
  pauseButton.textContent = paused ? "Resume" : "Pause";
  document.getElementById("watch-speed").textContent = paused ? "Paused" : `Watching at ${speed}x`;
  for (const button of speedButtons) button.setAttribute("aria-pressed", String(Number(button.dataset.speed) === speed));
}

pauseButton.addEventListener("click", () => {
  paused = !paused;
  stepping = false;
  showControls();
  poke();
});
stepButton.addEventListener("click", () => {
  stepping = true;
  stepFrom = shown;
  paused = false;
  showControls();
  poke();
});
document.getElementById("watch-back").addEventListener("click", () => { location.href = location.pathname; });
for (const button of speedButtons) {
  button.addEventListener("click", () => {
    speed = Number(button.dataset.speed);
    showControls();
    poke();
  });
}

export function startWatching(recording) {
  text = recording;
  controls.hidden = false;
  showControls();
}

export function startReplay(recording) {
  text = recording;
}

// What the message area says, in words, for a watched game's live region.
function messageWords(screen) {
  const area = constants.messageArea;
  if (!area) return "";
  return screen.split("\n").slice(area.top - 1, area.bottom)
    .map((line) => [...line].slice(area.left - 1, area.left - 1 + area.width).join("").trim())
    .filter(Boolean).join(" ");
}
const summary = document.getElementById("summary");

export const replay = {
  replayText() { return text; },
  // The screen shown, for the step to the next one; while watching, its messages said.
  presented(screen) {
    shown = screen;
    if (!controls.hidden) {
      const words = messageWords(screen);
      if (words && words !== summary.textContent) summary.textContent = words;
    }
  },
  // Waits until the recording's clock reaches this many seconds, at the speed chosen.
  async replayWait(seconds) {
    const gap = Math.max(0, seconds - recordedBefore) * 1000;
    recordedBefore = seconds;
    let start = performance.now();
    for (;;) {
      if (stepping) {
        if (shown === stepFrom) return;
        stepping = false;
        paused = true;
        showControls();
      }
      if (paused) {
        await sleep(-1);
        start = performance.now();
        continue;
      }
      const left = start + gap / speed - performance.now();
      if (left <= 0) return;
      await sleep(left);
    }
  },
  replaySaved(name, bytes) {
    replayResult.saves[name] = bytes;
  },
  replayed(screens, message) {
    replayResult.screens = screens;
    replayResult.message = message;
    controls.hidden = true;
  },
};
