// Signals while the terminal is in the game's hands. The signals that end the
// game (INT, TERM, HUP, QUIT) only set a flag, and are blocked except inside
// the wait for a key, so that one arriving just before the wait still ends
// it. A crash, or a signal the game has no use for (USR1, ALRM, XCPU, the
// real-time ones...), writes the restore strings prepared at start-up, then
// dies of its signal. SIGPIPE and SIGXFSZ are ignored: the write fails instead.
#pragma once

#include <csignal>
#include <functional>
#include <string>

namespace grulk {

// Installs the handlers and blocks the ending signals; restoreText is what
// gives the terminal back (written by a crash handler, so it must be ready).
void takeSignals(const std::string& restoreText);

// The ending signal that has arrived, or 0.
int pendingSignal();

// Lets an ending signal that waits, blocked, arrive now (between two keys,
// with more typed keys still to read); whether one did.
bool letWaitingSignalsIn();

// Whether the game was continued after a stop since the last call.
bool takeContinued();

// The signal mask to wait with: the ending signals let through.
const sigset_t& waitMask();

// Runs the screen's write with the ending signals let in: one that comes
// while the terminal takes nothing cuts the write off (standard output goes
// to /dev/null from then on), so that the game still ends. Nothing is
// written once the screen was cut off.
void writeScreen(const std::function<void()>& write);
// Whether an ending signal cut the screen's write off.
bool screenWasCutOff();
// After a cut-off: standard output back on the terminal, what it never took
// dropped, its modes restored and the restore strings written if it takes them.
void restoreCutOffTerminal();

// Ends the program by the signal itself, so that a parent sees it killed by it.
[[noreturn]] void dieBySignal(int signal);

}  // namespace grulk
