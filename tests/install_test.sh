# `make install` and `make uninstall` as packaging/install.sh and
# packaging/uninstall.sh do them, from a build folder of its own (the shared
# build's record stays the player's): an install below DESTDIR puts exactly
# the package's files under the prefix there, beside files and folders that
# were there before, and leaves alone the live tree at the prefix itself (a
# decoy with files of the same names); the uninstall, with the same DESTDIR
# only, removes those files and the folders the install made, nothing else.
# Usage: install_test.sh SOURCE_ROOT
set -uo pipefail
source_root=$1
work=$(mktemp -d /tmp/grulk-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
build=$work/build live=$work/live/usr stage=$work/stage
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }
tree() { (cd "$1" && find . -printf '%y %m %P\n' | sort); }
contents() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k 2); }

cmake -S "$source_root" -B "$build" -G Ninja -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF \
  -DCMAKE_INSTALL_PREFIX="$live" >/dev/null &&
  cmake --build "$build" --target grulk >/dev/null || { echo "FAIL: the build"; exit 1; }

# The live tree: the same names, other bytes. The stage: a desktop entry of
# another program, and an empty folder the install will use.
packaged=(bin/grulk share/man/man6/grulk.6 share/applications/org.example.Grulk.desktop
  share/icons/hicolor/scalable/apps/org.example.Grulk.svg share/metainfo/org.example.Grulk.metainfo.xml)
for file in "${packaged[@]}"; do mkdir -p "$(dirname "$live/$file")" && echo decoy >"$live/$file"; done
mkdir -p "$stage$live/share/applications" "$stage$live/share/metainfo"
echo other >"$stage$live/share/applications/other.desktop"
tree "$stage" >"$work/stage-before"
contents "$work/live" >"$work/live-before"

DESTDIR=$stage bash "$source_root/packaging/install.sh" "$build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: install.sh"; exit 1; }
root=$stage$live
{
  printf '%s\n' "${packaged[@]}"
  echo share/applications/other.desktop
} | sort >"$work/expected"
(cd "$root" && find . -type f -printf '%P\n' | sort) >"$work/installed"
if diff -u "$work/expected" "$work/installed"; then pass "the package's files under DESTDIR/PREFIX"
else fail "the files installed differ (above)"; fi
if contents "$work/live" | cmp -s - "$work/live-before"; then pass "the live tree untouched by the install"
else fail "the install changed the live tree"; fi

# What is installed: the program stripped and running, the manual current,
# the desktop entry naming the installed program by its full path.
first=$("$root/bin/grulk" --version 2>&1 | head -n 1)
version=$(sed -n 's/^project(grulk VERSION \([0-9.]*\).*/\1/p' "$source_root/CMakeLists.txt")
[ "$first" = "grulk $version" ] || fail "bin/grulk --version said: $first"
if command -v file >/dev/null && file "$root/bin/grulk" | grep -q 'not stripped'; then fail "bin/grulk is not stripped"; fi
man=$root/share/man/man6/grulk.6
for section in SYNOPSIS OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
  grep -q "^\.SH $section" "$man" || fail "the manual page has no $section"
done
grep -q "^\.TH GRULK 6 .*\"Grulk $version\"" "$man" || fail "the manual page's header does not name Grulk $version"
if grep -q 'BSD' "$man"; then fail "the manual page still says BSD"; fi
exec_line=$(grep '^Exec=' "$root/share/applications/org.example.Grulk.desktop")
[ "$exec_line" = "Exec=$live/bin/grulk" ] || fail "the desktop entry says $exec_line, not Exec=$live/bin/grulk"
[ $failed -eq 0 ] && pass "program, manual page and desktop entry"

# Without the DESTDIR of the install, nothing is removed anywhere.
if bash "$source_root/packaging/uninstall.sh" "$build" >"$work/wrong.log" 2>&1; then
  fail "an uninstall without the install's DESTDIR ran"
elif ! grep -q "DESTDIR=$stage" "$work/wrong.log"; then
  fail "the refused uninstall does not name the DESTDIR: $(cat "$work/wrong.log")"
elif [ "$(find "$root" -type f | wc -l)" -ne 6 ] || ! contents "$work/live" | cmp -s - "$work/live-before"; then
  fail "the refused uninstall removed files"
else
  pass "an uninstall without the install's DESTDIR refused, naming it"
fi

DESTDIR=$stage bash "$source_root/packaging/uninstall.sh" "$build" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "uninstall.sh"; }
if tree "$stage" | diff -u "$work/stage-before" -; then pass "the uninstall leaves the stage as it was before the install"
else fail "the stage after the uninstall differs from before the install (above)"; fi
if contents "$work/live" | cmp -s - "$work/live-before"; then pass "the live tree untouched by the uninstall"
else fail "the uninstall changed the live tree"; fi

# A file changed since the install is kept, said, and fails the uninstall;
# its folders stay, the rest goes.
DESTDIR=$stage bash "$source_root/packaging/install.sh" "$build" >/dev/null 2>&1
echo "my own" >"$root/share/man/man6/grulk.6"
if DESTDIR=$stage bash "$source_root/packaging/uninstall.sh" "$build" >"$work/changed.log" 2>&1; then
  fail "an uninstall that kept a changed file succeeded"
elif ! grep -q "kept $root/share/man/man6/grulk.6" "$work/changed.log"; then
  fail "the uninstall did not say it kept the changed file: $(cat "$work/changed.log")"
elif [ "$(cat "$root/share/man/man6/grulk.6")" != "my own" ] || [ -e "$root/bin" ]; then
  fail "after the uninstall: $(cd "$root" && find . | sort | tr '\n' ' ')"
else
  pass "a file changed since the install kept and said; the rest removed"
fi

# A DESTDIR that did not exist goes with the uninstall, and its parents made.
fresh=$work/fresh/stage
DESTDIR=$fresh bash "$source_root/packaging/install.sh" "$build" >/dev/null 2>&1 &&
  DESTDIR=$fresh bash "$source_root/packaging/uninstall.sh" "$build" >/dev/null 2>&1
if [ -e "$work/fresh" ]; then fail "left of a new DESTDIR: $(cd "$work/fresh" && find . | tr '\n' ' ')"
else pass "a DESTDIR the install made is removed with it"; fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
