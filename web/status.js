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

// After an ending: the ending, the score and the place among the kept games
// (as the terminal says it after a game), in the status line a screen reader hears.
export function sayEnd(end) {
  if (end === null) {
    say("The game has ended; its score could not be kept in this browser.");
    return;
  }
  say(`The game has ended (${end.ending}): it scored ${end.score}, place ${end.place} of ${end.games} kept games.`);
}
