#include "platforms/web/WebPlatform.h"

#include <cstdlib>
#include <string>

#include <emscripten.h>

#include "console/Cp437.h"
#include "console/FileErrors.h"
#include "console/GridDiff.h"
#include "console/Keys.h"

namespace grulk {

namespace {

// The page's side of each call is the page object it gave the module (Module.page).

// What changed on the screen: the characters of the changed runs as UTF-8
// text, and for each run its row, column and length (1-based), then its
// cells' colours, each one byte: foreground (0-15) + 16 when blinking, then
// 32 x background. The bodies below are JavaScript.
// clang-format off
EM_JS(void, jsPresent, (const char* text, const void* changes, int count, int cursorRow, int cursorColumn),
      { Module.page.present(UTF8ToString(text), HEAPU8.slice(changes, changes + count), cursorRow, cursorColumn); });

// Resolves with 1 when a key is there, 0 when the time (ms, or forever when
// negative) ran out.
EM_ASYNC_JS(int, jsWaitKey, (double milliseconds), { return await Module.page.waitKey(milliseconds); });

// The next key typed: its text, or "\u0001" and the name of a key without one.
EM_JS(char*, jsTakeKey, (), {
    const key = Module.page.takeKey();
    const size = lengthBytesUTF8(key) + 1;
    const text = _malloc(size);
    stringToUTF8(key, text, size);
    return text;
});

EM_JS(void, jsConstants, (const char* json), { Module.page.constants(UTF8ToString(json)); });
EM_JS(void, jsNotify, (const char* kind, const char* text),
      { Module.page.notify(UTF8ToString(kind), UTF8ToString(text)); });

EM_JS(void, jsDropKeys, (), { Module.page.dropKeys(); });
EM_JS(void, jsBell, (), { Module.page.bell(); });

EM_JS(double, jsClock, (), {
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
           Math.floor(now.getMilliseconds() / 10) / 100;
});

// Bytes cross as a length and a buffer the callee allocates: *out gets a
// malloc'd buffer of the returned length, or of the error text's when the
// status says so.
EM_ASYNC_JS(int, jsReadFile, (const char* name, int limit, char** out, int* length), {
    const result = await Module.page.readFile(UTF8ToString(name), limit);
    const bytes = result.error !== undefined ? new TextEncoder().encode(result.error) : result.bytes;
    const buffer = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, buffer);
    setValue(out, buffer, "i32");
    setValue(length, bytes.length, "i32");
    return result.error !== undefined ? 2 : (result.truncated ? 1 : 0);
});

// The error text ("" on success), malloc'd.
EM_ASYNC_JS(char*, jsWriteFile, (const char* name, const void* bytes, int length), {
    const error = await Module.page.writeFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
    const size = lengthBytesUTF8(error) + 1;
    const text = _malloc(size);
    stringToUTF8(error, text, size);
    return text;
});

EM_ASYNC_JS(char*, jsRemoveFile, (const char* name), {
    const error = await Module.page.removeFile(UTF8ToString(name));
    const size = lengthBytesUTF8(error) + 1;
    const text = _malloc(size);
    stringToUTF8(error, text, size);
    return text;
});

EM_ASYNC_JS(int, jsPrintLine, (const char* line), { return await Module.page.printLine(UTF8ToString(line)) ? 1 : 0; });
// clang-format on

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

std::string taken(char* text) {
    std::string result = text;
    std::free(text);
    return result;
}

}  // namespace

void showInPage(const Grid& grid) {
    // The page has one screen, drawn whole when the game starts in it.
    static std::optional<Grid> shown;
    std::string text;
    std::string changes;
    for (const CellRun& run : changedRuns(shown, grid)) {
        changes += {static_cast<char>(run.row), static_cast<char>(run.column), static_cast<char>(run.length)};
        for (int column = run.column; column < run.column + run.length; ++column) {
            const Cell& cell = grid.at(run.row, column);
            text += utf8Encode(cp437ToUnicode(cell.code));
            changes += static_cast<char>(cell.foreground + (cell.blink ? 16 : 0) + 32 * cell.background);
        }
    }
    shown = grid;
    jsPresent(text.c_str(), changes.data(), static_cast<int>(changes.size()), grid.cursorRow, grid.cursorColumn);
}

void WebPlatform::present(const Grid& grid) {
    if (keep_) replaceFile(gameInPlay, *keep_);
    keep_.reset();
    if (forget_) removeFile(gameInPlay);
    forget_ = false;
    showInPage(grid);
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
    if (!jsWaitKey(seconds ? *seconds * 1000 : -1)) return std::nullopt;
    const std::string key = taken(jsTakeKey());
    if (!key.empty() && key[0] == '\x01') return keyNamed(key.substr(1));
    return key;
}

void WebPlatform::dropTypedAhead() { jsDropKeys(); }
void WebPlatform::bell() { jsBell(); }
double WebPlatform::clockSeconds() { return jsClock(); }

std::string WebPlatform::printLine(const std::string& line) {
    return jsPrintLine(line.c_str()) != 0 ? std::string() : fileErrors::deviceFault;
}

FileRead WebPlatform::readFile(const std::string& name, std::size_t limit) {
    char* buffer = nullptr;
    int length = 0;
    const int status = jsReadFile(name.c_str(), static_cast<int>(limit), &buffer, &length);
    std::string bytes(buffer, static_cast<std::size_t>(length));
    std::free(buffer);
    FileRead file;
    if (status == 2) file.error = bytes;
    else file.bytes = bytes;
    file.truncated = status == 1;
    return file;
}

std::string WebPlatform::replaceFile(const std::string& name, const std::string& bytes) {
    return taken(jsWriteFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size())));
}

std::string WebPlatform::removeFile(const std::string& name) { return taken(jsRemoveFile(name.c_str())); }

}  // namespace grulk
