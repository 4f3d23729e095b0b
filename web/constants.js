// What the game tells the page when it starts: the names of the keys without
// a character, the name of the game in play, the size of a saved game, the
// file errors and where the message area is.
export const constants = {};

let told;
// Resolves once the game has told them.
export const constantsKnown = new Promise((resolve) => { told = resolve; });

export function takeConstants(json) {
  Object.assign(constants, JSON.parse(json));
  told();
}
