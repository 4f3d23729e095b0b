#include "platforms/terminal/TerminalPlatform.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef bell  // a terminfo capability macro, and the name of our platform call

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/CellLook.h"
#include "console/Cp437.h"
#include "console/GridDiff.h"
#include "console/Keys.h"
#include "platforms/terminal/DiskFiles.h"
#include "platforms/terminal/TerminalSignals.h"

namespace grulk {

namespace {

// What gives the terminal back after a crash: leave the alternate screen,
// show the cursor, plain colours, keypad off.
std::string restoreText() {
    std::string text;
    for (const char* name : {"rmcup", "cnorm", "sgr0", "rmkx"}) {
        const char* capability = tigetstr(name);
        if (capability != nullptr && capability != reinterpret_cast<char*>(-1)) text += capability;
    }
    return text;
}

bool isForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

bool hasCapability(const char* name) {
    const char* text = tigetstr(name);
    return text != nullptr && text != reinterpret_cast<char*>(-1);
}

// A DOS colour's curses colour: curses numbers the first eight as ANSI does,
// and the bright ones 8 above them where the terminal has 16.
short cursesColour(int dos) { return static_cast<short>(dosColours[dos].ansi); }
static_assert(COLOR_RED == 1 && COLOR_YELLOW == 3 && COLOR_BLUE == 4 && COLOR_WHITE == 7);

// Line-drawing for terminals without Unicode; other codes as near ASCII as can be.
chtype fallbackCharacter(std::uint8_t code) {
    switch (code) {
        // clang-format off
        case 179: case 186: return ACS_VLINE;
        case 196: case 205: return ACS_HLINE;
        case 218: case 201: case 213: case 214: return ACS_ULCORNER;
        case 191: case 187: case 183: case 184: return ACS_URCORNER;
        case 192: case 200: case 211: case 212: return ACS_LLCORNER;
        case 217: case 188: case 189: case 190: return ACS_LRCORNER;
        case 195: case 204: case 198: case 199: return ACS_LTEE;
        case 180: case 185: case 181: case 182: return ACS_RTEE;
        case 194: case 203: case 209: case 210: return ACS_TTEE;
        case 193: case 202: case 207: case 208: return ACS_BTEE;
        case 197: case 206: case 215: case 216: return ACS_PLUS;
        // clang-format on
        default: break;
    }
    if (code >= 32 && code < 127) return code;
    return '?';
}

// For the screen printed after the game, where line-drawing is not available.
char asciiCharacter(std::uint8_t code) {
    if (code >= 32 && code < 127) return static_cast<char>(code);
    if (code == 179 || code == 186) return '|';
    if (code == 196 || code == 205) return '-';
    if (code >= 180 && code <= 218) return '+';
    return '?';
}

}  // namespace

// Only the character type follows the environment (the keyboard and the
// screen need it); numbers are always read and written with a point.
void setUpLocale() { std::setlocale(LC_CTYPE, ""); }

Result<void> TerminalPlatform::start() {
    setUpLocale();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return failure("the game needs a terminal for its input and output");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return failure("the game needs TERM to name the terminal type");
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK)
        return failure(std::string("the terminal type '") + term + "' is not known");
    if (!hasCapability("cup") || tigetflag("hc") > 0)
        return failure(std::string("the cursor cannot be positioned on terminal type '") + term + "'");
    const std::string restore = restoreText();
    canBlink_ = hasCapability("blink");
    del_curterm(cur_term);

    takeSignals(restore);  // before curses starts, so it keeps ours for SIGINT and SIGTERM
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        const char* rowsSet = std::getenv("LINES");
        const char* columnsSet = std::getenv("COLUMNS");
        if (rowsSet != nullptr || columnsSet != nullptr)
            return failure(std::string("the window size in LINES/COLUMNS cannot be used (") +
                           (rowsSet ? rowsSet : "unset") + "x" + (columnsSet ? columnsSet : "unset") + ")");
        return failure(std::string("the terminal type '") + term + "' cannot be started");
    }
    open_ = true;
    cbreak();  // keeps the signal keys: Ctrl-C interrupts, Ctrl-Z suspends
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    withoutFlowControl();
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    const char* noColour = std::getenv("NO_COLOR");
    colours_ = has_colors() && (noColour == nullptr || *noColour == '\0');
    if (colours_) {
        start_color();
        sixteenColours_ = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
        useDefaultColours();
    }
    return {};
}

// Ctrl-S and Ctrl-Q are keys for the game, not a freeze of its output; the
// shell's modes (flow control included) come back with endwin.
void TerminalPlatform::withoutFlowControl() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
}

