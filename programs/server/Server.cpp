/*
 * Serves the board of games, and optionally a site's files, over HTTP. Each connection reads one
 * request at a time on its own strand, and route picks the answer. A sent game takes a longer
 * path: it waits in a bounded pool, a worker verifies it and adds it to the board, and the answer
 * is posted back to the strand. One mutex guards the reading and changing of the board's games.
 * SIGTERM or SIGINT stops new connections and closes idle ones; the server returns once the
 * requests in flight are answered.
 */
#include "programs/server/Server.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>  // before asio: Boost 1.74 needs it under C++20
#include <vector>

#include "board/Secrets.h"
#include "console/JsonText.h"
#include "console/NumberFormat.h"
#include "programs/server/Json.h"
#include "programs/server/Verify.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>

namespace grulk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Year, month and day are zero-padded and run from the largest unit to the smallest, so comparing
// two of these strings compares the days; recording() relies on that. gmtime_r fills the caller's
// own tm, where gmtime would share one between threads.
std::string utcDay(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
    return day;
}

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// This bounds the body as it was sent. sendGame measures the recording again once its escapes are
// undone.
constexpr std::size_t maxBodyBytes = 3 * maxRecordingBytes;  // JSON escapes may triple it
constexpr std::size_t maxHeaderBytes = 8 * 1024;

// route sends this text unchanged for /privacy. It makes statements about what is stored, logged
// and shown, so a change to any of those calls for a change here.
const char* const privacyPage = R"(<!doctype html>
<html lang="en"><meta charset="utf-8"><title>Grulk's board: privacy</title>
<h1>What the board keeps and shows</h1>
<p>Public: every key of each game sent, with any file name typed during play
and the name given to the printout; the times of day the recording holds; when
each game arrived; the name it was sent under.</p>
<p>Not kept: addresses. The server holds them in memory, for the limit of games
a minute, and never stores or logs them with a name.</p>
<p>The board keeps and serves a game's recording only up to its ending
screen.</p>
<p>With its secret a name can delete any of its games, or itself with all its
games. The operator can remove a game or a name and refuse names.</p>
</html>
)";

// A bounded pool of replays: at most `workers` at once and `capacity` waiting.
class ReplayPool {
public:
    // The capacity counts only jobs still waiting, as a running one has left the queue: 4 workers
    // and a capacity of 8 can have 12 jobs in hand.
    ReplayPool(int workers, int capacity) : capacity_(static_cast<std::size_t>(capacity)) {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    }
    ~ReplayPool() { stop(); }

