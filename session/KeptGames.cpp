/*
 * Ranks games by score, level, total and age, and decides which recordings stay. readScoreLine
 * splits a tab-separated line and takes the three numbers from it; rankScoreLines builds a ranked
 * list of indexes from such lines with ranksAbove. rankText gives the same order as text, apart
 * from age.
 */
#include "session/KeptGames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/NumberFormat.h"
#include "session/ScoreLine.h"

namespace grulk {

namespace {

// A float's bits turned so that unsigned order is numeric order.
std::uint32_t ordered(float value) {
    // The bits of -0 would otherwise turn into 7fffffff and sort below 0, which gives 80000000.
    if (value == 0) value = 0;  // -0 and 0 tie
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative floats grow in bits as they fall in value, so they are inverted; the others get the
    // top bit to stand above them. -1 gives 407fffff, 1 gives bf800000.
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

}  // namespace

std::string rankText(const RankKey& key) {
    char text[32];
    // Eight digits each, zeros included, keep the three numbers in fixed columns, so comparing
    // text compares score first.
    std::snprintf(text, sizeof text, "%08x%08x%08x", ordered(key.score), ordered(key.level), ordered(key.aggregate));
    return text;
}

bool ranksAbove(const RankKey& a, const RankKey& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.level != b.level) return a.level > b.level;
    if (a.aggregate != b.aggregate) return a.aggregate > b.aggregate;
    return a.order < b.order;
}

Result<ScoreFields> readScoreLine(const std::string& line) {
    ScoreFields read;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Checked before the store: a twelfth field would go past the array.
        if (count == 11) return failure("more than 11 fields");
        read.fields[count++] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (count != 10 && count != 11) return failure("not 10 or 11 fields");
    if (!parseDecimal(read.fields[2], read.key.level) || !parseDecimal(read.fields[3], read.key.score) ||
        !parseDecimal(read.fields[4], read.key.aggregate))
        return failure("its level, score or total is not a number");
    read.namesRecording = count == 11;
    return read;
}

RankedLines rankScoreLines(const std::vector<std::string>& lines) {
    std::vector<RankKey> keys;
    RankedLines result;
    for (const std::string& line : lines) {
        const auto read = readScoreLine(line);
        RankKey key = read ? read->key : RankKey{};
        // The line's index breaks ties, so no two games rank equal.
        key.order = static_cast<std::int64_t>(keys.size());
        keys.push_back(key);
        // Each game goes in after those that rank above it: the list stays in order as it grows.
        const std::size_t played = keys.size() - 1;
        const auto at = std::upper_bound(result.ranked.begin(), result.ranked.end(), played,
                                         [&](std::size_t a, std::size_t b) { return ranksAbove(keys[a], keys[b]); });
        result.ranked.insert(at, played);
    }
    result.keepsRecording.assign(lines.size(), 0);
    for (std::size_t place = 0; place < result.ranked.size(); ++place) {
        const std::size_t played = result.ranked[place];
        // Added rather than subtracted, as lines.size() - keptLast would wrap round with few
        // lines.
        if (place < keptBest || played + keptLast >= lines.size()) result.keepsRecording[played] = 1;
    }
    return result;
}

}  // namespace grulk
