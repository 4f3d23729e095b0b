# `make deb` twice from one commit, without SOURCE_DATE_EPOCH: the same bytes
# in both packages (the game's and the server's). The second build reuses the
# first one's folder (so it stays quick) but links the programs, compresses
# the manuals and packs again a second later; every time in the packages is
# the last commit's.
# Usage: reproducible_test.sh SOURCE_ROOT (exit 77, skipped, where dpkg-deb is missing)
set -u
source_root=$1
command -v dpkg-deb >/dev/null || { echo "skipped: no dpkg-deb"; exit 77; }
work=$(mktemp -d /tmp/grulk-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }

build() {
  bash "$source_root/packaging/build-deb.sh" "$source_root" "$work/build" >"$work/build.log" 2>&1 &&
    sha256sum "$work"/build/grulk_*.deb "$work"/build/grulk-server_*.deb | cut -d ' ' -f 1 | paste -sd ' ' -
}
first=$(build) || { cat "$work/build.log"; echo "FAIL: the first build"; exit 1; }
cp "$work"/build/grulk_*.deb "$work/first.deb"
cp "$work"/build/grulk-server_*.deb "$work/first-server.deb"
rm -f "$work/build/grulk" "$work/build/grulk-server" "$work"/build/deb/*.gz "$work"/build/grulk*.deb
sleep 1
second=$(build) || { cat "$work/build.log"; echo "FAIL: the second build"; exit 1; }
if [ "$first" = "$second" ]; then pass "two builds, the same bytes ($first)"
else
  fail "two builds differ: $first, then $second"
  if command -v diffoscope >/dev/null; then
    diffoscope "$work/first.deb" "$work"/build/grulk_*.deb | head -n 40
    diffoscope "$work/first-server.deb" "$work"/build/grulk-server_*.deb | head -n 40
  fi
fi

commit=$(git -C "$source_root" log -1 --format=%ct 2>/dev/null)
if [ -n "$commit" ]; then
  expected=$(date -u -d "@$commit" '+%Y-%m-%d %H:%M')
  times=$( (dpkg-deb -c "$work/first.deb"; dpkg-deb -c "$work/first-server.deb") | awk '{ print $4, $5 }' | sort -u)
  if [ "$times" = "$expected" ]; then pass "every file dated as the last commit, $expected"
  else fail "the files' times are not the last commit's ($expected): $(echo $times)"; fi
fi
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
