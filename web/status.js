// The status line under the screen: what the page did, and what failed, in words.
const element = document.getElementById("status");

export function say(text) {
  element.textContent = text;
}