    // Never waits for room, so a network thread that calls it is not held up. False means the job
    // will not run, and the caller has to answer the request itself.
    bool trySubmit(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() >= capacity_) return false;
        jobs_.push_back(std::move(job));
        ready_.notify_one();
        return true;
    }
    // Runs what is queued, then ends the workers.
    void stop() {
        {
            // The flag changes under the mutex so that a worker between testing its condition and
            // falling asleep cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        // Server::run stops the pool and the destructor stops it again; joinable() is false by
        // then, which makes the second call do nothing.
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                // The condition is tested before sleeping and after each wake-up, so a job queued
                // while every worker was busy is found without a new signal.
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // An empty queue here can only mean that the pool is stopping. While jobs remain,
                // a stopping worker still takes them, so what was accepted gets run.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run with the mutex released; otherwise one replay would block the other workers and
            // everyone who submits.
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::size_t capacity_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Games sent a minute by one address; an IPv6 /64 is one address.
class SendLimit {
public:
    explicit SendLimit(int perMinute) : perMinute_(perMinute) {}
    // Keeps a sliding window for each sender: times a minute old or older drop off the front, and
    // what is left is counted. With a limit of 3 and games at 0, 10 and 20 seconds, one at 30 is
    // refused and one at 60 is allowed, since the first has just expired.
    bool allow(const std::string& who, std::chrono::steady_clock::time_point now) {
        std::lock_guard lock(mutex_);
        auto& times = sent_[who];
        while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
        // A refused attempt is not recorded, so trying again too early does not lengthen the wait.
        if (static_cast<int>(times.size()) >= perMinute_) return false;
        times.push_back(now);
        // Senders who never return would stay in the map, so a large map is swept. The sender just
        // recorded survives it, as its newest time is now.
        if (sent_.size() > 100000) forgetQuiet(now);
        return true;
    }

private:
    // Called with the mutex held. The newest time is at the back, so if that one has expired, so
    // have the rest. The test for an empty deque comes first because back() needs an element.
    void forgetQuiet(std::chrono::steady_clock::time_point now) {
        for (auto it = sent_.begin(); it != sent_.end();)
            it = it->second.empty() || now - it->second.back() >= std::chrono::minutes(1) ? sent_.erase(it) : ++it;
    }
    std::mutex mutex_;
    int perMinute_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> sent_;
};

// Makes the key the send limit counts by. An IPv4 address that arrives in IPv6 form gets the same
// key as its plain form, so one sender is not counted twice over.
std::string addressKey(const asio::ip::address& address) {
    if (address.is_v6()) {
        const auto v6 = address.to_v6();
        if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
        auto bytes = v6.to_bytes();
        // Clears the last 8 of the 16 bytes, which leaves the 64-bit network part: every host in
        // that network shares one count.
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }
    return address.to_string();
}

std::string number(float value) { return bareNumber(value); }

Response answer(const Request& request, http::status status, const std::string& json) {
    Response response{status, request.version()};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.body() = json + "\n";
    response.keep_alive(request.keep_alive());
    // Sets the length header from the body, so it must follow the last change to the body.
    response.prepare_payload();
    return response;
}

Response refusal(const Request& request, http::status status, const std::string& reason) {
    return answer(request, status, "{\"error\":" + jsonString(reason) + "}");
}

// Accepts digits only: no sign, no blanks, no empty text. Leading zeros pass, so 007 is 7.
std::optional<std::int64_t> wholeNumber(const std::string& text, std::int64_t most) {
    // Eighteen digits stay below the 64-bit maximum of about 9.2e18, so the loop cannot overflow
    // before the value is compared with the caller's limit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

// Turns each %XX into its byte: %41 becomes 4 * 16 + 1 = 65, the letter A. A plus sign stays a
// plus sign. The result may hold any byte, zero included, so callers check what they cannot use.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: in "%4" the second is missing, and the whole text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return out;
}

// Splits before decoding, so an escaped & or = stays part of its value. For
// "/api/board?seed=7&limit=5" it gives seed 7 and limit 5. Without a question mark the map is
// empty.
std::map<std::string, std::string> queryOf(std::string_view target) {
    std::map<std::string, std::string> query;
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return query;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t equals = pair.find('=');
        const auto key = percentDecoded(pair.substr(0, equals));
        // A key without an equals sign gets an empty value, which count() still finds.
        const auto value = percentDecoded(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        // A pair with a broken escape is left out without an error, and a key that comes twice
        // keeps its last value.
        if (key && value) query[*key] = *value;
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return query;
}

// The extension comes with its dot and is matched exactly. One not listed is sent as plain bytes.
const char* contentType(const std::string& extension) {
    static const std::map<std::string, const char*> types = {{".html", "text/html; charset=utf-8"},
                                                             {".js", "text/javascript"},
                                                             {".mjs", "text/javascript"},
                                                             {".css", "text/css"},
                                                             {".json", "application/json"},
                                                             {".webmanifest", "application/manifest+json"},
                                                             {".wasm", "application/wasm"},
                                                             {".png", "image/png"},
                                                             {".svg", "image/svg+xml"},
                                                             {".woff2", "font/woff2"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".ico", "image/x-icon"}};
    const auto found = types.find(extension);
    return found == types.end() ? "application/octet-stream" : found->second;
}

// Reads the whole file into memory. Directories, absent files and files that cannot be opened all
// give nullopt, which site() turns into "no such file".
std::optional<std::string> fileBytes(const std::filesystem::path& path) {
    // With an error code the check answers false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Server;

// One client's socket and its cycle of read, handle and send. Its handlers run on the connection's
// strand, so its members need no lock. Each pending operation holds a shared_ptr to it; when an
// end of the cycle starts no new operation, the last pointer goes and the socket closes.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
    void start();
    void closeIfIdle();
    tcp::endpoint peer() const {
        beast::error_code error;
        return stream_.socket().remote_endpoint(error);
    }

private:
    void read();
    void handle();
    void send(Response response);

    beast::tcp_stream stream_;
    // Kept from one request to the next, since a read may already have taken in the start of the
    // following request.
    beast::flat_buffer buffer_;
    // Made anew for each request, as a parser reads only one message. The request that handle()
    // passes on lives in it until the next read().
    std::optional<http::request_parser<http::string_body>> parser_;
    // A member because the asynchronous write uses it after send() has returned.
    Response response_;
    Server& server_;
    // True from the moment a request is complete until its answer is written; closeIfIdle leaves
    // such a connection alone.
    bool busy_ = false;
};

class Server {
public:
    // Without a queue size in the options, twice the number of workers may wait: 8 workers give 16
    // places.
    Server(Board& board, const ServerOptions& options)
        : board_(board),
          options_(options),
          acceptor_(io_),
          signals_(io_, SIGTERM, SIGINT),
          limit_(options.sendsPerMinute),
          pool_(workers(options), options.queued > 0 ? options.queued : 2 * workers(options)) {}

    // Blocks until a signal has drained the server. The failures it returns all come from setting
    // up the listening socket, before anything is served.
    Result<void> run() {
        beast::error_code error;
        const auto address = asio::ip::make_address(options_.address, error);
        if (error) return failure("not an address to listen on: " + options_.address);
        const tcp::endpoint endpoint(address, options_.port);
        acceptor_.open(endpoint.protocol(), error);
        // Lets the port be bound again soon after a restart, while old connections on it still
        // linger. It has to be set before bind.
        if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor_.bind(endpoint, error);
        if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error)
            return failure("cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " +
                           error.message());
        // The port is read back from the socket, so a configured port of 0 shows the one the
        // system chose. The flush matters when the output is a pipe, where the line would
        // otherwise sit in the buffer.
        std::printf("listening on %s:%u\n", options_.address.c_str(), acceptor_.local_endpoint().port());
        std::fflush(stdout);
        signals_.async_wait([this](beast::error_code, int) { drain(); });
        accept();
        std::vector<std::thread> threads;
        // Counts from 1 because the calling thread serves too: 4 threads are 3 started here and
        // this one.
        for (int i = 1; i < std::max(1, options_.threads); ++i) threads.emplace_back([this] { io_.run(); });
        io_.run();
        for (auto& thread : threads) thread.join();
        // Stopped after the network threads: each queued game holds a work guard that keeps them
        // running until its answer is posted.
        pool_.stop();
        return {};
    }

    const ServerOptions& options() const { return options_; }
    bool draining() const { return draining_; }
    // Takes only the entry out of the list. The connection itself lives on until its running
    // handler lets go.
    void forget(Connection* connection) {
        std::lock_guard lock(connectionsMutex_);
        connections_.erase(connection);
    }

    // The answer to one request; may answer later, through `reply`.
    void route(const Request& request, const tcp::endpoint& peer, std::function<void(Response)> reply);

private:
    static int workers(const ServerOptions& options) {
        if (options.replays > 0) return options.replays;
        // hardware_concurrency() may answer 0 when it cannot tell, so at least one worker is made
        // sure of.
        return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    }

    void accept() {
        // Each accepted socket gets a strand of its own, so one connection's handlers never
        // overlap while different connections run in parallel.
        acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code error, tcp::socket socket) {
            // Closing the acceptor also completes this wait, with an error; returning here ends
            // the chain, so that run() can finish.
            if (draining_) return;
            if (!error) {
                auto connection = std::make_shared<Connection>(std::move(socket), *this);
                {
                    std::lock_guard lock(connectionsMutex_);
                    // Listed before it starts, so that its own forget() cannot come before the
                    // entry it should remove.
                    connections_[connection.get()] = connection;
                }
                connection->start();
            }
            // Waits for the next client even after a failed accept, so one bad attempt does not
            // stop the server from listening.
            accept();
        });
    }

    void drain() {
        // Set before the connections are visited: one that is just finishing an answer either sees
        // the flag itself or is caught idle by closeIfIdle.
        draining_ = true;
        beast::error_code ignored;
        acceptor_.close(ignored);
        std::vector<std::shared_ptr<Connection>> open;
        {
            // The lock covers only the copying. A weak pointer that no longer locks belongs to a
            // connection already going away.
            std::lock_guard lock(connectionsMutex_);
            for (auto& [key, weak] : connections_)
                if (auto connection = weak.lock()) open.push_back(connection);
        }
        for (auto& connection : open) connection->closeIfIdle();
    }

    std::int64_t now() const {
        // A fixed time in the options replaces the clock for arrivals and for the current day; the
        // send limit runs on the steady clock and is not affected.
        return options_.fixedTime ? *options_.fixedTime : static_cast<std::int64_t>(std::time(nullptr));
    }
    std::string sender(const Request& request, const tcp::endpoint& peer) const;
    Response daily(const Request& request);
    void sendGame(const Request& request, const tcp::endpoint& peer, std::function<void(Response)> reply);
    Response list(const Request& request);
    Response recording(const Request& request, std::int64_t id);
    Response removeGame(const Request& request, std::int64_t id);
    Response removeName(const Request& request, const std::string& name);
    Response site(const Request& request, const std::string& path);

    Board& board_;
    // Held for single calls on the board, never while a game is verified, so reading the list does
    // not wait for a replay.
    std::mutex boardMutex_;
    ServerOptions options_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    asio::signal_set signals_;
    SendLimit limit_;
    std::atomic<bool> draining_{false};
    std::mutex connectionsMutex_;
    // Weak pointers, so the list never keeps a connection alive; it exists for drain() to find
    // those still open.
    std::map<Connection*, std::weak_ptr<Connection>> connections_;
    // Declared last and so destroyed first: its workers are joined while the mutexes and the
    // connections they use still exist.
    ReplayPool pool_;
};

