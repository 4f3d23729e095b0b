# An install from a build folder of its own (so that the shared build's
# install_manifest.txt stays the player's) puts the stripped program and its
# manual page under the prefix; the manifest then removes them all.
set -euo pipefail
source_root=$1
build=$(mktemp -d /tmp/grulk-install-build.XXXXXX)
prefix=$(mktemp -d /tmp/grulk-install.XXXXXX)
trap 'rm -rf "$prefix" "$build"' EXIT
cmake -S "$source_root" -B "$build" -G Ninja -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target grulk >/dev/null
cmake --install "$build" --strip --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/grulk" ] || { echo "FAIL: no bin/grulk"; exit 1; }
man=$prefix/share/man/man6/grulk.6
[ -f "$man" ] || { echo "FAIL: no share/man/man6/grulk.6"; exit 1; }
for section in SYNOPSIS OPTIONS "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
  grep -q "^\.SH $section" "$man" || { echo "FAIL: manual page has no $section"; exit 1; }
done
version=$(sed -n 's/^project(grulk VERSION \([0-9.]*\).*/\1/p' "$source_root/CMakeLists.txt")
grep -q "^\.TH GRULK 6 .*\"Grulk $version\"" "$man" || { echo "FAIL: manual page header does not name Grulk $version"; exit 1; }
if grep -q 'BSD' "$man"; then echo "FAIL: manual page still says BSD"; exit 1; fi
if command -v file >/dev/null && file "$prefix/bin/grulk" | grep -q 'not stripped'; then
  echo "FAIL: installed program is not stripped"; exit 1
fi
xargs rm -f < "$build/install_manifest.txt"
[ -z "$(find "$prefix" -type f)" ] || { echo "FAIL: files left after uninstall"; exit 1; }
echo "1 passed, 0 failed"
