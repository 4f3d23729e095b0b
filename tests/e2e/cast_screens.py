"""Renders asciicasts through pyte and compares them with the replays' screens.

Usage: cast_screens.py NAME... (each NAME.cast beside its NAME.screens)
Every screen the cast shows, in order, must be the --screens one; the command
prompt must be yellow on blue and a "Yes!" mark light red on blue, blinking.
Prints one line a failure, then "N passed, N failed".
"""
import json
import sys

import pyte

# pyte's colour names in the order of the DOS colours 0-7.
DOS_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


class BlinkingScreen(pyte.Screen):
    """A pyte screen that also keeps which cells were drawn blinking."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.blinking = False
        self.blinks = {}

    def select_graphic_rendition(self, *attrs, **kwargs):
        super().select_graphic_rendition(*attrs, **kwargs)
        for attr in attrs or (0,):
            if attr in (0, 25):
                self.blinking = False
            elif attr == 5:
                self.blinking = True

    def draw(self, data):
        row, column = self.cursor.y, self.cursor.x
        super().draw(data)
        for x in range(column, min(self.cursor.x, self.columns)):
            self.blinks[(row, x)] = self.blinking

    def look(self, row, column):
        """(foreground 0-15, background 0-7, blink) of a cell, 0-based."""
        char = self.buffer[row][column]
        return (DOS_NAMES.index(char.fg) + (8 if char.bold else 0), DOS_NAMES.index(char.bg),
                self.blinks.get((row, column), False))


def cells_of(screen, rows, text):
    """The looks of every cell of each place the text is shown."""
    found = []
    for row, line in enumerate(rows):
        at = line.find(text)
        while at >= 0:
            found.append([screen.look(row, column) for column in range(at, at + len(text))])
            at = line.find(text, at + 1)
    return found


def check(name, failures, seen):
    with open(name + ".screens", encoding="utf-8") as screens_file:
        expected = [chunk.split("\n")[:-1] for chunk in screens_file.read().split("\f\n")[:-1]]
    with open(name + ".cast", encoding="utf-8") as cast_file:
        lines = cast_file.read().splitlines()
    header = json.loads(lines[0])
    theme = header.pop("theme", {})
    palette = theme.get("palette", "").split(":")
    if header != {"version": 2, "width": 80, "height": 25} or len(palette) != 16 or \
            (theme.get("fg"), theme.get("bg")) != (palette[11], palette[4]):
        failures.append(f"{name}: header {lines[0]}")
    screen = BlinkingScreen(80, 25)
    stream = pyte.Stream(screen)
    shown, last_time = [], 0.0
    for number, line in enumerate(lines[1:], start=2):
        time, kind, text = json.loads(line)
        if kind != "o" or not isinstance(time, (int, float)) or time < last_time:
            failures.append(f"{name}: line {number} is not an output event after {last_time}: {line[:80]}")
            return
        last_time = time
        stream.feed(text)
        rows = screen.display
        if not shown or shown[-1] != rows:
            shown.append(rows)
        for prompt in cells_of(screen, rows, "Enter your Command."):
            seen["prompt"] += 1
            if any(look != (14, 1, False) for look in prompt):
                failures.append(f"{name}: line {number}: the command prompt is {sorted(set(prompt))}")
        for mark in cells_of(screen, rows, "Yes!"):
            seen["mark"] += 1
            if any(look != (12, 1, True) for look in mark):
                failures.append(f"{name}: line {number}: a Yes! mark is {sorted(set(mark))}")
    if len(shown) != len(expected):
        failures.append(f"{name}: {len(shown)} screens in the cast, {len(expected)} replayed")
    for index, (got, wanted) in enumerate(zip(shown, expected), start=1):
        if got != wanted:
            row = next(r for r in range(25) if got[r] != wanted[r])
            failures.append(f"{name}: screen {index}, row {row + 1}: cast '{got[row]}', replay '{wanted[row]}'")
            break


def main():
    passed = failed = 0
    seen = {"prompt": 0, "mark": 0}
    for name in sys.argv[1:]:
        failures = []
        check(name, failures, seen)
        for failure in failures:
            print("FAIL: " + failure)
        passed, failed = passed + (not failures), failed + bool(failures)
    for what, count in seen.items():
        if count == 0:
            print(f"FAIL: no cast showed a {what} to check the colours of")
            failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
