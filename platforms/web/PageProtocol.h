// Every call between the game and the page, in one list. The page's side is
// web/protocol.js: the page object it hands the module (Module.page) has one
// function for each call below, and it makes the calls the game exports.
// tests/web/protocol_check.py fails when a name is missing on either side.
#pragma once

#include <string>

#include <emscripten/em_macros.h>

// A call that waits for the page (ASYNCIFY), by the name EM_ASYNC_JS gives its import.
#define GRULK_WAITS(name) EM_IMPORT(__asyncjs__##name)

extern "C" {

// ---- The game's calls to the page (defined in PageProtocol.cpp).

// What the page must know of the game, as a JSON object.
void jsConstants(const char* json);
// An event of the game, or something that is not one (its seed, its score
// line, its recording): a kind and its text.
void jsNotify(const char* kind, const char* text);

// What changed on the screen: the characters of the changed runs as UTF-8
// text, and for each run its row, column and length (1-based), then its
// cells' colours, each one byte: foreground (0-15) + 16 when blinking, then
// 32 x background.
void jsPresent(const char* text, const void* changes, int count, int cursorRow, int cursorColumn);
void jsBell();
// The game in play, kept by the page in the background (it never waits for
// storage): its recording so far (text) and its saved-game bytes; and its
// record removed once the game has ended.
void jsKeep(const char* recording, const void* savedText, int length);
void jsForget();

// Waits (ASYNCIFY) until a key is there (1) or the time ran out (0); the
// milliseconds, forever when negative.
int jsWaitKey(double milliseconds) GRULK_WAITS(jsWaitKey);
// The next key typed, malloc'd: its text, or "\u0001" and the name of a key
// without one.
char* jsTakeKey();
void jsDropKeys();
// The time of day in seconds, to the hundredth.
double jsClock();

// The files (waits). Bytes cross as a length and a buffer the callee
// allocates: *out gets a malloc'd buffer of the returned length, or of the
// error text's when the status (2) says so; 1 when truncated.
int jsReadFile(const char* name, int limit, char** out, int* length) GRULK_WAITS(jsReadFile);
// The error text ("" on success), malloc'd.
char* jsWriteFile(const char* name, const void* bytes, int length) GRULK_WAITS(jsWriteFile);
char* jsRemoveFile(const char* name) GRULK_WAITS(jsRemoveFile);
// Whether the line was kept in the printout (waits).
int jsPrintLine(const char* line) GRULK_WAITS(jsPrintLine);

// Replays: the recording the page holds (malloc'd; for --continue, the kept
// game's, "" when it has none), a wait until the
// recording's clock reaches this many seconds at the pace the page sets, a
// file the replay saved, and the end: the screens shown and what stopped it.
char* jsReplayText();
void jsReplayWait(double seconds) GRULK_WAITS(jsReplayWait);
void jsReplaySaved(const char* name, const void* bytes, int length);
void jsReplayed(const char* screens, const char* message);

// The program's end: its exit status and what went wrong ("" when nothing).
void jsEnded(int status, const char* message);

// ---- The page's calls to the game (exported; defined by the program).

// The kept games' order and what is kept of them, for the score lines the
// page holds (one a line, in the order the games were played), as a JSON
// object, malloc'd: the score file's header, the lines' indexes in the
// list's order, and the indexes of the games whose recordings are kept.
char* grulkKeptGames(const char* lines);
// Whether the game would load these bytes as a saved game: "" when it would,
// else why not, in the words a load that refuses them shows; malloc'd. It
// never waits, so the page may call it while the game waits for the page.
char* grulkSavedGameProblem(const void* bytes, int length);
}

namespace grulk {

// What grulkKeptGames answers, computed by the program.
std::string keptGamesJson(const std::string& lines);
// What grulkSavedGameProblem answers, computed by the program.
std::string savedGameProblem(const std::string& bytes);

}  // namespace grulk
