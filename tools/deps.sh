#!/usr/bin/env bash
# Installs what building, running and testing need on Debian (bookworm): system packages
# through apt-get and the front end's npm packages. Safe to run again: it skips what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libx11-dev libxext-dev libxi-dev libxtst-dev libxres-dev libx11-xcb-dev libxcb1-dev
  libsodium-dev nlohmann-json3-dev libcpp-httplib-dev libcurl4-openssl-dev libsecret-1-dev
  dbus gnome-keyring libsecret-tools
  libespeak-ng-dev espeak-ng-data libsndfile1-dev libpulse-dev pulseaudio pulseaudio-utils
  libzip-dev unzip
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang-14 libclang-rt-14-dev
  nodejs npm
  webkit2gtk-driver xvfb xauth openbox x11-utils xdotool xclip dbus-x11 chromium
  imagemagick weston
  luajit lua-cjson lua-expat
  # The Windows tree: cross compiler, resource compiler and tools, GoogleTest's sources, wine.
  g++-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64 dpkg-dev autoconf automake libtool
  # zlib for the cross-built libzip.
  libz-mingw-w64-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node and npm may come from outside Debian's packages; then the Debian ones are not needed.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}")
  missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]:-}"
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

for dir in web e2e; do
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
done
