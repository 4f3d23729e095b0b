// One turn of play: the death check, the command prompt and the command.
#pragma once

struct Game;

void commandTurn(Game& game);
void showMap(Game& game);
void tradeExperience(Game& game);
