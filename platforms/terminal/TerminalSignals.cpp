#include "platforms/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace grulk {

namespace {

volatile std::sig_atomic_t arrived = 0;
volatile std::sig_atomic_t continued = 0;

// Filled before any handler is installed; a handler only reads them.
char restoreBytes[256];
std::size_t restoreLength = 0;
termios savedTermios{};
bool haveSavedTermios = false;
sigset_t maskForWaits;
// The screen's write: while it runs, an ending signal turns standard output
// into /dev/null, so that a write stuck on a terminal that takes nothing
// (and retried by curses) ends; the terminal is kept in terminalOut.
int nullOut = -1;
int terminalOut = -1;
volatile std::sig_atomic_t writingScreen = 0;
volatile std::sig_atomic_t screenDiverted = 0;

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals that would kill the game with the terminal left raw: a crash, and
// the ones whose default is to end a program that does not expect them.
constexpr int crashSignals[] = {SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL, SIGABRT, SIGUSR1,   SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP, SIGSTKFLT, SIGPWR,  SIGIO};

void onEndingSignal(int signal) {
    arrived = signal;
    if (writingScreen != 0 && screenDiverted == 0 && nullOut >= 0) {
        dup2(nullOut, STDOUT_FILENO);
        screenDiverted = 1;
    }
}
void onContinue(int) { continued = 1; }

void onCrash(int signal) {
    if (restoreLength > 0) {
        const ssize_t ignored = write(STDOUT_FILENO, restoreBytes, restoreLength);
        (void)ignored;
    }
    if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void takeSignals(const std::string& restoreText) {
    restoreLength = std::min(restoreText.size(), sizeof restoreBytes);
    std::memcpy(restoreBytes, restoreText.data(), restoreLength);
    haveSavedTermios = tcgetattr(STDIN_FILENO, &savedTermios) == 0;
    nullOut = open("/dev/null", O_WRONLY | O_CLOEXEC);
    terminalOut = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);

    // A file-size limit, or a pipe nobody reads, must fail a write, not kill the game.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    ending.sa_flags = 0;  // no SA_RESTART: the wait must return to see the flag
    for (const int signal : endingSignals) sigaction(signal, &ending, nullptr);
    struct sigaction crash {};
    crash.sa_handler = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND;
    for (const int signal : crashSignals) sigaction(signal, &crash, nullptr);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &crash, nullptr);
    struct sigaction resume {};
    resume.sa_handler = onContinue;
    sigemptyset(&resume.sa_mask);
    resume.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &resume, nullptr);

    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : endingSignals) sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &maskForWaits);
    for (const int signal : endingSignals) sigdelset(&maskForWaits, signal);
}

int pendingSignal() { return arrived; }

bool letWaitingSignalsIn() {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return false;
    bool any = false;
    for (const int signal : endingSignals) any = any || sigismember(&waiting, signal) == 1;
    if (!any) return false;
    const timespec none{};
    ppoll(nullptr, 0, &none, &maskForWaits);  // the handler runs, and the wait ends at once
    return true;
}

bool takeContinued() {
    if (continued == 0) return false;
    continued = 0;
    return true;
}

const sigset_t& waitMask() { return maskForWaits; }

void writeScreen(const std::function<void()>& write) {
    if (screenDiverted != 0) return;
    sigset_t before;
    sigprocmask(SIG_SETMASK, &maskForWaits, &before);
    writingScreen = 1;
    write();
    writingScreen = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool screenWasCutOff() { return screenDiverted != 0; }

void restoreCutOffTerminal() {
    if (screenDiverted == 0 || terminalOut < 0) return;
    dup2(terminalOut, STDOUT_FILENO);
    // What the terminal never took is dropped, so that there is room for the
    // restore strings and the last lines; the modes come back at once.
    tcflush(STDOUT_FILENO, TCOFLUSH);
    if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 1000) > 0) {
        const ssize_t ignored = write(STDOUT_FILENO, restoreBytes, restoreLength);
        (void)ignored;
    }
    screenDiverted = 0;
}

void dieBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    std::raise(signal);  // pending while blocked; delivered as the mask opens
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal);
}

}  // namespace grulk