// Called from the accept handler, outside the connection's strand, so the first read is moved onto
// it.
void Connection::start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
}

// May be called from any thread: the test and the closing run on the strand, where busy_ and the
// parser do not change meanwhile.
void Connection::closeIfIdle() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        // A request partly come is in flight: it is read whole and answered.
        const bool started = self->buffer_.size() > 0 || (self->parser_ && self->parser_->got_some());
        if (!self->busy_ && !started) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
            // Cancels the waiting read, whose handler then gets an error and takes the connection
            // off the list.
            self->stream_.close();
        }
    });
}

void Connection::read() {
    parser_.emplace();
    parser_->body_limit(maxBodyBytes);
    parser_->header_limit(maxHeaderBytes);
    // Also bounds what is buffered, with room for the largest allowed header and body together.
    buffer_.max_size(maxBodyBytes + maxHeaderBytes);
    // The whole request within the limit, however slowly it comes.
    stream_.expires_after(std::chrono::seconds(server_.options().requestSeconds));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error == http::error::body_limit || error == http::error::buffer_overflow ||
            error == http::error::header_limit) {
            // No whole request was parsed, so a blank one stands in for the answer. Keep-alive is
            // off because the unread rest of the body would otherwise be taken for the next
            // request.
            Request request;
            request.version(11);
            request.keep_alive(false);
            self->busy_ = true;
            self->send(refusal(request, http::status::payload_too_large, "the request is too large"));
            return;
        }
        // Covers the client closing, the time running out and a malformed request: there is no
        // answer, and the connection ends with this handler.
        if (error) {
            self->server_.forget(self.get());
            return;
        }
        self->handle();
    });
}

