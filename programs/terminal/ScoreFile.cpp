/*
 * Appends ended games to a tab-separated text file, ranks them and finds their recordings.
 * forEachGame streams the file and passes on only well-formed games; readScores puts them in the
 * order of before, and a place is a position in that order, counted from 1. keepScore, recordingAt
 * and bestScores all rank through readScores, so they agree on places. Old recordings are removed
 * inside keepScore's append, while the file's lock is held.
 */
#include "programs/terminal/ScoreFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "console/Cp437.h"
#include "console/NumberFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "programs/terminal/KeptFolders.h"
#include "records/Endings.h"

namespace grulk {

namespace {

// An empty field between tabs is kept, but a final tab adds none: "a", tab, tab, "b" gives three
// fields, and "a", tab gives one. A line whose eleventh field is empty therefore counts as ten.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
    return out;
}

// The list's order: the higher score first, then the earlier line.
bool before(const ScoreEntry& a, const ScoreEntry& b) {
    // Line numbers differ within a file, so no two of its entries are equal and the order does not
    // depend on the sort used.
    return a.score != b.score ? a.score > b.score : a.line < b.line;
}

// Each whole game of the file, in file order; false with the problem when
// the file cannot be read or is not a score file.
template <typename Take>
bool forEachGame(const std::string& path, Take take, std::string& problem) {
    std::size_t number = 0;
    bool header = false;
    const bool read = forEachLine(
        path,
        [&](const std::string& line) {
            if (++number == 1) {
                header = line == scoresHeader;
                return;
            }
            if (!header) return;
            ScoreEntry entry{fields(line), 0, number};
            // The size is tested first, because fields[3] exists only in a line that is long
            // enough.
            if ((entry.fields.size() != 10 && entry.fields.size() != 11) || !parseDecimal(entry.fields[3], entry.score))
                return;  // a damaged line
            take(std::move(entry));
        },
        problem);
    if (!read) return false;
    // An empty file has no header to be wrong: it passes as a score file with no games.
    if (number > 0 && !header) {
        problem = path + " is not a score file";
        return false;
    }
    return true;
}

// A field of the table: shown printable, cut to at most width characters
// (never inside one, so what is left stays UTF-8), padded to width.
std::string column(const std::string& field, std::size_t width, bool right = false) {
    const std::string text = printableText(field);
    std::size_t at = 0;
    std::size_t characters = 0;
    // Characters are counted, not bytes: "abcdef" in a width of 4 becomes "abcd", and "ab" set
    // right becomes two blanks and "ab".
    for (; at < text.size() && characters < width; ++characters) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    const std::string padding(width - characters, ' ');
    return right ? padding + text.substr(0, at) : text.substr(0, at) + padding;
}

}  // namespace

std::optional<std::string> scoreFilePath() {
    const std::string folder = dataFolder();
    if (folder.empty()) return std::nullopt;
    return folder + "/scores";
}

std::string keptGamesFolder(const std::string& scorePath) {
    return std::filesystem::path(scorePath).parent_path().string() + "/games";
}

std::string appendScore(const std::string& path, const std::string& line) {
    if (std::string error = makeFolder(std::filesystem::path(path).parent_path().string()); !error.empty())
        return error;
    return appendScoreLine(path, scoresHeader, line);
}

bool isRecordingName(const std::string& name) {
    // The length test comes first: it makes name[0] and size() - 4 valid, and refuses a bare
    // ".rec".
    return name.size() > 4 && name.size() < 200 && name.find('/') == std::string::npos && name[0] != '.' &&
           name.compare(name.size() - 4, 4, ".rec") == 0;
}

KeptScore keepScore(const std::string& path, const std::string& line, const std::string& gamesFolder) {
    KeptScore kept;
    if (std::string error = makeFolder(std::filesystem::path(path).parent_path().string()); !error.empty()) {
        kept.error = error;
        return kept;
    }
    kept.error = appendScoreLine(path, scoresHeader, line, [&] {
        // The file as it stands under the lock: this game's line is its last.
        const ScoreList list = readScores(path, std::nullopt);
        kept.games = list.entries.size();
        std::size_t newest = 0;
        for (const ScoreEntry& entry : list.entries) newest = std::max(newest, entry.line);
        std::vector<std::size_t> lines;
        for (const ScoreEntry& entry : list.entries) lines.push_back(entry.line);
        std::sort(lines.begin(), lines.end());
        const std::size_t lastKept = lines.size() > keptLast ? lines[lines.size() - keptLast] : 0;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const ScoreEntry& entry = list.entries[i];
            // Comes before the skip below, so that the new game gets its place even when its
            // recording is kept.
            if (entry.line == newest) kept.place = i + 1;
            // i follows the score order, so this spares the best by position and the last by line;
            // ten fields mean there is no recording.
            if (i < keptBest || entry.line >= lastKept || entry.fields.size() < 11) continue;
            // The name was read from the file, so it is checked before it becomes part of a path
            // to remove. The score line itself stays.
            if (isRecordingName(entry.fields[10])) removeFileFromDisk(gamesFolder + "/" + entry.fields[10]);
        }
    });
    return kept;
}

