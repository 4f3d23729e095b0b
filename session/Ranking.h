// The order of games on every list of them: the higher final score first,
// then the higher level, then the higher total of the printout, then the
// game that came first.
#pragma once

#include <cstdint>
#include <string>

namespace grulk {

struct RankedGame {
    float score = 0;
    float level = 0;
    float total = 0;
    std::int64_t order = 0;  // when it came: smaller is earlier
};

bool ranksBefore(const RankedGame& a, const RankedGame& b);

// Text that sorts, descending byte by byte, as ranksBefore orders games of
// the same arrival: for a database's index. Ties on it are broken by arrival.
std::string rankKey(const RankedGame& game);

}  // namespace grulk