void Connection::handle() {
    busy_ = true;
    stream_.expires_never();  // a replay may wait in the queue
    auto self = shared_from_this();
    const Request& request = parser_->get();
    // The server runs until the answer is sent, even while a replay has it.
    auto work = std::make_shared<asio::executor_work_guard<asio::any_io_executor>>(stream_.get_executor());
    // The reply may come from a pool worker, so the sending is posted to the strand. The guard
    // goes only after that post, which leaves no moment in which the server could run out of work
    // and stop.
    server_.route(request, peer(), [self, work](Response response) {
        asio::post(self->stream_.get_executor(),
                   [self, response = std::move(response)]() mutable { self->send(std::move(response)); });
    });
}

void Connection::send(Response response) {
    response_ = std::move(response);
    // Tells the client that the connection ends here. Drain may also begin after this line, so the
    // flag is tested again once the answer is written.
    if (server_.draining()) response_.keep_alive(false);
    // Sets a time limit again, since handle() had switched it off: a client that does not take its
    // answer is cut off.
    stream_.expires_after(std::chrono::seconds(server_.options().requestSeconds));
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->busy_ = false;
        if (error || !self->response_.keep_alive() || self->server_.draining()) {
            beast::error_code ignored;
            // Ends only the sending side, after the answer has been passed to the system.
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->server_.forget(self.get());
            return;
        }
        self->read();
    });
}

