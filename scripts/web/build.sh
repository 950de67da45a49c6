#!/usr/bin/env bash
# Builds the web version into OUT_DIR (default build/web/site): index.html, app.js, app.wasm.
# Extra arguments go to CMake (for example -DBG_WEB_GAME=OFF for the engine demo alone).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/web/site}"
shift || true
cache="$(bash "$root/scripts/web/deps.sh" | tail -1)"
export EM_CACHE="$cache/em-cache"
export NODE_PATH=/usr/share/nodejs
build="${BG_WEB_BUILD_DIR:-$root/build/web/cmake}"
emcmake cmake -S "$root/web" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBG_WEB_PREFIX="$cache/prefix" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
mkdir -p "$out"
cp "$root/web/index.html" "$out/index.html"
cp "$build/app.js" "$build/app.wasm" "$out/"
echo "$out"
