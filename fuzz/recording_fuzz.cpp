// libFuzzer target: any bytes as a recording, replayed through the whole
// game as --replay --screens does. Every wait of the game takes an event, so
// a replay always ends; it may stop with a message, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "session/Replay.h"

using namespace grulk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // fmemopen takes no empty buffer
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    if (in == nullptr || out == nullptr) std::abort();
    {
        ScreenWriter writer(out);
        const ReplayOutcome outcome = replayRecording(in, writer);
        if (outcome.status != 0 && outcome.message.empty()) std::abort();  // a failure is always told
    }
    std::fclose(out);
    std::fclose(in);
    return 0;
}
