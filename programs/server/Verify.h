// A game sent to the board, verified by replaying its recording through the
// game itself, with no terminal: what it is worth is the replay's own result.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "board/Board.h"
#include "console/Result.h"

namespace grulk {

constexpr std::size_t maxRecordingBytes = 256 * 1024;
constexpr int maxKeyReads = 20000;

// The verified game, or why it is refused (a sentence for the sender).
Result<VerifiedGame> verifyRecording(const std::string& recording);

// verifyRecording in a child process of its own, under a limit of CPU time:
// a replay that fails, crashes or overruns ends only itself.
Result<VerifiedGame> verifyInChild(const std::string& recording,
                                   std::chrono::milliseconds cpu = std::chrono::seconds(1));

}  // namespace grulk
