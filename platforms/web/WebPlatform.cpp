/*
 * Implements the game's platform on top of the calls to the page. Drawing sends the page only the
 * cells that differ from the last grid shown, then passes on a pending request to keep or forget
 * the game in play. Keys and files go through calls that suspend the game until the page answers,
 * and text or buffers the page allocated are copied and freed here.
 */
#include "platforms/web/WebPlatform.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/FileErrors.h"
#include "console/GridDiff.h"
#include "console/Keys.h"
#include "platforms/web/PageProtocol.h"

namespace grulk {

namespace {

// The names are the kinds the page's notify receives, so renaming one changes the protocol.
const char* eventName(Event::Kind kind) {
    switch (kind) {
        case Event::Kind::turn: return "turn";
        case Event::Kind::ending: return "ending";
        case Event::Kind::lineBegins: return "line-begins";
        case Event::Kind::lineEnds: return "line-ends";
        case Event::Kind::message: return "message";
        case Event::Kind::saved: return "saved";
        case Event::Kind::loaded: return "loaded";
        case Event::Kind::summary: return "summary";
    }
    return "";
}

// Takes over a malloc'd, terminated text from the page: the caller must not use or free the
// pointer afterwards.
std::string taken(char* text) {
    std::string result = text;
    std::free(text);
    return result;
}

}  // namespace

// Shared by the platform and by replays, so both compare with the same last grid.
void showInPage(const Grid& grid) {
    // The page has one screen, drawn whole when the game starts in it.
    static std::optional<Grid> shown;
    std::string text;
    std::string changes;
    for (const CellRun& run : changedRuns(shown, grid)) {
        // Three bytes open each run, so row, column and length must each fit in one byte.
        changes += {static_cast<char>(run.row), static_cast<char>(run.column), static_cast<char>(run.length)};
        for (int column = run.column; column < run.column + run.length; ++column) {
            const Cell& cell = grid.at(run.row, column);
            text += utf8Encode(cp437ToUnicode(cell.code));
            // Foreground 7, blinking, on background 1 gives 7 + 16 + 32 = 55. Black on black gives
            // 0, which is why the changes travel with a size and not as a terminated string.
            changes += static_cast<char>(cell.foreground + (cell.blink ? 16 : 0) + 32 * cell.background);
        }
    }
    // Stored only after the comparison; stored earlier, the grid would be compared with itself and
    // nothing would be sent.
    shown = grid;
    jsPresent(text.c_str(), changes.data(), static_cast<int>(changes.size()), grid.cursorRow, grid.cursorColumn);
}

void WebPlatform::present(const Grid& grid) {
    showInPage(grid);
    if (keep_) {
        jsKeep(keep_->recording.c_str(), keep_->savedText.data(), static_cast<int>(keep_->savedText.size()));
    }
    // Cleared so that a later screen does not send the same copy again.
    keep_.reset();
    if (forget_) jsForget();
    forget_ = false;
}

void WebPlatform::handOverConstants(const std::string& json) { jsConstants(json.c_str()); }

void WebPlatform::tell(const char* kind, const std::string& text) { jsNotify(kind, text.c_str()); }

// The page hears of every event but the saving and loading of its own copy of
// the game in play, and of the message area only when it says something new.
void WebPlatform::notify(const Event& event) {
    const bool ownCopy =
        (event.kind == Event::Kind::saved || event.kind == Event::Kind::loaded) && event.text == gameInPlay;
    if (ownCopy) return;
    if (event.kind == Event::Kind::message) {
        if (event.text == message_) return;
        message_ = event.text;
    }
    jsNotify(eventName(event.kind), event.text.c_str());
}

std::optional<Key> WebPlatform::readKey(std::optional<double> seconds) {
    // The page counts in milliseconds: 1.5 seconds become 1500, and no limit becomes -1, a wait
    // without end.
    if (!jsWaitKey(seconds ? *seconds * 1000 : -1)) return std::nullopt;
    const std::string key = taken(jsTakeKey());
    // A leading \x01 marks a key without text, whose name follows; other keys are their own text.
    if (!key.empty() && key[0] == '\x01') return keyNamed(key.substr(1));
    return key;
}

void WebPlatform::dropTypedAhead() { jsDropKeys(); }
void WebPlatform::bell() { jsBell(); }
double WebPlatform::clockSeconds() { return jsClock(); }

Result<void> WebPlatform::printLine(const std::string& line) {
    if (jsPrintLine(line.c_str()) != 0) return {};
    // The page says only whether the line was kept, so each failure is reported as a device fault.
    return failure(fileErrors::deviceFault);
}

Result<FileBytes> WebPlatform::readFile(const std::string& name, std::size_t limit) {
    char* buffer = nullptr;
    int length = 0;
    const int status = jsReadFile(name.c_str(), static_cast<int>(limit), &buffer, &length);
    // Built from the length, since a file may hold zero bytes and the buffer has no terminator.
    std::string bytes(buffer, static_cast<std::size_t>(length));
    std::free(buffer);
    // An empty error text is no error: an empty file.
    if (status == 2 && !bytes.empty()) return failure(std::move(bytes));
    return FileBytes{std::move(bytes), status == 1};
}

Result<void> WebPlatform::replaceFile(const std::string& name, const std::string& bytes) {
    return resultOfErrorText(taken(jsWriteFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size()))));
}

Result<void> WebPlatform::removeFile(const std::string& name) {
    return resultOfErrorText(taken(jsRemoveFile(name.c_str())));
}

}  // namespace grulk
