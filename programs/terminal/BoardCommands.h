// The shared board from the terminal: the game of the day, a kept game sent,
// the board listed, and the names' secrets kept in the data folder.
#pragma once

#include <optional>
#include <string>

#include "console/Result.h"
#include "session/CommandLine.h"

namespace grulk {

// Which board: --server, else $GRULK_SERVER, else the default one.
std::string boardUrl(const Options& options);

// Why a recording may not go to the board, which takes only games that read
// no file; nullopt when it may.
std::optional<std::string> whyNotSendable(const std::string& recording);

// Each of these is a command: its exit status.
int playDaily(const Options& options);
int sendKeptGame(const Options& options);
int listBoard(const Options& options);
int showSecret(const Options& options);
int takeSecret(const Options& options);

}  // namespace grulk