// Finds whom a game is counted against. The forwarding header is read only when the direct peer is
// the configured proxy, as other clients could write what they like in it.
std::string Server::sender(const Request& request, const tcp::endpoint& peer) const {
    if (options_.trustedProxy && peer.address().to_string() == *options_.trustedProxy) {
        const auto forwarded = request.find("X-Forwarded-For");
        if (forwarded != request.end()) {
            std::string list(forwarded->value());
            // A proxy adds the address it saw at the end, so only the last entry is its own word:
            // from "a, b" this takes "b". What stands before it came with the request.
            const std::size_t comma = list.rfind(',');
            std::string last = list.substr(comma == std::string::npos ? 0 : comma + 1);
            // If the entry is all blanks, the first erase empties it, and the second then starts
            // at npos + 1, which is 0. The empty text fails to parse and the peer's address is
            // used.
            last.erase(0, last.find_first_not_of(' '));
            last.erase(last.find_last_not_of(' ') + 1);
            beast::error_code error;
            const auto address = asio::ip::make_address(last, error);
            if (!error) return addressKey(address);
        }
    }
    return addressKey(peer.address());
}

// Calls reply exactly once on each path: at once for everything but a game that is queued, whose
// worker does it later. The path is compared without its query and still escaped.
void Server::route(const Request& request, const tcp::endpoint& peer, std::function<void(Response)> reply) {
    const std::string target(request.target());
    const std::string path = target.substr(0, target.find('?'));
    const auto method = request.method();
    // Everything outside /api/ is a page or a file, and so only read.
    if (path.rfind("/api/", 0) != 0) {
        if (method != http::verb::get && method != http::verb::head)
            return reply(refusal(request, http::status::method_not_allowed, "only GET here"));
        if (path == "/privacy") {
            Response response{http::status::ok, request.version()};
            response.set(http::field::content_type, "text/html; charset=utf-8");
            response.body() = privacyPage;
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            return reply(std::move(response));
        }
        return reply(site(request, path));
    }
    if (path == "/api/daily" && method == http::verb::get) return reply(daily(request));
    if (path == "/api/board" && method == http::verb::get) return reply(list(request));
    if (path == "/api/games" && method == http::verb::post) return sendGame(request, peer, std::move(reply));
    const std::string games = "/api/games/";
    if (path.rfind(games, 0) == 0) {
        std::string rest = path.substr(games.size());
        // The suffix has 10 characters: "12/recording" becomes "12". The length must be greater
        // than 10, so a bare "/recording" is not cut down to an empty id but fails as a number.
        const bool wantsRecording = rest.size() > 10 && rest.substr(rest.size() - 10) == "/recording";
        if (wantsRecording) rest.resize(rest.size() - 10);
        // 2^53 is the end of the range in which a JavaScript number holds every whole number
        // exactly.
        const auto id = wholeNumber(rest, std::int64_t{1} << 53);
        if (!id) return reply(refusal(request, http::status::not_found, "no such game"));
        if (wantsRecording && method == http::verb::get) return reply(recording(request, *id));
        if (!wantsRecording && method == http::verb::delete_) return reply(removeGame(request, *id));
        // The id is well formed but the method does not fit; whether such a game exists has not
        // been looked up.
        return reply(refusal(request, http::status::method_not_allowed, "not a method for a game"));
    }
    const std::string names = "/api/names/";
    if (path.rfind(names, 0) == 0 && method == http::verb::delete_) {
        // Decoded after the query was cut off, so a name may hold a question mark or a slash if it
        // is escaped.
        const auto name = percentDecoded(path.substr(names.size()));
        if (!name) return reply(refusal(request, http::status::bad_request, "the name is damaged"));
        return reply(removeName(request, *name));
    }
    return reply(refusal(request, http::status::not_found, "no such call"));
}

// The seed comes from the board's daily key and the UTC day, by the same call with which sendGame
// works out the seed of a game's day of arrival.
Response Server::daily(const Request& request) {
    const std::string day = utcDay(now());
    return answer(request, http::status::ok,
                  "{\"day\":" + jsonString(day) + ",\"seed\":" + std::to_string(daySeed(board_.dailyKey(), day)) + "}");
}

