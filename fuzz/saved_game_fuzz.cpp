// libFuzzer target: any bytes as a saved-game file. A file the reader takes
// must write back to a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/SavedGameFormat.h"

using namespace grulk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GameState state;
    LevelMap map;
    if (!readSavedGameText(bytes, state, map).empty()) return 0;
    const std::string written = savedGameText(state, map);
    GameState again;
    LevelMap againMap;
    if (!readSavedGameText(written, again, againMap).empty()) std::abort();
    if (savedGameText(again, againMap) != written) std::abort();
    return 0;
}
