// The keyboard: keys go to the game only while the screen has the focus (or
// nothing has); a focused button, input or link keeps its own keys, and
// Escape there gives the focus back to the screen. Keys typed ahead are kept;
// a wait has one listener (this one, for the whole page) and at most one timer.
import { constants } from "./constants.js";
import { screenElement } from "./screen.js";

const keys = [];
let waiter = null;
let listening = false;
export const typing = document.getElementById("typing");

// The game is running: keys go to it from now on.
export function listen() {
  listening = true;
}

function typed(key) {
  if (!listening) return;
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
  if (constants.keyNames?.includes(event.key)) return "\u0001" + event.key;
  if ([...event.key].length === 1) return event.key;
  return null;
}

document.addEventListener("keydown", (event) => {
  const target = event.target;
  if (target !== screenElement && target !== document.body && target !== document.documentElement) {
    if (event.key === "Escape" && target !== typing) {
      event.preventDefault();
      screenElement.focus();
    }
    return;
  }
  const key = keyOf(event);
  if (key === null || !listening) return;
  event.preventDefault();
  typed(key);
});

// The touch keys, and the text input that brings up a device's keyboard.
for (const button of document.querySelectorAll("#touch button[data-key]")) {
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
  if (event.key === "Enter" || event.key === "Backspace" || event.key === "Escape") {
    event.preventDefault();
    typed(event.key === "Enter" ? "\r" : event.key === "Backspace" ? "\b" : "\u001b");
    if (event.key !== "Backspace") screenElement.focus();
  }
});

// Types a whole command for the player (a saved game's Load), only at the command prompt.
export function typeCommand(command) {
  if (!listening || !screenElement.textContent.includes("Enter your Command.")) return false;
  for (const key of command) typed(key);
  screenElement.focus();
  return true;
}

export const keyboard = {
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
};
