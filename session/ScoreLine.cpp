/*
 * Builds one line of tab-separated text for a game that ended: the local time with its offset from
 * UTC, then nine fields of the game, then the recording's name. That last field is left out when
 * the name is "-", while a missing seed still takes its place as "-", so the columns before the
 * name stay put.
 */
#include "session/ScoreLine.h"

#include <cstdio>
#include <ctime>

#include "console/NumberFormat.h"
#include "records/Endings.h"

namespace grulk {

namespace {

std::string localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC, written +01:00
    // The sign is printed apart, so the split works on the magnitude: -12600 seconds are -210
    // minutes, written -03:30.
    const long minutes = offset < 0 ? -offset : offset;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(minutes / 60 % 100),
                  static_cast<int>(minutes % 60));
    return std::string(date) + zone;
}

}  // namespace

std::string scoreLine(const GameState& s, Ending ending, std::optional<std::uint32_t> seed,
                      const std::string& recording) {
    std::string line = localTime();
    for (const std::string& field :
         {std::string(endingName(ending)), bareNumber(s.level), bareNumber(finalScoreValue(s)),
          bareNumber(aggregateValue(s)), bareNumber(s.strength), bareNumber(s.speed), bareNumber(s.gold),
          bareNumber(s.experience), seed ? std::to_string(*seed) : std::string("-")})
        line += "\t" + field;
    if (recording != "-") line += "\t" + recording;
    return line;
}

}  // namespace grulk
