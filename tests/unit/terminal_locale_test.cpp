#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platforms/terminal/TerminalPlatform.h"

using namespace grulk;

namespace {

// The terminal takes its character set from the environment and nothing
// else: numbers are read and written with a point whatever the locale says.
TEST(TerminalLocale, OnlyTheCharacterTypeFollowsTheEnvironment) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setUpLocale();
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C.UTF-8");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
    EXPECT_EQ(std::string(std::setlocale(LC_TIME, nullptr)), "C");
    std::setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
}

}  // namespace
