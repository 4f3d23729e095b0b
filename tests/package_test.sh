# The Debian packages, built as `make deb` builds them but into a build folder of its own,
# the game's and the operators' (grulk-server): their files and modes, their control data,
# the unpacked programs and manuals, the server's unit, and what lintian, appstreamcli and
# desktop-file-validate say of them.
# Usage: package_test.sh SOURCE_ROOT (exit 77, skipped, where dpkg-deb is missing)
set -u  # no pipefail: a grep -q that stops reading early is no failure
source_root=$1
command -v dpkg-deb >/dev/null || { echo "skipped: no dpkg-deb"; exit 77; }
for tool in dpkg-buildflags dpkg-shlibdeps lintian appstreamcli desktop-file-validate readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/setup.sh test installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/grulk-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }

version=$(sed -n 's/^project(grulk VERSION \([0-9.]*\).*/\1/p' "$source_root/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$work/build/grulk_${version}_${arch}.deb
if ! bash "$source_root/packaging/build-deb.sh" "$source_root" "$work/build" >"$work/build.log" 2>&1 || [ ! -f "$deb" ]; then
  cat "$work/build.log"
  echo "FAIL: no grulk_${version}_${arch}.deb"; exit 1
fi
pass "built $(basename "$deb")"
server_deb=$work/build/grulk-server_${version}_${arch}.deb
[ -f "$server_deb" ] || { ls "$work/build"; echo "FAIL: no grulk-server_${version}_${arch}.deb"; exit 1; }
pass "built $(basename "$server_deb")"

# The files, exactly, with root as owner and Debian's modes; directories 0755.
dpkg-deb -c "$deb" >"$work/list" || { echo "FAIL: dpkg-deb -c"; exit 1; }
cat >"$work/expected" <<'EOF'
-rwxr-xr-x ./usr/games/grulk
-rw-r--r-- ./usr/share/applications/org.example.Grulk.desktop
-rw-r--r-- ./usr/share/doc/grulk/changelog.gz
-rw-r--r-- ./usr/share/doc/grulk/copyright
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/org.example.Grulk.svg
-rw-r--r-- ./usr/share/man/man6/grulk.6.gz
-rw-r--r-- ./usr/share/metainfo/org.example.Grulk.metainfo.xml
EOF
awk '$1 !~ /^d/ {print $1, $6}' "$work/list" | sort -k2 >"$work/files"
if diff -u "$work/expected" "$work/files"; then pass "the package's files and modes"; else fail "the package's files differ (above)"; fi
dpkg-deb -c "$server_deb" >"$work/server-list" || { echo "FAIL: dpkg-deb -c grulk-server"; exit 1; }
cat >"$work/server-expected" <<'EOF'
-rw-r--r-- ./lib/systemd/system/grulk-server.service
-rwxr-xr-x ./usr/sbin/grulk-server
-rw-r--r-- ./usr/share/doc/grulk-server/changelog.gz
-rw-r--r-- ./usr/share/doc/grulk-server/copyright
-rw-r--r-- ./usr/share/man/man8/grulk-server.8.gz
EOF
awk '$1 !~ /^d/ {print $1, $6}' "$work/server-list" | sort -k2 >"$work/server-files"
if diff -u "$work/server-expected" "$work/server-files"; then pass "grulk-server's files and modes"
else fail "grulk-server's files differ (above)"; fi
odd=$(cat "$work/list" "$work/server-list" | awk '$2 != "root/root" || ($1 ~ /^d/ && $1 != "drwxr-xr-x")')
if [ -z "$odd" ]; then pass "owned by root, directories 0755"; else fail "owner or mode: $odd"; fi

# The control data: the fields Debian wants, dependencies found by dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
control_ok=1
[ "$(field Package)" = grulk ] || { fail "Package: $(field Package)"; control_ok=0; }
[ "$(field Version)" = "$version" ] || { fail "Version: $(field Version), not $version"; control_ok=0; }
[ "$(field Section)" = games ] || { fail "Section: $(field Section)"; control_ok=0; }
[ "$(field Maintainer)" = "Grulk developers <grulk@example.org>" ] || { fail "Maintainer: $(field Maintainer)"; control_ok=0; }
field Depends | grep -q 'libncursesw6' || { fail "Depends lacks libncursesw6: $(field Depends)"; control_ok=0; }
[ "$(field Description | wc -l)" -ge 3 ] || { fail "no long description"; control_ok=0; }
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './md5sums' || { fail "no md5sums"; control_ok=0; }
[ $control_ok = 1 ] && pass "control fields and md5sums"

# The server's: its own section, its libraries; and no maintainer script, so
# installing it neither enables nor starts the unit.
server_field() { dpkg-deb -f "$server_deb" "$1"; }
control_ok=1
[ "$(server_field Package)" = grulk-server ] || { fail "grulk-server's Package: $(server_field Package)"; control_ok=0; }
[ "$(server_field Version)" = "$version" ] || { fail "grulk-server's Version: $(server_field Version)"; control_ok=0; }
[ "$(server_field Section)" = net ] || { fail "grulk-server's Section: $(server_field Section)"; control_ok=0; }
[ "$(server_field Maintainer)" = "$(field Maintainer)" ] ||
  { fail "grulk-server's Maintainer: $(server_field Maintainer)"; control_ok=0; }
for library in libpq5 libsqlite3-0 libssl3; do
  server_field Depends | grep -q "$library" || { fail "grulk-server's Depends lacks $library"; control_ok=0; }
done
server_field Description | grep -q 'installed disabled' || { fail "grulk-server's long description"; control_ok=0; }
controls=$(dpkg-deb --ctrl-tarfile "$server_deb" | tar -t | grep -v '/$' | sort | tr '\n' ' ')
[ "$controls" = "./control ./md5sums " ] || { fail "grulk-server's control files: $controls"; control_ok=0; }
[ $control_ok = 1 ] && pass "grulk-server's control fields, md5sums and no maintainer script"

# The unpacked program runs, stripped and built with Debian's hardening.
root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/games/grulk
first=$("$program" --version 2>&1 | head -n 1)
if [ "$first" = "grulk $version" ]; then pass "usr/games/grulk --version: $first"; else fail "usr/games/grulk --version said: $first"; fi
dpkg-deb -x "$server_deb" "$root"
server=$root/usr/sbin/grulk-server
first=$("$server" --version 2>&1 | head -n 1)
if [ "$first" = "grulk-server $version" ]; then pass "usr/sbin/grulk-server --version: $first"
else fail "usr/sbin/grulk-server --version said: $first"; fi
for binary in "$program" "$server"; do
  hardening=()
  sections=$(readelf -SW "$binary") headers=$(readelf -hlW "$binary") dynamic=$(readelf -dW "$binary")
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '\.symtab' <<<"$sections" && hardening+=("not stripped")
  grep -q '\.comment' <<<"$sections" && hardening+=(".comment left")
  grep -q 'Type:.*DYN' <<<"$headers" || hardening+=("not PIE")
  grep -q GNU_RELRO <<<"$headers" || hardening+=("no RELRO")
  grep -q BIND_NOW <<<"$dynamic" || hardening+=("no BIND_NOW")
  grep -q '__stack_chk_fail' <<<"$symbols" || hardening+=("no stack protector")
  grep -qE '__[a-z]+_chk' <<<"$symbols" || hardening+=("no fortified calls")
  if [ ${#hardening[@]} -eq 0 ]; then pass "${binary#"$root"/}: stripped, PIE, RELRO, BIND_NOW, stack protector, fortified"
  else fail "${binary#"$root"/}: ${hardening[*]}"; fi
done

# The manuals and the changelogs: compressed without a name or time, readable, current.
doc_ok=1
for gz in usr/share/man/man6/grulk.6.gz usr/share/doc/grulk/changelog.gz \
  usr/share/man/man8/grulk-server.8.gz usr/share/doc/grulk-server/changelog.gz; do
  gzip -t "$root/$gz" || { fail "$gz is not gzip"; doc_ok=0; continue; }
  # Byte 3 holds the flags (8: a name follows), bytes 4 to 7 the time: both zero with gzip -n.
  header=$(od -An -tx1 -j3 -N5 "$root/$gz" | tr -d ' \n')
  [ "$header" = 0000000000 ] || { fail "$gz keeps a name or a time stamp ($header)"; doc_ok=0; }
done
for page in man6/grulk.6.gz man8/grulk-server.8.gz; do
  man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page" 2>&1 >/dev/null)
  [ -z "$man_warnings" ] || { fail "man --warnings $page: $man_warnings"; doc_ok=0; }
done
zcat "$root/usr/share/man/man6/grulk.6.gz" >"$work/grulk.6"
grep -q "^\.TH GRULK 6 .*\"Grulk $version\"" "$work/grulk.6" || { fail "the manual does not name Grulk $version"; doc_ok=0; }
sed -n '/^\.SH COPYRIGHT/,/^\.SH/p' "$work/grulk.6" | grep -q 'MIT' ||
  { fail "the manual's COPYRIGHT does not name the MIT licence"; doc_ok=0; }
zcat "$root/usr/share/doc/grulk/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] || { fail "the changelog's newest entry is not $version"; doc_ok=0; }
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/usr/share/doc/grulk/copyright" ||
  { fail "the copyright file is not machine-readable"; doc_ok=0; }
for doc in copyright changelog.gz; do
  cmp -s "$root/usr/share/doc/grulk/$doc" "$root/usr/share/doc/grulk-server/$doc" ||
    { fail "grulk-server's $doc is not the game's"; doc_ok=0; }
done
[ $doc_ok = 1 ] && pass "manuals, changelogs and copyrights"

# The unit is debian/'s as it is: the one the source package installs.
if cmp "$source_root/debian/grulk-server.service" "$root/lib/systemd/system/grulk-server.service"; then
  pass "grulk-server's unit is debian/grulk-server.service"
else fail "grulk-server's unit differs from debian/grulk-server.service"; fi

# lintian: no error and no warning (its output is shown either way).
lintian_out=$(lintian --fail-on error,warning "$deb" "$server_deb" 2>&1); lintian_status=$?
lintian_out=$(grep -v '^running with root privileges' <<<"$lintian_out")
[ -n "$lintian_out" ] && echo "$lintian_out"
if [ $lintian_status -eq 0 ]; then pass "lintian"; else fail "lintian (above)"; fi

# AppStream: valid with no warning, alone and with the desktop entry it launches.
as_ok=1
for check in "validate --no-net $root/usr/share/metainfo/org.example.Grulk.metainfo.xml" "validate-tree --no-net $root"; do
  out=$(appstreamcli $check 2>&1); status=$?
  if [ $status -ne 0 ] || grep -qE '^(E|W):' <<<"$out"; then fail "appstreamcli $check: $out"; as_ok=0; fi
done
[ $as_ok = 1 ] && pass "appstreamcli validate and validate-tree"

# The desktop entry: valid, and what it names is in the package.
desktop=$root/usr/share/applications/org.example.Grulk.desktop
entry_ok=1
out=$(desktop-file-validate "$desktop" 2>&1) || entry_ok=0
[ -z "$out" ] || entry_ok=0
[ $entry_ok = 1 ] || fail "desktop-file-validate: $out"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Terminal)" = true ] || { fail "Terminal=$(key Terminal)"; entry_ok=0; }
[ "$(key Categories)" = "Game;AdventureGame;" ] || { fail "Categories=$(key Categories)"; entry_ok=0; }
# By its full path: the menu's PATH need not hold /usr/games.
{ [ "$(key Exec)" = /usr/games/grulk ] && [ -x "$root$(key Exec)" ]; } ||
  { fail "Exec=$(key Exec) is not the packaged /usr/games/grulk"; entry_ok=0; }
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || { fail "Icon=$(key Icon) has no scalable icon"; entry_ok=0; }
[ $entry_ok = 1 ] && pass "desktop entry"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
