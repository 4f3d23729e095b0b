# The Debian source package, built as Debian builds it (packaging/
# build-source-package.sh: dpkg-buildpackage from a copy, without the network
# where it can, lintian on the source and binary packages), into a folder of
# its own: the tree and the folder beside it get nothing, the build ran the
# unit tests and the recorded games and no other, its packages (the game's
# and the server's) install the same files as `make deb`'s, and the
# autopkgtest's script plays the recorded games with the staged program.
# Under CI=true autopkgtest itself runs it against the installed package
# (removed after).
# Skipped (77) without debhelper, except under CI=true.
# Usage: source_package_test.sh SOURCE_ROOT
set -u  # no pipefail: a grep -q that stops reading early is no failure
source_root=$(cd "$1" && pwd)
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null && continue
  [ "${CI:-}" = true ] && { echo "FAIL: no $tool (tools/setup.sh test installs it)"; exit 1; }
  echo "skipped: no $tool"; exit 77
done

work=$(mktemp -d /tmp/grulk-source-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }
outside() {
  (cd "$source_root" && git status --porcelain --ignored 2>/dev/null | grep -v -E '^!! build[^/]*/$')
  # Where dpkg-buildpackage run in the tree would put its packages; other
  # tests' temporary folders (grulk-e2e.XXXX and the like) come and go there.
  ls -a "$source_root/.." | grep -E '^grulk[a-z-]*_'
}

