#include <gtest/gtest.h>

#include "session/CommandLine.h"

using namespace grulk;

namespace {

std::vector<std::string> words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(CommandLine, OptionsTakeTheirValuesEitherWay) {
    struct Case {
        std::vector<std::string> arguments;
        std::function<bool(const Options&)> holds;
    };
    const Case cases[] = {
        {{}, [](const Options& o) { return !o.seed && !o.load && !o.replay && !o.help; }},
        {words({"--seed", "12"}), [](const Options& o) { return o.seed == 12u; }},
        {words({"--seed=4294967295"}), [](const Options& o) { return o.seed == 4294967295u; }},
        {words({"--seed=0", "--record", "a.rec"}),
         [](const Options& o) { return o.seed == 0u && o.record == "a.rec"; }},
        {words({"--load=my game.grk"}), [](const Options& o) { return o.load == "my game.grk"; }},
        {words({"--replay", "r", "--speed", "2.5", "--screens"}),
         [](const Options& o) { return o.replay == "r" && o.speed == 2.5 && o.screens; }},
        {words({"--replay=r", "--asciicast"}), [](const Options& o) { return o.asciicast && !o.screens; }},
        {words({"--resume"}), [](const Options& o) { return o.resume; }},
        {words({"--seed", "3", "--speak", "fifo"}), [](const Options& o) { return o.seed == 3u && o.speak == "fifo"; }},
        {words({"--scores"}), [](const Options& o) { return o.scores; }},
        {words({"--help", "--bogus-after-help"}), [](const Options&) { return false; }},
        {words({"--version"}), [](const Options& o) { return o.version; }},
        {words({"-V"}), [](const Options& o) { return o.version; }},
        {words({"-h"}), [](const Options& o) { return o.help; }},
        {words({"--seed", "00000000001"}), [](const Options& o) { return o.seed == 1u; }},
        {words({"--seed", "7", "--"}), [](const Options& o) { return o.seed == 7u; }},
        {words({"--scores", "--all"}), [](const Options& o) { return o.scores && o.all; }},
        {words({"--replay", "r", "--speed", "0.015625"}), [](const Options& o) { return o.speed == 1.0 / 64; }},
        {words({"--replay", "r", "--speed", "1024"}), [](const Options& o) { return o.speed == 1024; }},
    };
    for (const Case& c : cases) {
        const auto parsed = parseCommandLine(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        if (shown == "--help") {
            EXPECT_TRUE(std::holds_alternative<UsageError>(parsed)) << "an unknown option is refused even with --help";
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << shown << ": " << std::get<UsageError>(parsed).message;
        EXPECT_TRUE(c.holds(std::get<Options>(parsed))) << shown;
    }
}

TEST(CommandLine, MistakesAreRefusedWithOneLine) {
    const std::vector<std::string> mistakes[] = {
        words({"--bogus"}),
        words({"play"}),
        words({"-s", "1"}),
        words({"--seed"}),
        words({"--seed", "-1"}),
        words({"--seed", "4294967296"}),
        words({"--seed", "1.5"}),
        words({"--seed", ""}),
        words({"--seed", "12x"}),
        words({"--speed", "2"}),
        words({"--screens"}),
        words({"--asciicast"}),
        words({"--asciicast=yes", "--replay", "r"}),
        words({"--replay", "r", "--screens", "--asciicast"}),
        words({"--replay", "r", "--seed", "1"}),
        words({"--replay", "r", "--load", "g"}),
        words({"--replay", "r", "--record", "x"}),
        words({"--replay", "r", "--speed", "0"}),
        words({"--replay", "r", "--speed", "fast"}),
        words({"--load", "a", "--resume"}),
        words({"--speak"}),
        words({"--speak="}),
        words({"--replay", "r", "--speak", "f"}),
        words({"--scores", "--speak", "f"}),
        words({"--scores", "--seed", "3"}),
        words({"--resume=yes"}),
        words({"--load="}),
        words({"--replay", "r", "--speed", "1e-300"}),
        words({"--replay", "r", "--speed", "0.015"}),
        words({"--replay", "r", "--speed", "1025"}),
        words({"--replay", "r", "--speed", "nan"}),
        words({"--seed", "04294967296"}),
        words({"--seed", "1e3"}),
        words({"--seed", "0x10"}),
        words({"--", "play"}),
        words({"--all"}),
    };
    for (const auto& arguments : mistakes) {
        const auto parsed = parseCommandLine(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << arguments[0];
        const std::string& message = std::get<UsageError>(parsed).message;
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(CommandLine, TheUsageNamesEveryOption) {
    const std::string usage = usageText();
    for (const char* option : {"--seed", "--load", "--resume", "--record", "--speak", "--replay", "--speed",
                               "--screens", "--asciicast", "--scores", "--all", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
