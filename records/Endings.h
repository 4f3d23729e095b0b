// The two ends of a game: death, and the final score with its printout.
#pragma once

struct Game;

// Both end the program by unwinding to main with exit status 0.
[[noreturn]] void die(Game& game);
[[noreturn]] void finalScore(Game& game);
void printReport(Game& game);
