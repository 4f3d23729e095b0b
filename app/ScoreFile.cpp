/*
 * Makes, appends and ranks the lines of a tab-separated score file. scoreLine builds the text of
 * one game, appendScore adds it to the file under a lock, and bestScores reads the file back and
 * picks fields by their position. The field order and the count of ten in scoreLine are therefore
 * a format that bestScores depends on, and older files hold it too.
 */
#include "app/ScoreFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/KeptFolders.h"
#include "console/NumberFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "records/Endings.h"

namespace grulk {

namespace {

constexpr std::size_t scoresLimit = 1024 * 1024;

// Date and time take 19 characters and the offset with its colon 6, which makes the 25 of the When
// column in bestScores.
std::string localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");  // +0100 -> +01:00
    return iso;
}

// An empty field between two tabs is kept, but one after a last tab is not: "a\t\tb" gives three
// fields and "a\t" gives one.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
    return out;
}

}  // namespace

std::string scoreLine(const GameState& s, Ending ending, std::optional<std::uint32_t> seed) {
    // The time is field 0; the list below adds fields 1 to 9. bestScores uses 1 (ending), 2
    // (level), 3 (final score) and 9 (seed).
    std::string line = localTime();
    for (const std::string& field :
         {std::string(endingName(ending)), bareNumber(s.level), bareNumber(finalScoreValue(s)),
          bareNumber(aggregateValue(s)), bareNumber(s.strength), bareNumber(s.speed), bareNumber(s.gold),
          bareNumber(s.experience), seed ? std::to_string(*seed) : std::string("-")})
        line += "\t" + field;
    return line;
}

std::string appendScore(const std::string& path, const std::string& line) {
    if (std::string error = makeFolder(std::filesystem::path(path).parent_path().string()); !error.empty())
        return error;
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO without a reader; anything but
    // a regular file is refused below.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return path + ": " + std::strerror(errno);
    // Two games ending at once append whole lines, one after the other.
    std::string error;
    struct stat info {};
    // The size is read only once the lock is held. Read earlier, two games could both see an empty
    // new file and both write the header.
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &info) != 0) error = std::strerror(errno);
    else if (!S_ISREG(info.st_mode)) error = "not a regular file";
    // The header and the first line go out in a single write. The size is zero, not undefined,
    // when the lock failed, as info starts cleared.
    const std::string text = (info.st_size == 0 ? std::string(scoresHeader) + "\n" : "") + line + "\n";
    if (error.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        error = std::strerror(errno);
    // Closing also releases the lock. Its error is reported only when nothing failed before, so
    // the first cause is kept.
    if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
    return error.empty() ? error : path + ": " + error;
}

std::string bestScores(const std::string& path) {
    const FileRead file = readFileFromDisk(path, scoresLimit);
    // A file that cannot be read and an empty one give the same answer; only a wrong first line
    // names the path.
    if (!file.error.empty() || file.bytes.empty()) return "no scores yet\n";
    struct Row {
        float score;
        std::vector<std::string> fields;
    };
    std::vector<Row> rows;
    std::stringstream in(file.bytes);
    std::string line;
    std::getline(in, line);
    if (line != scoresHeader) return "no scores yet (" + path + " is not a score file)\n";
    while (std::getline(in, line)) {
        std::vector<std::string> f = fields(line);
        float score = 0;
        // The count is tested first, so that f[3] and the fields used in the table are sure to
        // exist.
        if (f.size() != 10 || !parseDecimal(f[3], score)) continue;  // a damaged or cut line
        rows.push_back({score, std::move(f)});
    }
    if (rows.empty()) return "no scores yet\n";
    // The sort is stable, so of two games with equal scores the one earlier in the file stays
    // ahead.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
    std::string out = "The best games, from " + path + "\n\n";
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%3s  %-14s  %-5s  %5s  %-25s  %s\n", "", "Score", "Ended", "Level", "When",
                  "Seed");
    out += buffer;
    for (std::size_t i = 0; i < rows.size() && i < 10; ++i) {
        const std::vector<std::string>& f = rows[i].fields;
        // The widths repeat those of the heading above and must change with it. The precisions cut
        // longer text to its column: "%-5.5s" shows just five letters of an ending, so the columns
        // after it stay in line.
        std::snprintf(buffer, sizeof buffer, "%3zu  %-14.14s  %-5.5s  %5.5s  %-25.25s  %s\n", i + 1, f[3].c_str(),
                      f[1].c_str(), f[2].c_str(), f[0].c_str(), f[9].c_str());
        out += buffer;
    }
    return out;
}

}  // namespace grulk