TerminalPlatform::~TerminalPlatform() { close(false); }

void TerminalPlatform::close(bool keepScreen) {
    if (!open_) return;
    open_ = false;
    if (screenWasCutOff()) {
        // The terminal took nothing: curses gives up into /dev/null, and the
        // terminal gets its modes and the restore strings where it can.
        endwin();
        std::fflush(stdout);
        restoreCutOffTerminal();
        return;
    }
    writeScreen([] { endwin(); });
    if (keepScreen && haveGrid_) printKeptScreen();
    std::fflush(stdout);
    restoreCutOffTerminal();
}

// The screen's bytes go out with the ending signals let in, so that a
// terminal that takes nothing cannot hold the game past SIGTERM, SIGHUP or
// SIGINT; the next wait for a key then ends the game.
// Once an ending signal has come, no other will cut a write off: the screen
// is written only where the terminal takes bytes within a second.
void TerminalPlatform::writeOut() {
    if (pendingSignal() != 0) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&out, 1, 1000) <= 0) return;
    }
    writeScreen([] { refresh(); });
}

// An 80x24 window shows 24 of the 25 rows (see present); anything smaller
// shows the notice.
bool TerminalPlatform::tooSmall() const { return LINES < screenRows - 1 || COLS < screenColumns; }

// The first grid row the window shows: row 2 while a 24-row window must show
// the cursor on row 25.
int TerminalPlatform::firstShownRow(const Grid& grid) const {
    return LINES < screenRows && grid.cursorRow == screenRows ? 2 : 1;
}

int TerminalPlatform::shownRows() const { return std::min(LINES, screenRows); }

// What lies outside the game's screen keeps the terminal's own colours, as
// the terminal cleared it: curses never draws there. Pair 0, which curses
// returns to after every update, is the colours of play where the terminal
// has all 16, so that most updates need no colour setting at all; elsewhere
// it is the terminal's own colours.
void TerminalPlatform::useDefaultColours() {
    const int playPairIndex = playColour * 8 + playBackground;
    if (sixteenColours_ && assume_default_colors(cursesColour(playColour), cursesColour(playBackground)) == OK)
        pairs_[playPairIndex] = playPair;
    else use_default_colors();
}

int TerminalPlatform::colourPair(int foreground, int background) {
    const int index = foreground * 8 + background;
    if (pairs_[index] == unassigned) {
        pairs_[index] = nextPair_++;
        init_pair(pairs_[index], cursesColour(foreground), cursesColour(background));
    }
    return pairs_[index];
}

void TerminalPlatform::draw(int row, int column, const Cell& cell) {
    attr_t attributes = A_NORMAL;
    short pair = 0;
    const bool bright = cell.foreground >= 8;
    if (colours_) {
        const int foreground = sixteenColours_ ? cell.foreground : cell.foreground & 7;
        if (bright && !sixteenColours_) attributes |= A_BOLD;
        pair = static_cast<short>(colourPair(foreground, cell.background));
        if (cell.blink) attributes |= A_BLINK;
    } else {
        // Without colours, a colour that marks an item shows as bold, blinking or reverse.
        if (bright && cell.foreground != playColour) attributes |= A_BOLD;
        if (cell.blink) attributes |= canBlink_ ? A_BLINK : A_REVERSE;
    }
    if (utf8_) {
        const wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.code)), L'\0'};
        cchar_t character{};
        setcchar(&character, text, attributes, pair, nullptr);
        mvadd_wch(row - 1, column - 1, &character);
    } else {
        mvaddch(row - 1, column - 1, fallbackCharacter(cell.code) | attributes | COLOR_PAIR(pair));
    }
}

void TerminalPlatform::present(const Grid& grid) {
    last_ = grid;
    haveGrid_ = true;
    if (!open_) return;
    if (tooSmall()) {
        showSizeNotice();
        writeOut();
        shown_.reset();
        return;
    }
    const int first = firstShownRow(grid);
    if (first != shownFirstRow_) {
        shown_.reset();
        shownFirstRow_ = first;
    }
    for (const CellRun& run : changedRuns(shown_, grid)) {
        if (run.row < first || run.row >= first + shownRows()) continue;
        for (int column = run.column; column < run.column + run.length; ++column)
            draw(run.row - first + 1, column, grid.at(run.row, column));
    }
    shown_ = grid;
    move(grid.cursorRow - first, std::min(grid.cursorColumn, screenColumns) - 1);
    writeOut();
}