// The cheap checks run here on the network thread; verifying and storing run in the pool. The
// order matters for the limit: a wrong content type costs the sender nothing, but from there on
// each attempt counts, also one with a broken body or one that finds the queue full.
void Server::sendGame(const Request& request, const tcp::endpoint& peer, std::function<void(Response)> reply) {
    const auto type = request.find(http::field::content_type);
    // Parameters are cut off: "application/json; charset=utf-8" counts as "application/json".
    const std::string mediaType =
        type == request.end() ? "" : std::string(type->value().substr(0, type->value().find(';')));
    if (mediaType != "application/json")
        return reply(refusal(request, http::status::unsupported_media_type, "a game comes as application/json"));
    if (!limit_.allow(sender(request, peer), std::chrono::steady_clock::now()))
        return reply(
            refusal(request, http::status::too_many_requests,
                    "at most " + std::to_string(options_.sendsPerMinute) + " games a minute from one address"));
    auto body = readJsonObject(request.body());
    if (!body || !body->count("name") || !body->count("recording"))
        return reply(refusal(request, http::status::bad_request,
                             "the body should be a JSON object with a name and a recording"));
    Sender from{(*body)["name"], std::nullopt};
    if (body->count("secret")) from.secret = (*body)["secret"];
    // A secret in the header takes precedence over one in the body. With neither, the board is
    // asked to add the game without a secret.
    if (const auto header = request.find("X-Grulk-Secret"); header != request.end())
        from.secret = std::string(header->value());
    if (!isValidName(from.name))
        return reply(refusal(request, http::status::bad_request,
                             "a name is 1 to 20 printable ASCII characters, no blank at either end"));
    std::string text = std::move((*body)["recording"]);
    // Needed besides the body limit, which leaves room for escapes: a recording without any could
    // be three times too long and still come through.
    if (text.size() > maxRecordingBytes)
        return reply(refusal(request, http::status::payload_too_large, "the recording is larger than 256 KiB"));
    // Taken before the queue, so a game sent just before midnight UTC belongs to that day even if
    // its replay starts after it.
    const std::int64_t arrived = now();
    const auto version = request.version();
    const bool keepAlive = request.keep_alive();
    // Runs after this function has returned, so it owns what it needs. reply is copied and not
    // moved, because it is still needed below when the pool refuses the job.
    auto job = [this, from, text = std::move(text), arrived, version, keepAlive, reply] {
        Request shape;
        shape.version(version);
        shape.keep_alive(keepAlive);
        // The slow part, done before the board's mutex is taken.
        const Result<VerifiedGame> game = verifyInChild(text);
        if (!game) return reply(refusal(shape, http::status::unprocessable_entity, "refused: " + game.error()));
        const std::string day = utcDay(arrived);
        Result<AddOutcome> added = [&] {
            // Adding the game is one step under the lock, so the place it returns cannot be mixed
            // up with another game's.
            std::lock_guard lock(boardMutex_);
            return board_.add(*game, from, {arrived, day, daySeed(board_.dailyKey(), day)});
        }();
        // The cause goes to the server's log; the sender gets only a general answer.
        if (!added) {
            std::fprintf(stderr, "grulk-server: %s\n", added.error().c_str());
            return reply(refusal(shape, http::status::service_unavailable, "the board could not keep the game"));
        }
        // A refusal by the board is not a failure: the call worked, and the reason decides between
        // 400 and 403.
        switch (added->refusal) {
            case SenderRefusal::none: break;
            case SenderRefusal::badName:
                return reply(refusal(shape, http::status::bad_request, "the name is not one the board takes"));
            case SenderRefusal::refusedName:
                return reply(refusal(shape, http::status::forbidden, "the board refuses that name"));
            case SenderRefusal::wrongSecret:
                return reply(refusal(shape, http::status::forbidden, "that name is taken: its secret is needed"));
        }
        const StoredGame& stored = added->stored;
        std::string json = "{\"id\":" + std::to_string(stored.id) + ",\"place\":" + std::to_string(stored.place) +
                           ",\"board\":" + jsonString(stored.board) + ",\"ending\":" + jsonString(game->ending) +
                           ",\"score\":" + number(game->score) + ",\"level\":" + number(game->level);
        if (stored.furtherTry) json += ",\"furtherTry\":true";
        if (stored.alreadyKept) json += ",\"alreadyKept\":true";
        // Included only when the board hands one back with the stored game; the sender has to be
        // given it here, as no other answer carries it.
        if (stored.secret) json += ",\"secret\":" + jsonString(*stored.secret);
        json += "}";
        // 201 for a game newly stored, 200 for one the board already had.
        reply(answer(shape, stored.alreadyKept ? http::status::ok : http::status::created, json));
    };
    // Fails when the queue is full or the pool is stopping. The game is not kept, and the client
    // is told to try again in two seconds.
    if (!pool_.trySubmit(std::move(job))) {
        Response busy = refusal(request, http::status::service_unavailable, "the board is busy: try again soon");
        busy.set(http::field::retry_after, "2");
        reply(std::move(busy));
    }
}

