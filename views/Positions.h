// Where the game's screens put things: (row, column), 1-based.
#pragma once

#include "console/Console.h"

namespace grulk {

// The title and the questions before play.
constexpr Position titlePosition{12, 34};
constexpr Position instructionsQuestion{12, 16};
constexpr Position preparePosition{17, 17};

// The message area: rows 17 to 22, columns 29 to 55. Most messages start in
// column 31 on row 18 and the rows below it; the wand's first line is row 17.
constexpr int messageTop = 17;
constexpr int messageBottom = 22;
constexpr int messageLeft = 29;
constexpr int messageWidth = 27;
constexpr int messageRow = 18;
constexpr int wandRow = 17;
constexpr int messageColumn = 31;
constexpr int hazardColumn = 30;
constexpr Position keyPrompt{22, 29};  // "<Press any key to Continue>"

// The command box, where keys and the room of a move are typed.
constexpr Position commandBox{21, 16};

// The status panel.
constexpr Position levelField{2, 14};
constexpr Position roomField{2, 28};
constexpr Position experienceField{2, 51};
constexpr Position goldField{2, 69};
constexpr Position goldBlank{2, 68};  // the gold field is blanked from one column earlier
constexpr Position speedField{7, 60};
constexpr Position strengthField{9, 60};
constexpr Position monsterPresence{5, 18};
constexpr Position monsterSpeedField{7, 22};
constexpr Position monsterStrengthField{9, 22};
constexpr Position treasureField{18, 9};
constexpr Position secretDoorField{13, 70};
constexpr Position slideField{16, 75};
constexpr Position gassField{20, 75};
constexpr Position magicField{22, 75};
constexpr Position adjacentRooms{13, 21};
constexpr int adjacentRoomsWidth = 42;

// The file prompts and the error shown under them.
constexpr Position filePrompt{12, 12};
constexpr Position fileError{14, 12};

constexpr Position deathMessage{13, 10};
constexpr Position helpRefusal{21, 1};

}  // namespace grulk
