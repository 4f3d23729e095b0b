#!/usr/bin/env bash
# Removes what packaging/install.sh installed from BUILD, as BUILD/installed.txt
# lists it, under the same DESTDIR: each file still as installed (one changed
# since is kept, and said), then the folders that install made, when empty.
# Usage: [DESTDIR=STAGE] packaging/uninstall.sh BUILD
set -euo pipefail
build=$1
destdir=${DESTDIR:+$(realpath -m "$DESTDIR")}
record=$build/installed.txt
[ -f "$record" ] || { echo "grulk: nothing installed from $build" >&2; exit 1; }
installed_under=$(head -n 1 "$record" | cut -f 2-)
if [ "$installed_under" != "$destdir" ]; then
  echo "grulk: $build was installed with DESTDIR=$installed_under: make uninstall DESTDIR=$installed_under" >&2
  exit 1
fi

status=0
while IFS=$'\t' read -r kind sum path; do
  [ "$kind" = file ] || continue
  target=$destdir$path
  if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    continue
  elif [ -f "$target" ] && [ "$(sha256sum <"$target" | cut -d ' ' -f 1)" = "$sum" ]; then
    rm -f "$target" && echo "-- Removed: $target"
  else
    echo "grulk: kept $target: changed since it was installed" >&2
    status=1
  fi
done <"$record"

# The deepest folder first, so that a parent is empty when its turn comes.
sed -n 's/^folder\t//p' "$record" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f 2- |
  while IFS= read -r folder; do
    rmdir "$folder" 2>/dev/null && echo "-- Removed: $folder/" || true
  done
rm -f "$record"
exit $status
