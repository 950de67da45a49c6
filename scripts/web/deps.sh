#!/usr/bin/env bash
# Builds the C libraries the web build needs (SDL2, Box2D) for WebAssembly from Debian's source
# packages, once, into a cache outside the clone. Quick when the cache is already there.
# Prints the cache folder on its last line.
set -euo pipefail

cache="${BG_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/bubblegrove-web}"
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
need=()
for p in emscripten dpkg-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

emver="$(dpkg-query -W -f='${Version}' emscripten)"
sdlver="$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || echo none)"
b2ver="$(dpkg-query -W -f='${Version}' libbox2d-dev 2>/dev/null || echo none)"
stamp="emscripten=$emver sdl2=$sdlver box2d=$b2ver recipe=2"
prefix="$cache/prefix"

# Emscripten's own cache as shipped is read-only; it works from a writable copy.
export EM_CACHE="$cache/em-cache"
export NODE_PATH=/usr/share/nodejs
if [ ! -d "$EM_CACHE" ]; then
  cp -r /usr/share/emscripten/cache "$EM_CACHE.tmp"
  chmod -R u+w "$EM_CACHE.tmp"
  mv "$EM_CACHE.tmp" "$EM_CACHE"
fi

if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
  echo "$cache"
  exit 0
fi

# Source packages need a deb-src entry next to the binary one.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$src" | $SUDO tee /etc/apt/sources.list.d/bubblegrove-src.sources >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/bubblegrove-src.list >/dev/null
  fi
  $SUDO apt-get update -qq >/dev/null
fi

jobs="$(nproc)"
rm -rf "$cache/src" "$cache/build" "$prefix"
mkdir -p "$cache/src" "$cache/build"
(cd "$cache/src" && apt-get source -qq libsdl2 box2d >/dev/null 2>&1) || {
  echo "apt-get source failed (is a deb-src entry present?)" >&2; exit 1; }
sdlsrc="$(find "$cache/src" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)"
b2src="$(find "$cache/src" -maxdepth 1 -type d -name 'box2d-*' | head -1)"

echo "Building SDL2 for the web (a few minutes, once)..." >&2
emcmake cmake -S "$sdlsrc" -B "$cache/build/sdl" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  >"$cache/build/sdl.log" 2>&1
emmake make -C "$cache/build/sdl" -j"$jobs" install >>"$cache/build/sdl.log" 2>&1 || {
  tail -30 "$cache/build/sdl.log" >&2; exit 1; }

echo "Building Box2D for the web..." >&2
emcmake cmake -S "$b2src" -B "$cache/build/box2d" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
  -DBOX2D_BUILD_DOCS=OFF -DBUILD_SHARED_LIBS=OFF >"$cache/build/box2d.log" 2>&1
emmake make -C "$cache/build/box2d" -j"$jobs" install >>"$cache/build/box2d.log" 2>&1 || {
  tail -30 "$cache/build/box2d.log" >&2; exit 1; }

rm -rf "$cache/src" "$cache/build"
echo "$stamp" >"$prefix/.stamp"
echo "$cache"
