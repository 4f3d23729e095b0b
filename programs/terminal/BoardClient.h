// The terminal's side of a shared board: its address, one HTTP call to it
// (https through OpenSSL, plain http only to this machine, since a name's
// secret travels). Its answers are JSON, for readJson (console/JsonText.h).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "console/JsonText.h"
#include "console/Result.h"

namespace grulk {

// The board a player talks to when neither --server nor GRULK_SERVER names one.
inline constexpr const char* defaultBoard = "http://127.0.0.1:8631";

struct BoardAddress {
    bool tls = false;
    std::string host;  // without the brackets of an IPv6 address
    std::string port;
    std::string base;  // a path the API is under ("" or "/grulk")
    std::string text;  // as the player reads it: scheme://host[:port][base]
};

// A URL as a board's address: http or https, a host, a port, a path; plain
// http only to a loopback address (localhost, 127.0.0.0/8, [::1]).
Result<BoardAddress> boardAddress(const std::string& url);

struct BoardAnswer {
    int status = 0;
    std::string body;
    std::string retryAfter;  // the Retry-After of a busy board
};

struct BoardRequest {
    bool post = false;        // else GET
    std::string target = {};  // "/api/daily?x=1", under the address's base
    std::string body = {};    // JSON, for a POST
    std::string secret = {};  // sent as X-Grulk-Secret when not empty
    int timeoutSeconds = 30;  // the whole call: connecting, sending, the answer
};

// One request and its answer; a failure to reach the board, to speak TLS
// with it or an answer that did not come in time is a Failure naming it.
Result<BoardAnswer> callBoard(const BoardAddress& address, const BoardRequest& request);

}  // namespace grulk
