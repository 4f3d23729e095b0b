#!/usr/bin/env bash
# Builds the Debian packages grulk_VERSION_ARCH.deb (the game) and
# grulk-server_VERSION_ARCH.deb (the operators') in BUILD (build-deb unless
# given), with Debian's compiler and linker flags and every hardening option.
# Usage: packaging/build-deb.sh [SOURCE [BUILD]]
set -euo pipefail
source_root=$(cd "${1:-.}" && pwd)
build=$(mkdir -p "${2:-build-deb}" && cd "${2:-build-deb}" && pwd)
cd "$source_root"  # dpkg-buildflags maps the folder it runs in to "." in the debugging data

# Reproducible: the times in the package are those of the last commit (else of
# the changelog's newest entry), unless SOURCE_DATE_EPOCH says otherwise.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_root" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_root/debian/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH

# CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS: dpkg-buildflags adds its own to what the environment has.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
eval "$(dpkg-buildflags --export=sh)"

# CMake reads the flags at the first configure only: start from an empty cache. The
# optimisation is the one dpkg-buildflags chose (CMAKE_CXX_FLAGS_RELEASE adds none).
rm -f "$build/CMakeCache.txt"
cmake -S "$source_root" -B "$build" -G Ninja -DGRULK_TESTS=OFF -DGRULK_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build "$build" -- --quiet
log=$build/cpack.log
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
ls "$build"/grulk_*.deb "$build"/grulk-server_*.deb