version=$(dpkg-parsechangelog -l "$source_root/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
outside >"$work/outside-before"
jobs=$(($(nproc) / 2)); [ "$jobs" -gt 4 ] && jobs=4; [ "$jobs" -lt 1 ] && jobs=1
if ! DEB_BUILD_OPTIONS="parallel=$jobs" bash "$source_root/packaging/build-source-package.sh" "$source_root" "$work/out" \
  >"$work/build.out" 2>&1; then
  cat "$work/build.out"
  echo "FAIL: the source package did not build, or lintian spoke"; exit 1
fi
pass "dpkg-buildpackage -us -uc, lintian on the source and binary packages"
missing=
for file in grulk_$version.dsc grulk_$version.tar.xz grulk_${version}_$arch.deb grulk_${version}_$arch.changes; do
  [ -f "$work/out/$file" ] || missing+=" $file"
done
[ -z "$missing" ] && pass "the .dsc, .tar.xz, .deb and .changes" || fail "missing:$missing"
# The operators' package: the server, its manual page and a unit that no
# maintainer script enables or starts.
server_deb=$work/out/grulk-server_${version}_$arch.deb
if [ -f "$server_deb" ]; then
  server_files=$(dpkg-deb -c "$server_deb" | awk '{ print $6 }')
  for file in ./usr/sbin/grulk-server ./usr/share/man/man8/grulk-server.8.gz ./lib/systemd/system/grulk-server.service; do
    grep -qx "$file" <<<"$server_files" || fail "grulk-server's package lacks $file"
  done
  dpkg-deb -e "$server_deb" "$work/server-control"
  dpkg-deb --fsys-tarfile "$server_deb" | tar -xOf - ./lib/systemd/system/grulk-server.service >"$work/unit"
  scripts=$(cat "$work/server-control"/*inst "$work/server-control"/*rm 2>/dev/null)
  # Enabling only where the operator had enabled it before (debian-installed), never starting.
  if grep 'deb-systemd-invoke' <<<"$scripts" | grep -vq 'invoke stop' || grep -Eq 'systemctl.*(start|enable)' <<<"$scripts" ||
    { grep -q 'deb-systemd-helper enable' <<<"$scripts" && ! grep -q 'debian-installed' <<<"$scripts"; }; then
    fail "grulk-server's maintainer scripts start or enable it"
  elif ! grep -q '^DynamicUser=yes' "$work/unit" || ! grep -q '^ProtectSystem=strict' "$work/unit" ||
    ! grep -q '^StateDirectory=grulk-server' "$work/unit"; then
    fail "grulk-server's unit is not confined"
  else pass "grulk-server's package: the server, its manual and a confined unit, never started"; fi
else fail "no grulk-server package"; fi
if outside | diff -u "$work/outside-before" -; then pass "nothing written into the tree or beside it"
else fail "the build wrote into the tree or beside it (above)"; fi

# The tests the build ran: the unit tests and the recorded games, no others.
labels=$(sed -n '/^Label Time Summary:/,/^$/p' "$work/out/build.log" | awk 'NR > 1 && NF { print $1 }' | sort | tr '\n' ' ')
if [ "$labels" = "replays unit " ] && grep -q '100% tests passed' "$work/out/build.log"; then
  pass "the build ran the unit tests and the recorded games"
else fail "the build ran the tests labelled: ${labels:-none}"; fi

# The same files as `make deb`'s packages, the game's and the server's:
# names, modes, owners; the same bytes but for the program, which runs; the
# same fields.
deb=$work/out/grulk_${version}_$arch.deb
if ! bash "$source_root/packaging/build-deb.sh" "$source_root" "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; fail "make deb's packages did not build"
else
  listing() { dpkg-deb -c "$1" | awk '$6 != "./" { print $1, $2, $6 }'; }
  # package:its program:the folder it is unpacked into
  for entry in grulk:usr/games/grulk:root grulk-server:usr/sbin/grulk-server:server-root; do
    IFS=: read -r package program unpacked <<<"$entry"
    ours=$work/out/${package}_${version}_$arch.deb theirs=$work/cpack/${package}_${version}_$arch.deb
    [ -f "$theirs" ] || { fail "make deb built no ${package}_${version}_$arch.deb"; continue; }
    if diff -u <(listing "$theirs") <(listing "$ours"); then pass "$package: the files, modes and owners of make deb's package"
    else fail "$package: the files differ from make deb's (above: make deb's, then the source package's)"; fi
    root=$work/$unpacked cpack_root=$work/cpack-$unpacked
    dpkg-deb -x "$ours" "$root" && dpkg-deb -x "$theirs" "$cpack_root"
    differ=
    for file in $(cd "$root" && find . -type f ! -path "./$program" | sort); do
      cmp -s "$root/$file" "$cpack_root/$file" || differ+=" $file"
    done
    for staged in "$root" "$cpack_root"; do
      [ "$("$staged/$program" --version 2>&1 | head -n 1)" = "$package $version" ] || differ+=" $staged/$program"
    done
    [ -z "$differ" ] && pass "$package: the same bytes in every file, and both programs run" || fail "$package differs:$differ"
    fields=
    for field in Package Version Architecture Maintainer Section Priority Depends Description; do
      [ "$(dpkg-deb -f "$ours" "$field")" = "$(dpkg-deb -f "$theirs" "$field")" ] || fields+=" $field"
    done
    [ -z "$fields" ] && pass "$package: the same control fields" || fail "$package: the control fields differ:$fields"
  done
fi

# The autopkgtest's script, against the staged program.
if (cd "$work/out/grulk-$version" && GRULK=$work/root/usr/games/grulk sh debian/tests/replays) >"$work/replays.log" 2>&1; then
  pass "debian/tests/replays with the staged program: $(tail -n 1 "$work/replays.log")"
else cat "$work/replays.log"; fail "debian/tests/replays with the staged program"; fi

# autopkgtest itself installs the package on this machine: under CI only, as
# root, where no grulk package is installed already.
if [ "${CI:-}" = true ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v autopkgtest >/dev/null; then
    fail "autopkgtest wants root and the autopkgtest package"
  elif dpkg-query -W grulk >/dev/null 2>&1; then
    echo "note: autopkgtest not run: a grulk package is installed here already"
  else
    timeout 300 autopkgtest "$deb" "$work/out/grulk-$version" -- null >"$work/autopkgtest.log" 2>&1
    status=$?
    dpkg --purge grulk >/dev/null 2>&1
    if [ $status -eq 0 ] && grep -q '^replays *PASS' "$work/autopkgtest.log"; then pass "autopkgtest: replays PASS"
    else tail -n 30 "$work/autopkgtest.log"; fail "autopkgtest (status $status)"; fi
  fi
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
