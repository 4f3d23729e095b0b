// The board's costs: verified games a second on one core (in process and in
// a child of its own, as the server runs them), and the database's p99 for a
// game sent and a page listed once it holds 100,000 games, on SQLite in a
// temporary folder or on the database given (an empty PostgreSQL database).
// Usage: grulk_board_bench RECORDING [GAMES [DATABASE]]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "board/Board.h"
#include "programs/server/Verify.h"

using namespace grulk;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double p99(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() * 99 / 100];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return std::fputs("usage: grulk_board_bench RECORDING [GAMES [DATABASE]]\n", stderr), 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string recording = text.str();
    const int games = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::string database = argc > 3 ? argv[3] : "";

    // Verification costs the same whatever the database: measured with SQLite's run.
    for (const bool child : {false, true}) {
        if (!database.empty()) break;
        const int rounds = 300;
        const auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
            if (!(child ? verifyInChild(recording) : verifyRecording(recording)))
                return std::fputs("the recording does not verify\n", stderr), 1;
        std::printf("verified games a second, one core, %s: %.0f\n", child ? "each in a child" : "in process",
                    rounds / seconds(start));
    }

    char folder[] = "/tmp/grulk-board-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    {
        auto board = Board::open(database.empty() ? std::string(folder) + "/board.sqlite" : database);
        if (!board) return std::fprintf(stderr, "%s\n", board.error().c_str()), 1;
        std::vector<double> adds, lists;
        std::vector<std::string> secrets(100);
        for (int i = 0; i < games; ++i) {
            VerifiedGame game;
            game.identity = "game " + std::to_string(i);
            game.seed = static_cast<std::uint32_t>(i % 50);
            game.ending = "death";
            game.score = static_cast<float>((i * 7919) % 10007);
            game.level = static_cast<float>(i % 20);
            game.version = "bench";
            game.recording = recording;
            const std::size_t who = static_cast<std::size_t>(i % 100);
            const Sender sender{"name " + std::to_string(who),
                                secrets[who].empty() ? std::nullopt : std::optional<std::string>(secrets[who])};
            const auto start = Clock::now();
            const auto added = board->add(game, sender, {1700000000 + i, "2023-11-14", 0});
            adds.push_back(seconds(start));
            if (!added || added->refusal != SenderRefusal::none) return std::fputs("a game was not kept\n", stderr), 1;
            if (added->stored.secret) secrets[who] = *added->stored.secret;
            if (i % 100 == 0) {
                const auto listed = Clock::now();
                (void)board->list({BoardQuery::Kind::seed, "", game.seed, i % 1000, 100});
                lists.push_back(seconds(listed));
            }
        }
        std::vector<double> late(adds.end() - std::min<std::ptrdiff_t>(1000, adds.size()), adds.end());
        std::printf("the board on %s at %d games: p99 of a game kept %.2f ms (last 1000: %.2f ms), of a page %.2f ms\n",
                    database.empty() ? "SQLite" : "PostgreSQL", games, p99(adds) * 1000, p99(late) * 1000,
                    p99(lists) * 1000);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
