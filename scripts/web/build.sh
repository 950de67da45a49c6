#!/usr/bin/env bash
# Builds the web version into OUT_DIR (default build/web/site): index.html, app.js, app.wasm,
# the manifest and its icons (drawn at build time by tools/web_icons), and sw.js, the service
# worker that keeps these files on the device, stamped with this build's version.
# Extra arguments go to CMake (for example -DBG_WEB_GAME=OFF for the engine demo alone).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/web/site}"
shift || true
cache="$(bash "$root/scripts/web/deps.sh" | tail -1)"
export EM_CACHE="$cache/em-cache"
export NODE_PATH=/usr/share/nodejs
build="${BG_WEB_BUILD_DIR:-$root/build/web/cmake}"
# Optimised for size (-Os): the phone downloads every byte; the download limit is in web.sh.
emcmake cmake -S "$root/web" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DBG_WEB_PREFIX="$cache/prefix" "$@" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -rf "$out"
mkdir -p "$out"
cp "$root/web/index.html" "$build/app.js" "$build/app.wasm" "$out/"
if [ -d "$build/icons" ]; then
  cp "$root/web/manifest.webmanifest" "$out/"
  cp -r "$build/icons" "$out/icons"
fi
# The worker's version is the files' own digest: any change in them is a new version.
node "$root/scripts/web/stamp_worker.mjs" "$root/web/sw.js" "$out"
echo "$out"
