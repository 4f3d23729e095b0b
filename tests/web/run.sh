#!/usr/bin/env bash
# The page in Debian's chromium, against the terminal build's replays: builds
# the site, takes puppeteer-core at the version the lock file pins (no
# browser download), and runs the browser tests. Skipped (77) without
# emscripten, chromium, npm or npm's packages; under CI=true that fails.
# Usage: tests/web/run.sh SOURCE-ROOT TERMINAL-BUILD-FOLDER [SCRIPT]
# With SCRIPT (bench.mjs), node runs that from the same copy instead of the tests.
set -euo pipefail
source_root=$1
terminal_build=$2
# What is missing skips the stage, in one line; under CI=true it fails it.
missing() {
  if [ "${CI:-}" = true ]; then echo "FAIL: $1"; exit 1; fi
  echo "skipped: $1"; exit 77
}
for tool in emcc chromium npm node; do
  command -v "$tool" >/dev/null || missing "no $tool"
done

# The tests run from a copy in the build folder, beside the packages npm
# fetched for them: nothing is written into the source tree. The copy keeps
# the tree's layout, as the harness finds tools/ from its own place.
copy=$terminal_build/web-tests
mkdir -p "$copy/tests/web"
rm -f "$copy"/tests/web/*.mjs  # a test file removed from the tree is not run from an old copy
ln -sfn "$source_root/tools" "$copy/tools"
cp "$source_root"/tests/web/*.mjs "$source_root"/tests/web/package.json "$source_root"/tests/web/package-lock.json \
  "$copy/tests/web/"
cd "$copy/tests/web"
if ! cmp -s package-lock.json node_modules/.grulk-package-lock.json; then
  npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1 ||
    missing "no puppeteer-core $(node -p 'require("./package.json").devDependencies["puppeteer-core"]'):\
 npm ci could not fetch it ($(grep -m 1 -o 'E[A-Z]\{4,\}' npm.log || echo "$copy/tests/web/npm.log"))"
  cp package-lock.json node_modules/.grulk-package-lock.json
fi

"$source_root/tools/web-site.sh"
GRULK_SITE=$source_root/build-web/site GRULK_BUILD=$terminal_build GRULK_REPLAYS=$source_root/tests/replays \
  node ${3:---test}
