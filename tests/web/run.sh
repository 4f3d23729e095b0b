#!/usr/bin/env bash
# The page in Debian's chromium, against the terminal build's replays: builds
# the site, takes puppeteer-core at the version the lock file pins (no
# browser download), and runs the browser tests. Skipped (77) without
# emscripten, chromium or npm.
# Usage: tests/web/run.sh SOURCE-ROOT TERMINAL-BUILD-FOLDER
set -euo pipefail
source_root=$1
terminal_build=$2
for tool in emcc chromium npm node; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
"$source_root/tools/web-site.sh"
cd "$source_root/tests/web"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error
GRULK_SITE=$source_root/build-web/site GRULK_BUILD=$terminal_build GRULK_REPLAYS=$source_root/tests/replays \
  node --test