// Without a day or a seed the query keeps its default kind; when both are given, the day wins and
// the seed is not even checked. Parameters it does not know are ignored.
Response Server::list(const Request& request) {
    auto query = queryOf(std::string(request.target()));
    BoardQuery board;
    if (query.count("day")) {
        board.kind = BoardQuery::Kind::day;
        board.day = query["day"];
        if (board.day.size() != 10) return refusal(request, http::status::bad_request, "a day is YYYY-MM-DD");
    } else if (query.count("seed")) {
        // The limit is 2^32 - 1, so the cast below loses nothing.
        const auto seed = wholeNumber(query["seed"], 4294967295LL);
        if (!seed) return refusal(request, http::status::bad_request, "a seed is 0 to 4294967295");
        board.kind = BoardQuery::Kind::seed;
        board.seed = static_cast<std::uint32_t>(*seed);
    }
    if (query.count("offset")) {
        const auto offset = wholeNumber(query["offset"], std::int64_t{1} << 40);
        if (!offset) return refusal(request, http::status::bad_request, "offset is a whole number");
        board.offset = *offset;
    }
    if (query.count("limit")) {
        const auto limit = wholeNumber(query["limit"], boardPageLimit);
        // wholeNumber has no lower limit, so a page of zero games is turned away here.
        if (!limit || *limit == 0)
            return refusal(request, http::status::bad_request, "limit is 1 to " + std::to_string(boardPageLimit));
        board.limit = static_cast<int>(*limit);
    }
    // The rows are copied out under the lock, and the JSON is built after it is released.
    const Result<std::vector<BoardRow>> rows = [&] {
        std::lock_guard lock(boardMutex_);
        return board_.list(board);
    }();
    if (!rows) return refusal(request, http::status::service_unavailable, "the board could not be read");
    std::string json = "{\"games\":[";
    for (const BoardRow& row : *rows) {
        // Before the first row the text ends in the opening bracket; after it, in a closing brace,
        // so commas come only between rows.
        if (json.back() != '[') json += ",";
        json += "{\"place\":" + std::to_string(row.place) + ",\"id\":" + std::to_string(row.id) +
                ",\"name\":" + jsonString(row.name) + ",\"ending\":" + jsonString(row.ending) +
                ",\"score\":" + number(row.score) + ",\"level\":" + number(row.level) +
                ",\"total\":" + number(row.total) + ",\"seed\":" + std::to_string(row.seed) +
                ",\"arrived\":" + std::to_string(row.arrived) + (row.furtherTry ? ",\"furtherTry\":true" : "") + "}";
    }
    return answer(request, http::status::ok, json + "]}");
}