ScoreList readScores(const std::string& path, std::optional<std::size_t> keep) {
    ScoreList list;
    // The best `keep` so far, in order: a bound on memory whatever the file's size.
    forEachGame(
        path,
        [&](ScoreEntry entry) {
            ++list.games;
            auto& kept = list.entries;
            if (!keep) {
                kept.push_back(std::move(entry));
                return;
            }
            // A full list drops a game that does not beat its last one. The test for 0 must come
            // first, as back() needs an element. With keep 2, scores 5, 9 and 7 leave 5, then 9 5,
            // then 9 7, while games reaches 3.
            if (kept.size() == *keep && (*keep == 0 || !before(entry, kept.back()))) return;
            // std::move only casts here, so upper_bound still compares a whole entry, whichever
            // argument is evaluated first.
            kept.insert(std::upper_bound(kept.begin(), kept.end(), entry, before), std::move(entry));
            if (kept.size() > *keep) kept.pop_back();
        },
        list.problem);
    if (!keep) std::stable_sort(list.entries.begin(), list.entries.end(), before);
    return list;
}

std::size_t placeOf(const std::string& path, float score, std::size_t& games) {
    std::size_t better = 0;
    games = 0;
    std::string problem;
    forEachGame(
        path,
        [&](const ScoreEntry& entry) {
            ++games;
            // Ties count as better: against 9, 7 and 7, a score of 7 gets place 4. With no games
            // read the place is 1 and games is 0.
            if (entry.score >= score) ++better;
        },
        problem);
    return better + 1;
}

std::string recordingAt(const std::string& path, std::size_t place, std::string& problem) {
    // The best place games are enough, as the one wanted is then the last of them; list.games
    // still counts the whole file for the message.
    const ScoreList list = readScores(path, place);
    if (place == 0 || place > list.entries.size()) {
        problem =
            "there is no game at place " + std::to_string(place) + " (" + std::to_string(list.games) + " kept games)";
        return {};
    }
    const std::vector<std::string>& fields = list.entries[place - 1].fields;
    if (fields.size() < 11 || !isRecordingName(fields[10])) {
        problem = "the game at place " + std::to_string(place) + " has no recording kept";
        return {};
    }
    const std::string recording = keptGamesFolder(path) + "/" + fields[10];
    // keepScore removes recordings but leaves their names in the score lines, so a named file may
    // no longer exist.
    if (!std::filesystem::exists(recording)) {
        problem = "the recording of the game at place " + std::to_string(place) +
                  " is gone: only those of the best and the last games are kept";
        return {};
    }
    return recording;
}

std::string bestScores(const std::string& path, bool all) {
    const ScoreList list = readScores(path, all ? std::nullopt : std::optional<std::size_t>(10));
    // A problem hides the table only when no game was read; games read before a failure are still
    // shown.
    if (!list.problem.empty() && list.games == 0) {
        if (!std::filesystem::exists(path)) return printableText("no scores yet (no file " + path + ")") + "\n";
        return printableText("no scores yet (" + list.problem + ")") + "\n";
    }
    if (list.entries.empty()) return printableText("no scores yet (in " + path + ")") + "\n";
    std::string title = all ? "Every game, from " : "The best games, from ";
    title += path;
    std::string out = printableText(title) + "\n\n";
    // Holds only the headings and the place number; the fields are joined as strings, so their
    // length is not bound by its size.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%3s  %-14s  %-5s  %5s  %-25s  %s\n", "", "Score", "Ended", "Level", "When",
                  "Seed");
    out += buffer;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        // f[9] exists, since forEachGame passes on only lines of 10 or 11 fields.
        const std::vector<std::string>& f = list.entries[i].fields;
        std::snprintf(buffer, sizeof buffer, "%3zu  ", i + 1);
        out += buffer + column(f[3], 14) + "  " + column(f[1], 5) + "  " + column(f[2], 5, true) + "  " +
               column(f[0], 25) + "  " + printableText(f[9]) + "\n";
    }
    return out;
}

}  // namespace grulk
