#!/usr/bin/env bash
# Installs what BUILD's install rules name under the prefix BUILD was
# configured for (below DESTDIR when it is set), and writes down in
# BUILD/installed.txt every file it put there, with its SHA-256, and every
# folder it had to make: packaging/uninstall.sh removes those and no more.
# Usage: [DESTDIR=STAGE] packaging/install.sh BUILD
set -euo pipefail
build=$1
destdir=${DESTDIR:+$(realpath -m "$DESTDIR")}
record=$build/installed.txt

# A second install into the same place adds to the first one's record; one
# into another place would lose it.
if [ -f "$record" ] && [ "$(head -n 1 "$record")" != "destdir	$destdir" ]; then
  echo "grulk: $build is installed under $(head -n 1 "$record" | cut -f 2-)/ already: make uninstall first" >&2
  exit 1
fi

# The files, by a dry install into a folder of its own.
stage=$(mktemp -d /tmp/grulk-stage.XXXXXX)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --strip >/dev/null
mapfile -t files < <(cd "$stage" && find . ! -type d -printf '/%P\n' | sort)

# The folders this install makes: those missing now, DESTDIR's own included.
made=()
for file in "${files[@]}"; do
  folder=$(dirname "$destdir$file")
  while [ ! -d "$folder" ]; do
    made+=("$folder")
    folder=$(dirname "$folder")
  done
done

DESTDIR=$destdir cmake --install "$build" --strip

{
  printf 'destdir\t%s\n' "$destdir"
  [ ! -f "$record" ] || grep '^folder	' "$record" || true
  for folder in "${made[@]+"${made[@]}"}"; do printf 'folder\t%s\n' "$folder"; done
  for file in "${files[@]}"; do
    printf 'file\t%s\t%s\n' "$(sha256sum <"$destdir$file" | cut -d ' ' -f 1)" "$file"
  done
} >"$record.new"
# The destdir line first, as the next install and the uninstall read it.
{ head -n 1 "$record.new"; tail -n +2 "$record.new" | sort -u; } >"$record"
rm -f "$record.new"
