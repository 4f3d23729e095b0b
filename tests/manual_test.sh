# The manual as committed (man/grulk.6, read by `man -l` from a fresh clone
# and installed as it is) names the version the build gives the program,
# and groff reads it without a warning.
set -euo pipefail
manual=$1 version=$2
title=$(head -1 "$manual")
wanted=".TH GRULK 6 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"Grulk $version\" \"Grulk $version\""
if ! grep -qxE "${wanted//./\\.}" <<<"$title"; then
  echo "FAIL: $manual's title is $title; the build's version is $version" >&2
  exit 1
fi
if grep -n '@[A-Z_]*@' "$manual"; then
  echo "FAIL: $manual holds a configure placeholder" >&2
  exit 1
fi
if command -v groff >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$manual" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: groff: $warnings" >&2; exit 1; }
fi
echo "the manual names Grulk $version"
