// From start-up to the end of a game.
#pragma once

struct Game;

// Never returns normally: the game ends by unwinding with ProgramExit.
[[noreturn]] void runGame(Game& game);

// The turn loop: turns until one leaves the level above 20, then the final score.
[[noreturn]] void playTurns(Game& game);
