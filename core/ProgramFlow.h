// From start-up to the end of a game.
#pragma once

struct Game;

// Never returns normally: the game ends by unwinding with ProgramExit.
[[noreturn]] void runGame(Game& game);
