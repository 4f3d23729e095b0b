#!/usr/bin/env bash
# Builds the browser version into build-web/site/: the page, the game as
# WebAssembly (Debian's emscripten), and a monospace font cut down to the
# characters of code page 437, with its licence.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web
site=$out/site
mkdir -p "$out"
# The web presets give emscripten's toolchain and the NODE_PATH its optimizer needs.
cmake --preset web > "$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
cmake --build --preset web -- --quiet
mkdir -p "$site"
cp web/index.html web/grulk.css web/grulk-page.js "$out/grulk_web.js" "$out/grulk_web.wasm" "$site/"

font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
if [ ! -s "$site/grulk-mono.woff2" ] || [ "$font" -nt "$site/grulk-mono.woff2" ]; then
  /usr/bin/python3 - "$font" "$site/grulk-mono.woff2" <<'PY'
import sys
from fontTools import subset
from fontTools.ttLib import TTFont
# Code page 437: the symbols of codes 1-31 and 127, ASCII, and 128-255.
symbols = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"
text = symbols + "".join(chr(c) for c in range(32, 127)) + bytes(range(128, 256)).decode("cp437")
options = subset.Options()
options.flavor = "woff2"
options.layout_features = []
options.name_IDs = ["*"]
font = subset.load_font(sys.argv[1], options)
subsetter = subset.Subsetter(options)
subsetter.populate(text=text)
subsetter.subset(font)
# The line is the ascent plus the descent: box drawing joins from row to row.
font["hhea"].lineGap = 0
font["OS/2"].sTypoLineGap = 0
subset.save_font(font, sys.argv[2], options)
PY
fi
cp /usr/share/doc/fonts-dejavu-core/copyright "$site/grulk-mono-LICENSE.txt"
echo "web-site: $(du -sh "$site" | cut -f1) in $site"
