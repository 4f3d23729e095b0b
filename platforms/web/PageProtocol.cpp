/*
 * Carries each call between the C++ game and the JavaScript page that hosts it. The imports are
 * JavaScript bodies that turn C pointers into strings or byte arrays, call Module.page, and copy
 * any text or bytes it answers into malloc'd memory that the C++ caller frees. Those made with
 * EM_ASYNC_JS suspend the caller until the page's promise settles. The two exports at the end run
 * the other way: the page calls them, and frees the text they return.
 */
#include "platforms/web/PageProtocol.h"

#include <cstdlib>
#include <cstring>

#include <emscripten.h>

// Each import's page side is the function of that name of the page object
// (Module.page); the bodies below are JavaScript.
// clang-format off
EM_JS(void, jsConstants, (const char* json), { Module.page.constants(UTF8ToString(json)); });
EM_JS(void, jsNotify, (const char* kind, const char* text),
      { Module.page.notify(UTF8ToString(kind), UTF8ToString(text)); });

// The slice copies the bytes out of the module's memory, so the page may hold them after the
// caller's buffer is gone. The count is in bytes, not in runs or cells.
EM_JS(void, jsPresent, (const char* text, const void* changes, int count, int cursorRow, int cursorColumn),
      { Module.page.present(UTF8ToString(text), HEAPU8.slice(changes, changes + count), cursorRow, cursorColumn); });
EM_JS(void, jsBell, (), { Module.page.bell(); });
EM_JS(void, jsKeep, (const char* recording, const void* bytes, int length),
      { Module.page.keep(UTF8ToString(recording), HEAPU8.slice(bytes, bytes + length)); });
EM_JS(void, jsForget, (), { Module.page.forget(); });

EM_ASYNC_JS(int, jsWaitKey, (double milliseconds), { return await Module.page.waitKey(milliseconds); });
// lengthBytesUTF8 leaves out the terminator that stringToUTF8 writes, hence the extra byte: a key
// of one two-byte character takes three.
EM_JS(char*, jsTakeKey, (), {
    const key = Module.page.takeKey();
    const size = lengthBytesUTF8(key) + 1;
    const text = _malloc(size);
    stringToUTF8(key, text, size);
    return text;
});
EM_JS(void, jsDropKeys, (), { Module.page.dropKeys(); });
EM_JS(double, jsClock, (), {
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
           Math.floor(now.getMilliseconds() / 10) / 100;
});

// File bytes and error text share one buffer, and only the status tells them apart. The spare byte
// keeps the allocation above zero for an empty file; no terminator is written, so the caller must
// go by the length.
EM_ASYNC_JS(int, jsReadFile, (const char* name, int limit, char** out, int* length), {
    const result = await Module.page.readFile(UTF8ToString(name), limit);
    const bytes = result.error !== undefined ? new TextEncoder().encode(result.error) : result.bytes;
    const buffer = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, buffer);
    setValue(out, buffer, "i32");
    setValue(length, bytes.length, "i32");
    return result.error !== undefined ? 2 : (result.truncated ? 1 : 0);
});
// The bytes are copied before the wait begins, so the page works on its own copy.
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

EM_JS(char*, jsReplayText, (), {
    const text = Module.page.replayText();
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});
EM_ASYNC_JS(void, jsReplayWait, (double seconds), { await Module.page.replayWait(seconds); });
EM_JS(void, jsReplaySaved, (const char* name, const void* bytes, int length),
      { Module.page.replaySaved(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });
EM_JS(void, jsReplayed, (const char* screens, const char* message),
      { Module.page.replayed(UTF8ToString(screens), UTF8ToString(message)); });

EM_JS(void, jsEnded, (int status, const char* message), { Module.page.ended(status, UTF8ToString(message)); });
// clang-format on

namespace {

// An answer to the page, malloc'd: the page frees it.
char* copied(const std::string& answer) {
    // The size leaves out the terminator, which the page needs to find the end. It must come from
    // malloc, not new, to match the page's free.
    char* copy = static_cast<char*>(std::malloc(answer.size() + 1));
    std::memcpy(copy, answer.c_str(), answer.size() + 1);
    return copy;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* grulkKeptGames(const char* lines) { return copied(grulk::keptGamesJson(lines)); }

// The length is passed since a zero byte may stand among the bytes and must not end them.
extern "C" EMSCRIPTEN_KEEPALIVE char* grulkSavedGameProblem(const void* bytes, int length) {
    const char* first = static_cast<const char*>(bytes);
    return copied(grulk::savedGameProblem(std::string(first, static_cast<std::size_t>(length))));
}
