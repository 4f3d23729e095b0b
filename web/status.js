// What the page says outside the screen: the status line under the screen
// (what the page did, and what failed, in words), and the seed of the game in play.
const element = document.getElementById("status");

export function say(text) {
  element.textContent = text;
}

// The seed of the game in play (null for a loaded game), and a link to play it again.
export function showSeed(seed) {
  document.getElementById("seed").textContent = seed === null ? "Seed: none (loaded game)" : `Seed ${seed}`;
  const link = document.getElementById("copy-link");
  link.hidden = seed === null;
  link.dataset.seed = seed ?? "";
}
