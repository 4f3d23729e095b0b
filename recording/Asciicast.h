// A replay written as an asciicast (version 2), for asciinema's player and
// web page: the header line, with the game's colours as its theme, then one
// output event a change of the screen, at the recorded time, the colours
// and blinking as SGR sequences and the characters as UTF-8.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "console/CellLook.h"
#include "console/JsonText.h"
#include "console/Platform.h"
#include "recording/Recording.h"

namespace grulk {

// The header's theme: the colours of play as fg and bg, and the 16 colours
// by ANSI number as the palette, from the DOS colours the cells are drawn in.
std::string asciicastTheme();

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
