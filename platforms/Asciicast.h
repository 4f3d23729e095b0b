// A replay written as an asciicast (version 2), for asciinema's player and
// web page: the header line, then one output event a change of the screen,
// at the recorded time, the colours and blinking as SGR sequences and the
// characters as UTF-8.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "console/JsonText.h"
#include "console/Platform.h"
#include "platforms/Recording.h"

namespace grulk {

// The SGR sequence that gives a cell's colours and blinking, from a reset.
std::string cellLook(const Cell& cell);

class AsciicastWriter : public ReplayView {
public:
    // Writes the header at once; a recording holds no start time, so the header has no timestamp.
    explicit AsciicastWriter(std::FILE* out);
    // The first screen whole; then the rows that changed, and the cursor.
    void present(const Grid& grid) override;
    // The screens presented from now on are at this time of the recording.
    void waitUntil(double recordedSeconds) override;

private:
    std::FILE* out_;
    double seconds_ = 0;
    std::optional<Grid> last_;
};

}  // namespace grulk
