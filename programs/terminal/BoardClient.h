// The terminal's side of a shared board: its address, one HTTP call to it
// (https through OpenSSL, plain http only to this machine, since a name's
// secret travels), and the JSON its answers hold.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A JSON value as the board's answers hold them.
struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    std::string text;  // a string's, a number's digits, "true" or "false"
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // A member, or a null value when there is none.
    const JsonValue& operator[](const std::string& name) const;
    std::optional<long long> whole() const;
};

// The value, or nullopt unless the text is one JSON value (nested at most 32 deep).
std::optional<JsonValue> readJson(const std::string& text);

}  // namespace grulk
