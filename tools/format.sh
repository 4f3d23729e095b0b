#!/usr/bin/env bash
# The house style (.clang-format) with Debian's clang-format-14, so that the
# result does not change with the version: --check fails on any file that is
# not in it, --fix rewrites them.
# Usage: tools/format.sh --check|--fix
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || { echo "format: clang-format-14 is missing (Debian package clang-format-14)" >&2; exit 1; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
case ${1:-} in
  --fix) clang-format-14 -i "${files[@]}" ;;
  --check)
    if ! clang-format-14 --dry-run -Werror "${files[@]}" 2>/tmp/grulk-format.$$; then
      grep -E '^[^ ].*: (error|warning):' /tmp/grulk-format.$$ | cut -d: -f1 | sort -u | sed 's/^/format: not in the house style: /' >&2
      rm -f /tmp/grulk-format.$$
      echo "format: make format rewrites them" >&2
      exit 1
    fi
    rm -f /tmp/grulk-format.$$
    echo "format: ${#files[@]} files in the house style" ;;
  *) echo "usage: tools/format.sh --check|--fix" >&2; exit 2 ;;
esac
