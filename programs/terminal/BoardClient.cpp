/*
 * Turns a URL into a checked board address and makes one blocking HTTP exchange with it.
 * boardAddress works on the text alone; callBoard then resolves the host, builds the request and
 * picks a TLS or a plain stream. Call runs connect, handshake, write and read as nested handlers
 * on an io_context that lives only for that exchange, so no connection or state passes from one
 * call to the next. Trouble on the way comes back as a failure text, while a status such as 404 is
 * an answer the caller must judge.
 */
#include "programs/terminal/BoardClient.h"

#include <chrono>
#include <functional>
#include <utility>  // before asio: Boost 1.74 needs it under C++20

#include "console/Version.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>

namespace grulk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The most an answer may hold: a page of the board is far less.
constexpr std::size_t maxAnswerBytes = 4 * 1024 * 1024;

bool isLoopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    beast::error_code error;
    const auto address = asio::ip::make_address(host, error);
    return !error && address.is_loopback();
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

Result<BoardAddress> boardAddress(const std::string& url) {
    BoardAddress address;
    std::string rest;
    if (url.rfind("https://", 0) == 0) {
        address.tls = true;
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else {
        return failure("'" + url + "' is not a board's address: it starts with https:// (or http:// on this machine)");
    }
    // From localhost:8631/grulk/ the authority is localhost:8631 and the base /grulk: closing
    // slashes go, because callBoard puts a target such as /api/daily straight after the base.
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    address.base = slash == std::string::npos ? "" : rest.substr(slash);
    while (!address.base.empty() && address.base.back() == '/') address.base.pop_back();
    if (address.base.find_first_of("?#% ") != std::string::npos || authority.find('@') != std::string::npos)
        return failure("'" + url + "' is not a board's address: no query, user or blank in it");
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        // [::1]:8631 has its ']' at 4, which gives the host ::1 and the port 8631. An IPv6 address
        // needs the brackets, since the branch below cuts at the first colon.
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return failure("'" + url + "' is not a board's address: a ']' is missing");
        address.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return failure("'" + url + "' is not a board's address: a port comes after ':'");
        if (!after.empty()) port = after.substr(1);
    } else {
        const std::size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (address.host.empty()) return failure("'" + url + "' is not a board's address: it names no host");
    // The digit and length tests come first so that std::stoi sees at most 99999 and cannot throw;
    // 0 and 70000 are then refused by value. An empty port, as after a lone ':', falls to the
    // scheme's default below.
    if (!port.empty() && (!allDigits(port) || port.size() > 5 || std::stoi(port) == 0 || std::stoi(port) > 65535))
        return failure("'" + url + "' is not a board's address: its port is 1 to 65535");
    address.port = port.empty() ? (address.tls ? "443" : "80") : port;
    if (!address.tls && !isLoopback(address.host))
        return failure("the board at '" + url +
                       "' would hear the name's secret in the clear: use https://, or http:// only on this machine");
    const bool v6 = address.host.find(':') != std::string::npos;
    // BoardCommands files names and secrets under this text, so a change in how it is put together
    // would leave names already kept unfound.
    address.text = std::string(address.tls ? "https://" : "http://") + (v6 ? "[" + address.host + "]" : address.host) +
                   (port.empty() ? "" : ":" + port) + address.base;
    return address;
}

namespace {

using Request = http::request<http::string_body>;

// The steps of one call, each run on the one io_context until it is done or
// the call's time is up.
template <class Stream>
class Call {
public:
    // Both references must outlive the Call. The handshake is passed in so that one chain of steps
    // serves both stream types; it has to call its argument with the outcome, or the chain stops
    // there.
    Call(asio::io_context& io, Stream& stream, std::function<void(std::function<void(beast::error_code)>)> handshake)
        : io_(io), stream_(stream), handshake_(std::move(handshake)) {
        parser_.body_limit(maxAnswerBytes);
    }

    // Good for one run only, as the parser, done_ and problem_ are not reset. The handlers may
    // capture by reference because they run only inside run_for below, while request and this Call
    // are still alive.
    Result<BoardAnswer> run(const tcp::resolver::results_type& endpoints, Request& request, int seconds) {
        beast::get_lowest_layer(stream_).async_connect(endpoints, [&](beast::error_code error, const auto&) {
            if (error) return fail("cannot connect", error);
            handshake_([&](beast::error_code shaken) {
                if (shaken) return fail("the secure connection failed", shaken);
                http::async_write(stream_, request, [&](beast::error_code written, std::size_t) {
                    if (written) return fail("cannot send to it", written);
                    http::async_read(stream_, buffer_, parser_, [&](beast::error_code read, std::size_t) {
                        if (read) return fail("its answer did not come whole", read);
                        done_ = true;
                    });
                });
            });
        });
        // Returns as soon as no handler is left to wait for. If neither done_ nor problem_ was set
        // by then, the seconds ran out in the middle of a step.
        io_.run_for(std::chrono::seconds(seconds));
        if (!done_ && problem_.empty()) problem_ = "no answer within " + std::to_string(seconds) + " s";
        if (!done_) return failure(problem_);
        BoardAnswer answer;
        const auto& response = parser_.get();
        answer.status = static_cast<int>(response.result_int());
        answer.body = response.body();
        if (const auto retry = response.find(http::field::retry_after); retry != response.end())
            answer.retryAfter = std::string(retry->value());
        return answer;
    }

private:
    void fail(const std::string& what, beast::error_code error) {
        problem_ = what + ": " + error.message();
        io_.stop();
    }

    asio::io_context& io_;
    Stream& stream_;
    std::function<void(std::function<void(beast::error_code)>)> handshake_;
    beast::flat_buffer buffer_;
    http::response_parser<http::string_body> parser_;
    std::string problem_;
    bool done_ = false;
};

}  // namespace

Result<BoardAnswer> callBoard(const BoardAddress& address, const BoardRequest& asked) {
    asio::io_context io;
    tcp::resolver resolver(io);
    beast::error_code error;
    const auto endpoints = resolver.resolve(address.host, address.port, error);
    if (error) return failure("cannot find the board's host " + address.host + ": " + error.message());

    Request request{asked.post ? http::verb::post : http::verb::get, address.base + asked.target, 11};
    const bool v6 = address.host.find(':') != std::string::npos;
    request.set(http::field::host, (v6 ? "[" + address.host + "]" : address.host) + ":" + address.port);
    request.set(http::field::user_agent, std::string("grulk/") + programVersion);
    request.set(http::field::accept, "application/json");
    if (!asked.secret.empty()) request.set("X-Grulk-Secret", asked.secret);
    if (asked.post) {
        request.set(http::field::content_type, "application/json");
        request.body() = asked.body;
    }
    request.keep_alive(false);
    // Sets Content-Length from the body, so it must come after the body is filled in.
    request.prepare_payload();

    Result<BoardAnswer> answer = failure("");
    if (address.tls) {
        ssl::context context(ssl::context::tls_client);
        context.set_default_verify_paths();
        // verify_peer checks the certificate's chain against the default authorities; that it was
        // issued for this host is checked only by the callback below, so both are needed.
        context.set_verify_mode(ssl::verify_peer);
        beast::ssl_stream<beast::tcp_stream> stream(io, context);
        stream.set_verify_callback(ssl::host_name_verification(address.host));
        // The host's name, so that a server of several sites shows this one's certificate.
        if (!v6 && SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str()) != 1)
            return failure("the secure connection could not name " + address.host);
        Call<beast::ssl_stream<beast::tcp_stream>> call(
            io, stream, [&](auto done) { stream.async_handshake(ssl::stream_base::client, std::move(done)); });
        answer = call.run(endpoints, request, asked.timeoutSeconds);
    } else {
        beast::tcp_stream stream(io);
        // Plain HTTP has no handshake: reporting success at once moves the chain on to the write.
        Call<beast::tcp_stream> call(io, stream, [](auto done) { done(beast::error_code{}); });
        answer = call.run(endpoints, request, asked.timeoutSeconds);
    }
    if (!answer) return failure("the board at " + address.text + ": " + answer.error());
    return answer;
}

}  // namespace grulk
