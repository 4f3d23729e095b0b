#!/usr/bin/env bash
# Builds the browser version into build-web/site/: the page (one ES module), the
# game as WebAssembly (Debian's emscripten), a monospace font cut down to the
# characters of code page 437 (with its licence), the icons rendered from
# packaging/grulk.svg, the manifest and the service worker; every text and
# WebAssembly file also as .br and .gz, for servers that serve them as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web
site=$out/site
mkdir -p "$out"
# The web presets give emscripten's toolchain and the NODE_PATH its optimizer needs.
cmake --preset web > "$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
cmake --build --preset web -- --quiet
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/sw.js web/manifest.webmanifest "$out/grulk_web.js" "$out/grulk_web.wasm" "$site/"
# The page's own modules in one minified module (Debian's esbuild): one load
# instead of a chain of them. The shared board's module, imported only when a
# board answers, is split into a chunk of its own in later/, outside the first
# load (the modules of the first load are the ones index.html preloads).
# Emscripten's glue stays a file of its own, which the page loads beside it;
# the service worker stays as written (its version and file list are filled
# in below).
esbuild web/main.js --bundle --splitting --chunk-names='later/[name]-[hash]' --format=esm --minify \
  --external:./grulk_web.js \
  --log-level=warning --outdir="$site"
# Emscripten's glue comes with its blanks taken out only: minified too.
esbuild "$site/grulk_web.js" --format=esm --minify --log-level=warning --allow-overwrite --outfile="$site/grulk_web.js"
esbuild web/grulk.css --minify --log-level=warning --outfile="$site/grulk.css"
cp packaging/grulk.svg "$site/grulk.svg"
for size in 192 512; do rsvg-convert -w $size -h $size packaging/grulk.svg -o "$site/grulk-$size.png"; done

font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
fontCache=$out/grulk-mono.woff2
if [ ! -s "$fontCache" ] || [ "$font" -nt "$fontCache" ] || [ "$0" -nt "$fontCache" ]; then
  /usr/bin/python3 - "$font" "$fontCache" <<'PY'
import logging
import sys
from fontTools import subset
logging.getLogger("fontTools").setLevel(logging.ERROR)  # its notes on tables it drops
# Code page 437: the symbols of codes 1-31 and 127, ASCII, and 128-255.
symbols = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"
text = symbols + "".join(chr(c) for c in range(32, 127)) + bytes(range(128, 256)).decode("cp437")
options = subset.Options()
options.flavor = "woff2"
options.layout_features = []
options.hinting = False  # half the size; browsers smooth the outlines themselves
options.desubroutinize = True
options.ignore_missing_unicodes = False
font = subset.load_font(sys.argv[1], options)
subsetter = subset.Subsetter(options)
subsetter.populate(text=text)
subsetter.subset(font)
# The line is the ascent plus the descent: box drawing joins from row to row.
font["hhea"].lineGap = 0
font["OS/2"].sTypoLineGap = 0
font.recalcTimestamp = False  # the same font from the same sources: the site's version stays
subset.save_font(font, sys.argv[2], options)
PY
fi
cp "$fontCache" "$site/grulk-mono.woff2"
cp /usr/share/doc/fonts-dejavu-core/copyright "$site/grulk-mono-LICENSE.txt"

# The site's version: the game's, and a digest of everything the site holds.
gameVersion=$(sed -n 's/^project(grulk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
digest=$(cd "$site" && find . -type f | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-12)
version="$gameVersion-$digest"
# A version's code (the modules, the glue and its WebAssembly, the style and
# its font) in a folder of the version: a page never pairs files of two builds.
code=v/$version
mkdir -p "$site/$code"
for file in "$site"/*.js "$site"/grulk_web.wasm "$site"/grulk.css "$site"/grulk-mono.woff2; do
  [ "$(basename "$file")" = sw.js ] || mv "$file" "$site/$code/"
done
mv "$site/later" "$site/$code/"
list=$(cd "$site" && find . -type f ! -name sw.js | LC_ALL=C sort | sed 's|^\./||; s|.*|"&"|' | paste -sd, -)
sed -i "s/@VERSION@/$version/; s|@CODE@|$code|g" "$site/index.html"
sed -i "s/@VERSION@/$version/; s|@FILES@|\"./\",$list|" "$site/sw.js"

for file in "$site"/*.html "$site"/*.js "$site"/*.webmanifest "$site"/*.svg "$site"/*.txt \
  "$site/$code"/*.css "$site/$code"/*.js "$site/$code"/later/*.js "$site/$code"/*.wasm; do
  brotli -q 11 -f -k "$file"
  gzip -9 -n -f -k "$file"
done
echo "web-site: $version, $(du -sh "$site" | cut -f1) in $site"