// In place of the game while the window is too small, in short lines that
// even a narrow window shows whole; the game waits for the window (readKey).
void TerminalPlatform::showSizeNotice() {
    const std::string notice[] = {
        "Grulk needs a window of " + std::to_string(screenColumns) + "x" + std::to_string(screenRows - 1) + ";",
        "this one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ":",
        "please enlarge this window.",
        "The game waits; Ctrl-C ends it.",
    };
    erase();
    int row = 0;
    for (const std::string& line : notice)
        if (row < LINES) mvaddnstr(row++, 0, line.c_str(), COLS);
}

void TerminalPlatform::redrawAll() {
    shown_.reset();
    clearok(curscr, TRUE);
    if (haveGrid_) present(last_);
}

// One key from curses, if one is ready; resizes are handled here and are not keys.
std::optional<Key> TerminalPlatform::takeKey() {
    wint_t character = 0;
    const int kind = get_wch(&character);
    if (kind == ERR) return std::nullopt;
    if (kind == KEY_CODE_YES) {
        switch (character) {
            case KEY_RESIZE: redrawAll(); return std::nullopt;
            case KEY_ENTER: return Key(1, keys::enter);
            case KEY_BACKSPACE: return Key(1, keys::backspace);
            case KEY_UP: return keyNamed("ArrowUp");
            case KEY_DOWN: return keyNamed("ArrowDown");
            case KEY_LEFT: return keyNamed("ArrowLeft");
            case KEY_RIGHT: return keyNamed("ArrowRight");
            case KEY_HOME: return keyNamed("Home");
            case KEY_END: return keyNamed("End");
            case KEY_PPAGE: return keyNamed("PageUp");
            case KEY_NPAGE: return keyNamed("PageDown");
            case KEY_IC: return keyNamed("Insert");
            case KEY_DC: return keyNamed("Delete");
            default: break;
        }
        if (character >= KEY_F(1) && character <= KEY_F(12)) {
            std::string name(1, 'F');
            name += std::to_string(character - KEY_F(1) + 1);
            return keyNamed(name);
        }
        return keyNamed("");
    }
    if (character == keys::lineFeed) return Key(1, keys::enter);
    return utf8Encode(static_cast<char32_t>(character));
}

// Takes every key typed, in order, into the keys typed ahead; true when an
// ending signal came between two of them. Keys past the bound are dropped
// wholesale, as long as they keep coming, so that a long paste ends at once
// and a Ctrl-C behind it is seen.
bool TerminalPlatform::takeTypedKeys() {
    for (;;) {
        if (pending_.size() >= maxTypedAhead) {
            dropFlood();
            return false;
        }
        const auto key = takeKey();
        if (!key) return false;
        pending_.push_back(*key);
        if (letWaitingSignalsIn()) return true;
    }
}

// Reads the flood and drops it, as long as it keeps coming. The bytes are
// read (not flushed) so that the terminal that writes them is woken to write
// the rest, and a Ctrl-C behind them arrives.
void TerminalPlatform::dropFlood() {
    constexpr timespec now{};
    constexpr timespec moreWithin{0, 1000000};  // 1 ms
    char dropped[65536];
    for (const timespec* wait = &now;; wait = &moreWithin) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // The ending signals come in here too, and end the dropping.
        if (ppoll(&input, 1, wait, &waitMask()) <= 0 || (input.revents & POLLIN) == 0) return;
        if (read(STDIN_FILENO, dropped, sizeof dropped) <= 0) return;
    }
}

// Back from a stop: in the foreground the terminal gets the game's modes and
// the whole screen again; in the background, setting the modes stops the game
// again (SIGTTOU) until it is brought to the foreground.
void TerminalPlatform::resume() {
    reset_prog_mode();
    if (isForeground()) redrawAll();
}