// The lookup can end in three ways: it fails (503), it works but finds nothing (404), or it finds
// a recording, which may still be held back.
Response Server::recording(const Request& request, std::int64_t id) {
    const auto found = [&] {
        std::lock_guard lock(boardMutex_);
        return board_.recording(id);
    }();
    if (!found) return refusal(request, http::status::service_unavailable, "the board could not be read");
    if (!*found) return refusal(request, http::status::not_found, "no such recording");
    // Both days are in the sortable form of utcDay, so this holds back the current day's
    // recordings, and they open up at midnight UTC. A recording without a day is never held back.
    if (!(*found)->day.empty() && (*found)->day >= utcDay(now()))
        return refusal(request, http::status::forbidden, "the day's games can be watched once the day ends");
    Response response{http::status::ok, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = (*found)->text;
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    return response;
}

// Keeps an absent header (nullopt) apart from one that is there but empty.
std::optional<std::string> headerValue(const Request& request, const char* name) {
    const auto found = request.find(name);
    if (found == request.end()) return std::nullopt;
    return std::string(found->value());
}

Response Server::removeGame(const Request& request, std::int64_t id) {
    const auto name = headerValue(request, "X-Grulk-Name");
    const auto secret = headerValue(request, "X-Grulk-Secret");
    if (!name || !secret) return refusal(request, http::status::forbidden, "the name and its secret are needed");
    const auto removed = [&] {
        std::lock_guard lock(boardMutex_);
        return board_.removeGame(id, Sender{*name, *secret});
    }();
    if (!removed) return refusal(request, http::status::service_unavailable, "the board could not remove it");
    // One answer for an unknown id, a wrong name and a wrong secret, so the reply does not tell
    // which of them was wrong.
    if (!*removed) return refusal(request, http::status::forbidden, "no such game of that name and secret");
    return answer(request, http::status::ok, "{\"removed\":" + std::to_string(id) + "}");
}

// The name comes from the path, already decoded; the secret is taken only from the header, never
// from the address.
Response Server::removeName(const Request& request, const std::string& name) {
    const auto secret = headerValue(request, "X-Grulk-Secret");
    if (!secret) return refusal(request, http::status::forbidden, "the name's secret is needed");
    const auto removed = [&] {
        std::lock_guard lock(boardMutex_);
        return board_.removeName(name, *secret);
    }();
    if (!removed) return refusal(request, http::status::service_unavailable, "the board could not remove it");
    if (!*removed) return refusal(request, http::status::forbidden, "no such name with that secret");
    return answer(request, http::status::ok, "{\"removed\":" + jsonString(name) + "}");
}

Response Server::site(const Request& request, const std::string& rawPath) {
    if (options_.site.empty()) return refusal(request, http::status::not_found, "this board serves no page");
    // Decoded first, so the checks below see an escaped dot or slash as the character it stands
    // for.
    const auto decoded = percentDecoded(rawPath);
    if (!decoded || decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos)
        return refusal(request, http::status::bad_request, "a damaged path");
    std::string path = *decoded;
    // Two dots count only as a whole segment: "/a/../b" is refused, while "/a..b" is an ordinary
    // name.
    for (std::size_t at = 0; (at = path.find("..", at)) != std::string::npos; ++at)
        if ((at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/'))
            return refusal(request, http::status::bad_request, "a path may not climb out of the site");
    // Only a path that ends in a slash gets the index page; a directory named without it is not a
    // regular file and gives 404.
    if (path.empty() || path.back() == '/') path += "index.html";
    const std::filesystem::path file = std::filesystem::path(options_.site) / path.substr(1);
    // Taken from the plain name, so app.wasm.br still goes out as application/wasm.
    const std::string extension = file.extension().string();
    const std::string accepts = headerValue(request, "Accept-Encoding").value_or("");
    std::optional<std::string> bytes;
    std::string encoding;
    // Files compressed beforehand are looked for next to the plain one, Brotli first. A client
    // that accepts both gets gzip when there is no .br file, and the plain file when neither
    // exists.
    if (accepts.find("br") != std::string::npos && (bytes = fileBytes(file.string() + ".br"))) encoding = "br";
    else if (accepts.find("gzip") != std::string::npos && (bytes = fileBytes(file.string() + ".gz"))) encoding = "gzip";
    else bytes = fileBytes(file);
    if (!bytes) return refusal(request, http::status::not_found, "no such file");
    Response response{http::status::ok, request.version()};
    response.set(http::field::content_type, contentType(extension));
    // Sent with the plain file too, so that a cache does not hand one client's encoding to a
    // client that cannot read it.
    response.set(http::field::vary, "Accept-Encoding");
    response.set("X-Content-Type-Options", "nosniff");
    if (!encoding.empty()) response.set(http::field::content_encoding, encoding);
    response.body() = request.method() == http::verb::head ? "" : std::move(*bytes);
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    return response;
}

}  // namespace

// Blocks for the server's whole life. The board is used by reference and must outlive the call;
// the server and its threads are gone when it returns.
Result<void> serveBoard(Board& board, const ServerOptions& options) {
    Server server(board, options);
    return server.run();
}

}  // namespace grulk
