// Scores and games saved at a hang-up, in folders the tests make their own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "programs/terminal/HangupSaves.h"
#include "programs/terminal/KeptFolders.h"
#include "support/GameFixture.h"

using namespace grulk;
namespace fs = std::filesystem;

namespace {

// Checks where the folders for kept data lie and how a save made at a hang-up is found again. Each
// test owns a temporary folder, and SetUp redirects the user folders into it before the body runs,
// so the expected paths start with dir. The saves go through saveAtHangUp and are read back from
// disk by the name it returns.
class KeptFilesTest : public ::testing::Test {
protected:
    TempFolder temp{"kept"};
    const std::string dir = temp.path;
    void SetUp() override { temp.holdUserFolders(); }
};

TEST_F(KeptFilesTest, TheFoldersFollowXdgThenHome) {
    EXPECT_EQ(stateFolder(), dir + "/state/grulk");
    EXPECT_EQ(dataFolder(), dir + "/data/grulk");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(stateFolder(), dir + "/home/.local/state/grulk");
    EXPECT_EQ(dataFolder(), dir + "/home/.local/share/grulk");
}

// The newest game saved at a hang-up, as --resume looks for it.
std::optional<std::string> newestHangUpSave() {
    const std::vector<std::string> saves = hangUpSaves();
    if (saves.empty()) return std::nullopt;
    // This relies on hangUpSaves listing the newest save first.
    return saves.front();
}

TEST_F(KeptFilesTest, HangUpSavesGetNewNamesAndTheNewestIsFound) {
    // With no save yet the search gives nothing, not an error.
    EXPECT_FALSE(newestHangUpSave());
    std::string error;
    const std::string first = saveAtHangUp("first", error);
    EXPECT_EQ(error, "");
    const std::string second = saveAtHangUp("second", error);
    EXPECT_EQ(error, "");
    // Two saves in quick succession must not share a name, or the second would overwrite the
    // first.
    EXPECT_NE(first, second);
    EXPECT_EQ(fileContents(first), "first");
    EXPECT_EQ(fileContents(second), "second");
    EXPECT_EQ(first.rfind(stateFolder() + "/hangup-", 0), 0u);
    const auto newest = newestHangUpSave();
    ASSERT_TRUE(newest);
    EXPECT_EQ(fileContents(*newest), "second");
}

}  // namespace
