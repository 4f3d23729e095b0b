/*
 * Each test drives the console and then reads the screen grid back, with rows and columns counted
 * from 1 on a screen of 25 by 80. Input is scripted: keys are queued on the fake platform before
 * the call that reads them. The flag after a printed item ends the line when true; the flag of
 * inputLine puts "? " before the typing. Screen comparisons through line() leave out trailing
 * blanks, while text() and row() keep them.
 */
#include "support/GameFixture.h"

using namespace grulk;

namespace {

using ConsoleTest = GameTest;

TEST_F(ConsoleTest, ItemThatDoesNotFitStartsOnTheNextRow) {
    console.clearScreen();
    console.setCursor(3, 75);
    console.printText("abcdef", false);  // 6 characters, 6 columns left: fits
    EXPECT_EQ(text(3, 75, 80), "abcdef");
    console.setCursor(4, 76);
    console.printText("abcdef", false);  // 5 columns left: moves whole to row 5
    EXPECT_EQ(text(4, 76, 80), "     ");
    EXPECT_EQ(text(5, 1, 6), "abcdef");
    // Column 77 leaves 4 columns, so the number moves to row 7 and keeps its leading blank there.
    console.setCursor(6, 77);
    console.printNumber(1234, false);  // " 1234 " is 6 wide, with its trailing blank
    EXPECT_EQ(text(7, 1, 6), " 1234 ");
}

// 85 characters fit no row, so moving the item whole would not help: 80 fill row 1, 5 go to row 2,
// and the line end leads to row 3.
TEST_F(ConsoleTest, LongTextFromColumnOneWrapsCharacterByCharacter) {
    console.clearScreen();
    console.printText(std::string(85, 'x'), true);
    EXPECT_EQ(row(1), std::string(80, 'x'));
    EXPECT_EQ(line(2), "xxxxx");
    EXPECT_EQ(console.grid().cursorRow, 3);
}

// Ten characters from column 71 end exactly in column 80. The wrap and the line end must together
// advance one row, to row 3 and not row 4.
TEST_F(ConsoleTest, LineEndAfterColumnEightyMakesNoEmptyRow) {
    console.clearScreen();
    console.setCursor(2, 71);
    console.printText("0123456789", true);
    EXPECT_EQ(console.grid().cursorRow, 3);
    EXPECT_EQ(console.grid().cursorColumn, 1);
    console.printText("next", false);
    EXPECT_EQ(line(3), "next");
}

// The line end on row 25 moves everything up by one: "top" is lost, "second" reaches row 1, and
// the cursor stays on the emptied row 25.
TEST_F(ConsoleTest, OutputPastTheLastRowScrolls) {
    console.clearScreen();
    console.setCursor(1, 1);
    console.printText("top", true);
    console.setCursor(2, 1);
    console.printText("second", true);
    console.setCursor(25, 1);
    console.printText("bottom", true);
    EXPECT_EQ(line(1), "second");
    EXPECT_EQ(line(24), "bottom");
    EXPECT_EQ(line(25), "");
    EXPECT_EQ(console.grid().cursorRow, 25);
}

TEST_F(ConsoleTest, PrintingChangesOnlyTheCellsWritten) {
    console.setColour(14, 1, 1);
    console.clearScreen();
    console.setCursor(5, 10);
    console.printText("One moment please...", true);
    console.setCursor(5, 10);
    // Five characters replace "One m"; the rest of the longer text stays.
    console.printText("Grulk", false);
    EXPECT_EQ(line(5), "         Grulkoment please...");
    EXPECT_EQ(cell(5, 10).foreground, 14);
    EXPECT_EQ(cell(5, 10).background, 1);
}

TEST_F(ConsoleTest, ColoursAndBlinking) {
    // 28 is 16 + 12: the 16 turns blinking on and 12 is the foreground. 14 is below 16, so the
    // next character does not blink.
    console.setColour(28, 1, 1);
    console.clearScreen();
    console.printText("A", false);
    EXPECT_EQ(cell(1, 1).foreground, 12);
    EXPECT_TRUE(cell(1, 1).blink);
    console.setColour(14, 1, 1);
    console.printText("B", false);
    EXPECT_EQ(cell(1, 2).foreground, 14);
    EXPECT_FALSE(cell(1, 2).blink);
}

TEST_F(ConsoleTest, InputLineEditsAndTrims) {
    console.clearScreen();
    console.setCursor(10, 5);
    platform.type("  ab");
    // The backspace takes back the "b". The blanks typed around "ac" are trimmed from the value,
    // yet the leading ones stay on the screen.
    platform.keys.push_back("\b");
    platform.type("c  \r");
    std::string text;
    console.inputLine(text, true);
    EXPECT_EQ(text, "ac");
    EXPECT_EQ(line(10), "    ?   ac");
    EXPECT_EQ(console.grid().cursorRow, 10);  // no line end after Enter
}

TEST_F(ConsoleTest, InputLineTakesNoCharacterPastColumnEighty) {
    console.clearScreen();
    console.setCursor(12, 12);
    console.printText("Enter filename to save to -->", false);
    platform.type(std::string(45, 'n') + "\r");
    std::string name;
    console.inputLine(name, true);
    EXPECT_EQ(name, std::string(38, 'n'));  // typed from column 43
    EXPECT_EQ(text(12, 41, 80), "? " + std::string(38, 'n'));
    EXPECT_EQ(line(13), "");
    EXPECT_EQ(platform.bells, 7);  // one for each character refused
    EXPECT_TRUE(console.lineWasCut());
    platform.type("short\r");
    console.inputLine(name, true);
    // The mark of a cut line belongs to the latest input only, so a short line resets it.
    EXPECT_FALSE(console.lineWasCut());
}

// A character code page 437 lacks rings the bell and is not taken into a
// line; at a single-key read it counts as a key without a character.
TEST_F(ConsoleTest, NonAsciiIsShownInCodePage437AndKeptAsUtf8) {
    console.clearScreen();
    platform.keys.push_back("\xc3\xa9");      // é
    platform.keys.push_back("\xe2\x82\xac");  // €, which code page 437 lacks
    platform.type("\r");
    std::string name;
    console.inputLine(name, false);
    EXPECT_EQ(name, "\xc3\xa9");
    // The screen cell holds the one-byte code, 130, while the string keeps the two UTF-8 bytes.
    EXPECT_EQ(cell(1, 1).code, 130);
    EXPECT_EQ(cell(1, 2).code, ' ');
    EXPECT_EQ(platform.bells, 1);
    platform.keys.push_back("\xe2\x82\xac");
    platform.keys.push_back("\xc3\xa4");  // ä
    EXPECT_EQ(console.waitKey(), std::string(2, '\0'));
    EXPECT_EQ(console.waitKey(), "\xc3\xa4");
}

// Each refused line costs two rows, the typed one and the message, so the prompts stand on rows 3,
// 5, 7 and 9. 1e40 is refused because it exceeds the largest float, about 3.4e38; blanks around 7
// do no harm.
TEST_F(ConsoleTest, RedoFromStartForCommasAndBadNumbers) {
    console.clearScreen();
    console.setCursor(3, 1);
    platform.type("a,b\r");
    platform.type("12x\r");
    platform.type("1e40\r");
    platform.type(" 7 \r");
    float number = 0;
    console.inputLine(number, true);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(line(3), "? a,b");
    EXPECT_EQ(line(4), "Redo from start");
    EXPECT_EQ(line(5), "? 12x");
    EXPECT_EQ(line(6), "Redo from start");
    EXPECT_EQ(line(7), "? 1e40");
    EXPECT_EQ(line(8), "Redo from start");
    EXPECT_EQ(line(9), "?  7");

    // A comma is refused for text too, and the next line replaces the old value.
    std::string text = "old";
    platform.type("x,y\rfine\r");
    console.inputLine(text, false);
    EXPECT_EQ(text, "fine");
}

TEST_F(ConsoleTest, EmptyNumberLineIsZero) {
    platform.type("\r");
    float number = 5;
    // Enter alone overwrites the 5 instead of leaving it.
    console.inputLine(number, false);
    EXPECT_EQ(number, 0);
}

TEST_F(ConsoleTest, PrinterFailureShowsTheReportAndEndsWithStatusOne) {
    console.clearScreen();
    console.setCursor(24, 1);
    console.printText("Enter Name -->? Bob", false);
    platform.printerFails = true;
    platform.type("abc");  // typed before the report: dropped
    // This key arrives only after the drop, so it alone can answer the wait at the end of the
    // report.
    platform.keysAfterDrop.push_back("k");
    const int status = exitStatusOf([&] { console.printerText("Game results for Bob", true); });
    EXPECT_EQ(status, 1);
    // The report scrolls the screen by two rows: the prompt was on row 24.
    EXPECT_EQ(line(22), "Enter Name -->? Bob");
    EXPECT_EQ(line(23), "Device fault in module GRULK    at address printReport");
    EXPECT_EQ(line(24), "");
    EXPECT_EQ(line(25), "Hit any key to return to system");
    EXPECT_TRUE(platform.keys.empty());
}

// Only a true flag completes a printed line, so text and number share the first one. An empty text
// with the flag still makes a line of its own.
TEST_F(ConsoleTest, PrinterLinesCollectUntilTheLineEnd) {
    console.printerText("Strength -->", false);
    console.printerNumber(90, true);
    console.printerText("", true);
    ASSERT_EQ(platform.printed.size(), 2u);
    EXPECT_EQ(platform.printed[0], "Strength --> 90 ");
    EXPECT_EQ(platform.printed[1], "");
}

TEST(UpperCase, OnlyLettersAToZ) {
    EXPECT_EQ(upperCase("azAZ09?\xc3\xa9"), "AZAZ09?\xc3\xa9");
    // The length is passed because a plain literal would stop at the leading null.
    EXPECT_EQ(upperCase(std::string("\0H", 2)), std::string("\0H", 2));
}

}  // namespace
