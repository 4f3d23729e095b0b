#!/usr/bin/env bash
# Makes sure the Debian packages a build needs are installed: installs the
# missing ones as root or with sudo, or stops with one line naming them.
# Usage: tools/setup.sh play|test|web|fuzz|format|deb|source-package
set -euo pipefail

packages=(g++ cmake ninja-build libncurses-dev libsqlite3-dev libssl-dev libboost-dev libpq-dev pkg-config)
web=(emscripten esbuild python3-fonttools python3-brotli fonts-dejavu-core librsvg2-bin brotli)
case "${1:-play}" in
  test) packages+=(libgtest-dev libbenchmark-dev tmux clang-format-14 "${web[@]}" chromium \
    dpkg-dev file lintian appstream desktop-file-utils python3-pyte debhelper fakeroot autopkgtest \
    libcpp-httplib-dev postgresql) ;;
  web) packages+=("${web[@]}") ;;
  fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  format) packages=(clang-format-14) ;;
  deb) packages+=(dpkg-dev file) ;;
  source-package) packages+=(libgtest-dev dpkg-dev debhelper fakeroot lintian) ;;
esac
# The browser tests run on Node.js; Debian's packages only where it is missing.
if [ "${1:-play}" = test ] && ! command -v npm >/dev/null; then packages+=(nodejs npm); fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! command -v dpkg-query >/dev/null; then
  exit 0  # not Debian: CMake will say what it cannot find
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "grulk: missing Debian packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
echo "grulk: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq >/dev/null
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
