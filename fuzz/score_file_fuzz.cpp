// libFuzzer target: any bytes as the score file, read as --scores and the
// end of a game read it. The list is in its order and bounded; the table
// shows no control character from the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/Cp437.h"
#include "programs/terminal/ScoreFile.h"

using namespace grulk;

namespace {

const std::string& scoreFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/grulk-score-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scoreFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();

    const ScoreList best = readScores(path, 10);
    const ScoreList all = readScores(path, std::nullopt);
    if (best.entries.size() > 10 || all.entries.size() != all.games || best.games != all.games) std::abort();
    for (std::size_t i = 0; i < best.entries.size(); ++i) {
        const ScoreEntry& entry = best.entries[i];
        // The best ten are the first ten of every game, in one order.
        if (entry.line != all.entries[i].line) std::abort();
        if (i > 0) {
            const ScoreEntry& above = best.entries[i - 1];
            if (above.score < entry.score || (above.score == entry.score && above.line > entry.line)) std::abort();
        }
    }
    std::size_t games = 0;
    if (!best.entries.empty() && placeOf(path, best.entries[0].score, games) < 1) std::abort();
    // Each line of the table as the terminal may take it: printable, valid UTF-8.
    for (const bool every : {false, true}) {
        std::stringstream table(bestScores(path, every));
        for (std::string line; std::getline(table, line);)
            if (printableText(line) != line) std::abort();
    }
    return 0;
}
