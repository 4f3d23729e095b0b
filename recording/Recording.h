// Recordings of games: every result that the platform brought in from
// outside, in order, one event a line, so that a replay can feed them back
// through the same calls and show the same game.
//
// The text: four header lines, then the events, each with the seconds since
// the start:
//   grulk-recording 1
//   program grulk 1.0
//   seed 4000025
//   load -                                   (or load :<name>, or resume :<name>)
//   0.000012 clock 40000.25
//   10.004 timeout
//   12.5 key :n
//   13.1 read :game.grk ok :<bytes>          (or truncated, or error :<text>)
//   14.2 write :game.grk ok :<bytes>         (or error :<text>)
//   14.3 remove :game.grk ok                 (or error :<text>)
//   15.0 print ok                            (or failed, or error :<text>)
//   15.1 drop
//   16.0 end exit 0                          (or end signal 15, end hangup)
// A field that holds bytes starts with ':' and has every byte outside
// printable ASCII, blank and '%' written as %XX. Numbers are written so that
// they read back exactly.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Platform.h"
#include "console/Random.h"
#include "console/Result.h"
#include "console/Version.h"
#include "core/StartOptions.h"

namespace grulk {

constexpr int recordingVersion = 1;

std::string escapeField(std::string_view bytes);
// nullopt for a field that is not one escapeField writes.
std::optional<std::string> unescapeField(std::string_view field);

struct RecordedEvent {
    double time = 0;
    std::string kind;
    std::vector<std::string> words;  // what follows the kind, fields still escaped
    int line = 0;
};

// Writes every result of the platform it wraps, flushed line by line, so
// that a crash or a hang-up keeps everything up to that moment.
class RecordingPlatform : public Platform {
public:
    // out is written and flushed; the caller opened it, closes it and tells
    // whether it could be written whole. The header tells how the game starts.
    RecordingPlatform(Platform& inner, std::FILE* out, const StartOptions& start,
                      std::string_view version = programVersion);

    void present(const Grid& grid) override { inner_.present(grid); }
    std::optional<Key> readKey(std::optional<double> seconds) override;
    void dropTypedAhead() override;
    void bell() override { inner_.bell(); }
    double clockSeconds() override;
    void seedRandom(std::uint32_t seed) override { inner_.seedRandom(seed); }
    float randomUniform() override { return inner_.randomUniform(); }
    Result<void> printLine(const std::string& line) override;
    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override;
    Result<void> replaceFile(const std::string& name, const std::string& bytes) override;
    Result<void> removeFile(const std::string& name) override;
    void notify(const Event& event) override { inner_.notify(event); }

    // How the program ended.
    void recordEnd(const ProgramExit& end);

private:
    void write(const std::string& event);

    Platform& inner_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// How a replay that cannot go on is told: the recording is damaged, of
// another version, or not what the game asks for (the text names the line and
// the event).
std::string replayStopped(std::string_view why);

// Why a replay ends when its recording ends before the game does (it was cut
// short by a crash): a ProgramExit of status 0 with this reason.
constexpr std::string_view replayCutShort = "the recording ends here, before the game did (it was cut short)";

// Reads a recording's four header lines: how the recorded game started, its
// seed, the saved game it started with, and whether that was a hang-up save
// that the game removed once loaded.
Result<StartOptions> readRecordingHeader(std::FILE* in);

// Where a replay shows the game and keeps its pace.
class ReplayView {
public:
    virtual ~ReplayView() = default;
    virtual void present(const Grid& grid) = 0;
    // Waits until this many seconds of the recording have passed.
    virtual void waitUntil(double recordedSeconds) = 0;
};

// Feeds a recording back through the platform calls the game makes. It
// reads no clock, keyboard or file of its own, and writes nothing.
class ReplayPlatform : public Platform {
public:
    // Reads the events after the header that readRecordingHeader read. A
    // call that the recording cannot answer throws ProgramExit with the reason.
    ReplayPlatform(std::FILE* in, ReplayView& view, const StartOptions& recorded);

    void present(const Grid& grid) override { view_.present(grid); }
    std::optional<Key> readKey(std::optional<double> seconds) override;
    void dropTypedAhead() override;
    void bell() override {}
    double clockSeconds() override;
    void seedRandom(std::uint32_t seed) override { random_.seed(seed); }
    float randomUniform() override { return random_.next(); }
    Result<void> printLine(const std::string& line) override;
    Result<FileBytes> readFile(const std::string& name, std::size_t limit) override;
    Result<void> replaceFile(const std::string& name, const std::string& bytes) override;
    Result<void> removeFile(const std::string& name) override;

    // The game ended by itself: the recording must say the same.
    Result<void> finish(const ProgramExit& end);

    // Told of every file the game saves, once its bytes are found the recorded ones.
    std::function<void(const std::string& name, const std::string& bytes)> onSave;

private:
    RecordedEvent next(std::string_view wanted);
    Result<std::optional<RecordedEvent>> readEvent();

    std::FILE* in_;
    ReplayView& view_;
    int line_ = 4;  // the header's
    double lastTime_ = 0;
    GameRandom random_;
};

// Writes each screen presented as 25 lines of 80 characters (UTF-8), then a
// line holding one form feed; a screen equal to the one before it once.
class ScreenWriter : public ReplayView {
public:
    explicit ScreenWriter(std::FILE* out) : out_(out) {}
    void present(const Grid& grid) override;
    void waitUntil(double) override {}

private:
    std::FILE* out_;
    std::optional<Grid> last_;
};

}  // namespace grulk
