#!/usr/bin/env bash
# Builds the Debian source package and its binary package the way Debian
# builds them (dpkg-buildpackage, debhelper, the unit tests and the recorded
# games run), from a copy of the source in OUT (build-deb/debian unless
# given), so that everything it writes stays there: OUT/grulk_VERSION.dsc,
# .tar.xz, _ARCH.deb, .changes. Then lintian checks the source and binary
# packages: no error and no warning. Where the kernel lets a user have a
# network of its own, the build runs without one.
# Usage: packaging/build-source-package.sh [SOURCE [OUT]]
set -euo pipefail
source_root=$(cd "${1:-.}" && pwd)
out=$(mkdir -p "${2:-$source_root/build-deb/debian}" && cd "${2:-$source_root/build-deb/debian}" && pwd)
version=$(dpkg-parsechangelog -l "$source_root/debian/changelog" -S Version)
copy=$out/grulk-$version

# The copy: the files git knows of (as they are in the tree, edits and new
# files included), else everything but the build folders.
rm -rf "$copy" "$out"/grulk_* "$out"/grulk-dbgsym_*
mkdir -p "$copy"
if git -C "$source_root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$source_root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi

# The times in the packages: those of the changelog's newest entry, unless
# SOURCE_DATE_EPOCH says otherwise (dpkg-buildpackage's own rule).
# The user stays who it is: the tests of the files depend on it.
isolate=(unshare --net)
[ "$(id -u)" -eq 0 ] || isolate+=(--map-current-user)
"${isolate[@]}" true 2>/dev/null || isolate=()
log=$out/build.log
(cd "$copy" && "${isolate[@]+"${isolate[@]}"}" dpkg-buildpackage -us -uc) >"$log" 2>&1 ||
  { tail -n 60 "$log" >&2; echo "grulk: dpkg-buildpackage failed (all of it in $log)" >&2; exit 1; }

changes=$(ls "$out"/grulk_"$version"_*.changes)
lintian --fail-on error,warning "$changes" 2>&1 | grep -v '^running with root privileges' >&2 || true
lintian --fail-on error,warning "$changes" >/dev/null 2>&1 ||
  { echo "grulk: lintian found errors or warnings (above)" >&2; exit 1; }
ls "$out"/grulk_"$version"*