// Keys are taken from curses as they come and kept in order, at most
// maxTypedAhead of them. While the window is too small the game is held:
// the keys typed at the notice are dropped, as they were not typed at the
// game, and the time the notice shows does not count against a timed wait.
std::optional<Key> TerminalPlatform::readKey(std::optional<double> seconds) {
    using Clock = std::chrono::steady_clock;
    double shownSeconds = 0;  // waited while the game showed
    auto mark = Clock::now();
    bool held = tooSmall();  // the window was too small through the last wait
    for (;;) {
        const auto now = Clock::now();
        if (!held) shownSeconds += std::chrono::duration<double>(now - mark).count();
        mark = now;
        noteSignal();
        if (ending_) {
            // The game in hand completes its command; the next wait for a key ends it.
            if (seconds) return std::nullopt;
            throw *ending_;
        }
        if (takeContinued()) resume();
        const std::size_t typedBefore = pending_.size();
        const bool signalled = takeTypedKeys();
        // The window as the keys just taken (a resize among them) left it.
        if (held || tooSmall()) pending_.resize(std::min(pending_.size(), typedBefore));
        held = tooSmall();
        if (signalled) continue;  // a signal came between two keys
        if (!pending_.empty() && !tooSmall()) {
            Key key = pending_.front();
            pending_.pop_front();
            return key;
        }
        timespec remaining{};
        timespec* limit = nullptr;
        if (seconds && !tooSmall()) {
            const double left = *seconds - shownSeconds;
            if (left <= 0) return std::nullopt;
            // A day at most for each wait: the loop waits again for the rest.
            const auto nanoseconds = static_cast<long long>(std::min(left, 86400.0) * 1e9) + 1;
            remaining.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
            remaining.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
            limit = &remaining;
        }
        // The ending signals are let through only while waiting here.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&input, 1, limit, &waitMask());
        if (ready < 0) {
            if (errno == EINTR) continue;  // a signal, or a resize for curses to report
            hangUp();
            continue;
        }
        if (ready == 0) continue;
        if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hangUp();
            continue;
        }
        // Readable with nothing to read is the end of the input, a hang-up,
        // but only for the terminal's foreground process: in the background
        // it is the shell's input, and the game waits to be brought back.
        int waiting = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0) {
            if (isForeground()) hangUp();
            else resume();
        }
    }
}

// SIGINT and SIGQUIT end the game at once: the player chose to end it.
// SIGTERM and SIGHUP, like the terminal hanging up, let the game keep what
// is in play (see readKey).
void TerminalPlatform::noteSignal() {
    const int signal = pendingSignal();
    if (signal == 0 || (ending_ && ending_->signal == signal)) return;
    if (signal == SIGINT || signal == SIGQUIT) throw ProgramExit{128 + signal, signal};
    if (!ending_) ending_ = ProgramExit{128 + signal, signal, true};
}

void TerminalPlatform::hangUp() {
    if (!ending_) ending_ = ProgramExit{128 + SIGHUP, 0, true};
}

void TerminalPlatform::dropTypedAhead() {
    pending_.clear();
    if (open_) flushinp();
}

void TerminalPlatform::bell() {
    if (open_) beep();
}

double TerminalPlatform::clockSeconds() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    const long hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(hundredths) / 100.0;
}

void TerminalPlatform::seedRandom(std::uint32_t seed) { random_.seed(seed); }

float TerminalPlatform::randomUniform() { return random_.next(); }

Result<FileBytes> TerminalPlatform::readFile(const std::string& name, std::size_t limit) {
    return readFileFromDisk(name, limit);
}

Result<void> TerminalPlatform::replaceFile(const std::string& name, const std::string& bytes) {
    return replaceFileOnDisk(name, bytes);
}

Result<void> TerminalPlatform::removeFile(const std::string& name) { return removeFileFromDisk(name); }

Result<void> TerminalPlatform::printLine(const std::string& line) {
    Result<void> printed = appendLineToFile(printoutFile, line);
    printedAny_ = printedAny_ || printed.ok();
    return printed;
}

// After endwin the terminal shows its normal screen again; the game's last
// screen is printed there, the rows the window showed up to the last used
// one, in its colours (or, without colours, its marks as bold, blinking or
// reverse). No line end follows a row in the window's last line, which would
// scroll the first row away.
void TerminalPlatform::printKeptScreen() const {
    const int first = firstShownRow(last_);
    const int last = first + shownRows() - 1;
    int lastRow = std::max(last_.cursorRow, first);
    for (int row = last; row > lastRow; --row) {
        bool blank = true;
        for (int column = 1; column <= screenColumns; ++column) blank = blank && last_.at(row, column).code == ' ';
        if (!blank) {
            lastRow = row;
            break;
        }
    }
    std::string out;
    for (int row = first; row <= lastRow; ++row) {
        const Cell* previous = nullptr;
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = last_.at(row, column);
            if (previous == nullptr || !sameLook(*previous, cell)) out += keptLook(cell);
            previous = &cell;
            if (utf8_) out += utf8Encode(cp437ToUnicode(cell.code));
            else out += asciiCharacter(cell.code);
        }
        out += "\033[0m";
        if (row < lastRow || lastRow - first + 1 < LINES) out += "\n";
    }
    std::fputs(out.c_str(), stdout);
}

// The SGR sequence of a cell on the kept screen; without colours, the marks.
std::string TerminalPlatform::keptLook(const Cell& cell) const {
    if (colours_) return cellLook(cell);
    std::string sgr = "\033[0";
    if (cell.foreground >= 8 && cell.foreground != playColour) sgr += ";1";
    if (cell.blink) sgr += canBlink_ ? ";5" : ";7";
    return sgr + "m";
}

}  // namespace grulk
