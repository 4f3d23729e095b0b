# cmake --install puts the program and its manual page under the prefix.
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/grulk-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/grulk" ] || { echo "FAIL: no bin/grulk"; exit 1; }
[ -f "$prefix/share/man/man6/grulk.6" ] || { echo "FAIL: no share/man/man6/grulk.6"; exit 1; }
grep -q "^\.SH EXIT STATUS" "$prefix/share/man/man6/grulk.6" || { echo "FAIL: manual page sections"; exit 1; }
echo "1 passed, 0 failed"
