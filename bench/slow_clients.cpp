// How an HTTP library answers while slow clients hold connections: for each
// library a small server on loopback, 32 clients that send a request a byte a
// second, then 20 quick requests timed one after another. Prints the median
// and the worst answer time, and how many quick requests got no answer within
// the limit. Usage: grulk_slow_clients [slow-count]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>  // Boost 1.74's asio needs it before itself under C++20
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

// measure takes the middle of this many times, so it must stay above zero.
constexpr int quickRequests = 20;
constexpr double answerLimit = 3.0;  // seconds a quick request may wait

// Returns a connected socket that the caller must close, or -1 when the connection failed.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Seconds until the whole answer's first line came, or -1 past the limit.
double quickRequest(int port) {
    // The clock starts before connecting, so time spent waiting to be accepted counts too.
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0) return -1;
    const std::string request = "GET /api/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error here; without it SIGPIPE
    // would end the whole benchmark.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
        close(fd);
        return -1;
    }
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(answerLimit * 1000));
    char byte = 0;
    // The first byte is enough to count as an answer. A connection closed without one gives 0 from
    // recv and counts as unanswered.
    const bool answered = ready == 1 && recv(fd, &byte, 1, 0) == 1;
    close(fd);
    if (!answered) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Measure {
    double median = 0;
    double worst = 0;
    int unanswered = 0;
};

// Starts the slow clients, lets them settle, times the quick requests one by one, then stops the
// slow clients and joins them. The threads use stop and port by reference, so they must be joined
// before this returns.
Measure measure(int port, int slowCount) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> slow;
    for (int i = 0; i < slowCount; ++i)
        slow.emplace_back([&] {
            const int fd = connectTo(port);
            if (fd < 0) return;
            // The header line is left open, so the server goes on waiting for the rest of the
            // request.
            const std::string request = "GET /api/ping HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            // A byte goes out on each fifth tick, 5 * 200 ms = 1 s apart, while the short sleeps
            // let the thread notice stop within about 200 ms.
            for (int tick = 1; !stop; ++tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (tick % 5 == 0) send(fd, "a", 1, MSG_NOSIGNAL);
            }
            close(fd);
        });
    // Gives the slow clients time to connect and send their first part before the quick requests
    // begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> times;
    Measure result;
    for (int i = 0; i < quickRequests; ++i) {
        const double seconds = quickRequest(port);
        if (seconds < 0) {
            ++result.unanswered;
            // Counted as the full limit, so that lost requests pull the figures up instead of
            // dropping out. With 12 of 20 unanswered the median is 3.0 s.
            times.push_back(answerLimit);
        } else {
            times.push_back(seconds);
        }
    }
    stop = true;
    for (auto& thread : slow) thread.join();
    std::sort(times.begin(), times.end());
    // Of 20 sorted times this is index 10, the upper of the two middle ones.
    result.median = times[times.size() / 2];
    result.worst = times.back();
    return result;
}

// Beast, asynchronous: one thread, a deadline for each whole request.
class BeastSession : public std::enable_shared_from_this<BeastSession> {
public:
    explicit BeastSession(asio::ip::tcp::socket socket) : stream_(std::move(socket)) {}
    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // session. The handlers' self then keeps the session alive until the last one has run.
    void start() {
        // Set once and not renewed, so the ten seconds cover reading and answering together,
        // however steadily bytes trickle in.
        stream_.expires_after(std::chrono::seconds(10));
        http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->answer();
        });
    }

private:
    void answer() {
        response_.result(http::status::ok);
        response_.body() = "pong";
        response_.prepare_payload();
        // The response is a member because async_write returns at once and goes on reading it
        // until the handler runs.
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        });
    }
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
};

// Each handler asks for the next connection, also after an error, so accepting goes on until the
// io_context stops. The acceptor is held by reference and must outlive that.
void acceptBeast(asio::ip::tcp::acceptor& acceptor) {
    acceptor.async_accept([&acceptor](beast::error_code error, asio::ip::tcp::socket socket) {
        if (!error) std::make_shared<BeastSession>(std::move(socket))->start();
        acceptBeast(acceptor);
    });
}

void report(const char* name, const Measure& m, int slowCount) {
    std::printf("%-34s %2d slow clients: median %7.4f s, worst %7.4f s, unanswered %d of %d\n", name, slowCount,
                m.median, m.worst, m.unanswered, quickRequests);
}

}  // namespace

int main(int argc, char** argv) {
    const int slowCount = argc > 1 ? std::atoi(argv[1]) : 32;
    {
        httplib::Server server;
        server.Get("/api/ping",
                   [](const httplib::Request&, httplib::Response& r) { r.set_content("pong", "text/plain"); });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread running([&] { server.listen_after_bind(); });
        report("cpp-httplib 0.11.4, default pool", measure(port, slowCount), slowCount);
        // Makes listen_after_bind return; without it the join would wait for ever.
        server.stop();
        running.join();
    }
    {
        httplib::Server server;
        // A connection occupies a pool thread while it is served, so 64 threads leave 32 free
        // beside the default 32 slow clients.
        server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server.Get("/api/ping",
                   [](const httplib::Request&, httplib::Response& r) { r.set_content("pong", "text/plain"); });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread running([&] { server.listen_after_bind(); });
        report("cpp-httplib 0.11.4, 64 threads", measure(port, slowCount), slowCount);
        server.stop();
        running.join();
    }
    {
        asio::io_context io;
        // Port 0 lets the system choose a free port, which is read back below.
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        const int port = acceptor.local_endpoint().port();
        // Must come before run, which returns at once when no work is waiting.
        acceptBeast(acceptor);
        std::thread running([&] { io.run(); });
        report("Boost.Beast " BOOST_LIB_VERSION ", async, 1 thread", measure(port, slowCount), slowCount);
        // An accept is always pending, so run would not end by itself.
        io.stop();
        running.join();
    }
    return 0;
}
