// Results beyond single precision, possible only from a hand-made saved game,
// are kept as the largest number of their sign: every save stays loadable.
#include <cfloat>

#include "commands/CommandTurn.h"
#include "core/Arithmetic.h"
#include "core/SavedGameFormat.h"
#include "support/GameFixture.h"

using namespace grulk;

namespace {

TEST(Arithmetic, ResultsBeyondSinglePrecisionStayAtTheLargestNumber) {
    struct Case {
        double value;
        float stored;
    };
    // FLT_MAX is about 3.4028E+38, so 6e38 is already too large, while the limit itself passes
    // unchanged. 0.1 has no exact float and is expected as the nearest one.
    const Case cases[] = {
        {1e39, FLT_MAX},      {-1e39, -FLT_MAX}, {6e38, FLT_MAX}, {FLT_MAX, FLT_MAX},
        {-FLT_MAX, -FLT_MAX}, {12.5, 12.5f},     {0.1, 0.1f},     {-3, -3},
    };
    for (const Case& c : cases) EXPECT_EQ(stored(c.value), c.stored) << c.value;
    EXPECT_EQ(intOf(7e38), FLT_MAX);
    EXPECT_EQ(intOf(-7e38), -FLT_MAX);
    // The sum here is about 6.8E+38 and is cut to FLT_MAX. Taking away -1e300 adds, so it is the
    // upper limit that holds, even for an operand far outside the range of a float.
    float field = FLT_MAX;
    add(field, FLT_MAX);
    EXPECT_EQ(field, FLT_MAX);
    subtract(field, -1e300);
    EXPECT_EQ(field, FLT_MAX);
    field = -FLT_MAX;
    subtract(field, FLT_MAX);
    EXPECT_EQ(field, -FLT_MAX);
    halve(field);
    EXPECT_EQ(field, intOf(-FLT_MAX / 2.0));
}

class LargeValuesTest : public GameTest {
protected:
    // A save now, and what a load of it gives back.
    void saveAndLoad(const std::string& name) {
        platform.type("v" + name + "\r");
        commandTurn(game);
        const std::string& bytes = platform.files.at(name);
        EXPECT_EQ(bytes.find("Inf"), std::string::npos) << name;
        GameState state;
        LevelMap map;
        EXPECT_EQ(readSavedGameText(bytes, state, map), "") << name;
        // Comparing the two texts covers everything the format writes, so a value that changed
        // between saving and loading shows up here.
        EXPECT_EQ(savedGameText(state, map), savedGameText(game.state, game.map)) << name;
    }
};

TEST_F(LargeValuesTest, AHandMadeFileNearTheLimitPlaysSavesAndEnds) {
    startPlay();
    GameState& s = game.state;
    // These start just under the limit, and the gold carried and the gold in the room make 6E+38
    // together. A gain of only a few points would vanish in rounding at this size.
    s.strength = 3.4e38f;
    s.speed = 3.4e38f;
    s.experience = 3.4e38f;
    s.gold = 3e38f;
    game.map.goldAmount[1] = 3e38f;
    game.map.roomFeature[1][Treasure] = 1;
    game.map.visited[1] = 1;
    platform.files["big.grk"] = savedGameText(s, game.map);
    ASSERT_NE(platform.files["big.grk"].find("3E+38,3.4E+38"), std::string::npos);

    Game fresh(console);
    fresh.state.room = 1;
    fresh.state.level = 1;
    fresh.state.strength = fresh.state.speed = 100;
    platform.type("lbig.grk\r");
    commandTurn(fresh);
    EXPECT_EQ(fresh.state.gold, 3e38f);
    // s refers to game.state, and the assignment fills that same object, so the checks through s
    // below see the loaded values.
    game.state = fresh.state;
    game.map = fresh.map;

    platform.type("r");
    platform.tape({0.99f});
    platform.idle();
    commandTurn(game);
    EXPECT_EQ(s.gold, FLT_MAX);
    EXPECT_EQ(s.experience, FLT_MAX);
    saveAndLoad("after-r.grk");

    platform.type("t");
    commandTurn(game);
    EXPECT_EQ(s.strength, FLT_MAX);
    EXPECT_EQ(s.speed, FLT_MAX);
    saveAndLoad("after-t.grk");

    platform.type(
        "qy k"
        "Big\r");
    // The turn ends the program, so exitStatusOf takes its status. The game object outlives that,
    // which the last save relies on.
    EXPECT_EQ(exitStatusOf([&] { commandTurn(game); }), 0);
    EXPECT_EQ(line(5), "Aggregate score -->             3.402823E+38");
    ASSERT_EQ(platform.printed.size(), 9u);
    EXPECT_EQ(platform.printed[3], "Aggregate score -->                     3.402823E+38 ");
    saveAndLoad("after-q.grk");
}

}  // namespace
