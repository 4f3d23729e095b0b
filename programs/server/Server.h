// The board's HTTP server: the API under /api/, the privacy page and the
// page's precompressed site.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/Board.h"
#include "console/Result.h"

namespace grulk {

struct ServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8631;
    std::string site;  // empty: no page
    std::optional<std::string> trustedProxy;
    int replays = 0;          // at once; 0: one a core
    int queued = 0;           // waiting beyond those; 0: twice the replays
    int sendsPerMinute = 10;  // games one address may send
    int threads = 2;          // for the connections
    int requestSeconds = 10;  // a whole request within this
    // Tests only: the seconds of Unix time to use for "now".
    std::optional<std::int64_t> fixedTime;
};

// Serves until SIGTERM or SIGINT, then finishes the requests in flight.
// Prints "listening on ADDRESS:PORT" on standard output once it takes requests.
Result<void> serveBoard(Board& board, const ServerOptions& options);

// The UTC date of a Unix time, YYYY-MM-DD.
std::string utcDay(std::int64_t seconds);

}  // namespace grulk
