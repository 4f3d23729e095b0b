// Measures the real program as a player's terminal sees it, through a
// pseudo-terminal: start-up to the title, CPU used while waiting, key press to
// screen update, bytes sent for one refused-key turn, peak memory, Ctrl-C
// behind a long paste.
// Usage: grulk_terminal_bench path/to/grulk
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/CommandTurn.h"
#include "core/Game.h"
#include "support/ScriptedPlatform.h"
#include "views/PlayScreen.h"

using namespace grulk;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string output;

    explicit Child(const char* program) {
        winsize size{25, 80, 0, 0};
        pid = forkpty(&fd, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("TERM", "tmux-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(fd);
    }
    // Reads until the output since `from` holds text; false on time-out.
    bool readUntil(const std::string& text, std::size_t from, double seconds) {
        const auto start = Clock::now();
        while (output.find(text, from) == std::string::npos) {
            const int left = static_cast<int>((seconds - since(start)) * 1000);
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) return false;
            output.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    void drain(double seconds) { readUntil("\x01never\x01", output.size(), seconds); }
    void type(const std::string& keys) {
        if (write(fd, keys.data(), keys.size()) < 0) std::perror("write");
    }
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
        double nanoseconds = 0;
        in >> nanoseconds;
        return nanoseconds / 1e9;
    }
    std::string status(const std::string& field) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(field, 0) == 0) return line.substr(field.size() + 1);
        return "?";
    }
};

// Seconds from a paste of 2 MB with Ctrl-C behind it, all sent at once, to
// the end of the program; negative when it did not end within 10 s.
double pasteThenCtrlC(const char* program) {
    Child child(program);
    if (!child.readUntil("Grulk", 0, 5)) return -1;
    const std::string flood = std::string(2 * 1024 * 1024, 'z') + "\x03";
    const auto start = Clock::now();
    std::thread paste([&] {
        std::size_t sent = 0;
        while (sent < flood.size()) {
            const ssize_t n = write(child.fd, flood.data() + sent, flood.size() - sent);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    });
    double seconds = -1;
    while (since(start) < 10) {
        child.drain(0.01);
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            seconds = since(start);
            child.pid = -1;
            break;
        }
    }
    if (child.pid > 0) kill(child.pid, SIGKILL);
    paste.join();
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What a terminal must receive at the least for the refused-key turn: every
// changed cell, one cursor move of 8 bytes for each row an update changes
// (a cell that stays between two changed ones costs no more than a move),
// and one colour setting of 8 bytes.
long leastBytesForRefusedTurn() {
    ScriptedPlatform platform;
    Console console(platform);
    Game game(console);
    game.state = GameState{};
    game.state.strength = 100;
    game.state.speed = 100;
    game.state.room = 1;
    game.state.level = 1;
    game.map.adjacent[1][2] = game.map.adjacent[2][1] = 1;
    console.setColour(playColour, playBackground, playBackground);
    drawFrame(game);
    showAdjacentRooms(game);
    platform.type("z ");  // the refused key; a key to end its pause
    commandTurn(game);    // shows the turn's prompt, then the refusal
    platform.type("q");
    try {
        commandTurn(game);          // the prompt shown again; q in room 1 ends it
    } catch (const ScriptEnded&) {  // at the printout question
    }
    long least = 8;
    for (std::size_t i = 1; i + 1 < platform.shown.size(); ++i) {
        const Grid& before = platform.shown[i - 1];
        const Grid& after = platform.shown[i];
        for (int row = 1; row <= screenRows; ++row) {
            bool rowChanged = false;
            for (int column = 1; column <= screenColumns; ++column) {
                if (before.at(row, column) == after.at(row, column)) continue;
                least += 1;
                rowChanged = true;
            }
            if (rowChanged) least += 8;
        }
    }
    return least;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s path/to/grulk\n", argv[0]);
        return 2;
    }
    const char* program = argv[1];

    std::vector<double> startups;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        Child child(program);
        if (!child.readUntil("Grulk", 0, 5)) return std::fprintf(stderr, "no title\n"), 1;
        startups.push_back(since(start));
    }

    Child child(program);
    child.readUntil("Grulk", 0, 5);
    child.drain(0.2);
    const double cpuBefore = child.cpuSeconds();
    const auto waitStart = Clock::now();
    child.readUntil("Instructions?", 0, 12);  // the title's 10-second pause runs out by itself
    const double waited = since(waitStart);
    const double cpuWaiting = child.cpuSeconds() - cpuBefore;
    child.type("n");
    child.readUntil("Enter your Command.", 0, 5);
    child.drain(0.2);

    std::vector<double> latencies;
    std::vector<double> turnBytes;
    for (int i = 0; i < 30; ++i) {
        const std::size_t from = child.output.size();
        const auto start = Clock::now();
        child.type("z");
        if (!child.readUntil("Try Again!", from, 5)) return std::fprintf(stderr, "no refusal\n"), 1;
        latencies.push_back(since(start));
        child.drain(0.05);
        child.type(" ");
        child.readUntil("Enter your Command.", from, 5);
        child.drain(0.05);
        turnBytes.push_back(static_cast<double>(child.output.size() - from));
    }
    const std::string peak = child.status("VmHWM:");
    const double pasteSeconds = pasteThenCtrlC(program);
    const long least = leastBytesForRefusedTurn();

    std::printf("start-up to the title (median of 5):  %.2f ms   (goal under 20 ms)\n", median(startups) * 1e3);
    std::printf("CPU while waiting %.1f s:             %.4f s = %.4f%% of a core   (goal under 0.1%%)\n", waited,
                cpuWaiting, 100 * cpuWaiting / waited);
    std::printf("key press to screen update (median):  %.3f ms   (goal under 1 ms)\n", median(latencies) * 1e3);
    std::printf("bytes for the refused-key turn:       %.0f, least %ld, ratio %.2f   (goal within 1.5)\n",
                median(turnBytes), least, median(turnBytes) / static_cast<double>(least));
    std::printf("peak memory (VmHWM):                  %s   (goal under 8 MiB)\n", peak.c_str());
    std::printf("Ctrl-C behind a 2 MB paste, to exit:  %.3f s   (goal under 0.2 s)\n", pasteSeconds);
    child.type("qn");
    return 0;
}
