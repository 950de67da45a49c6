#!/usr/bin/env bash
# The web build in Debian's Chromium (Playwright, no downloaded browser): builds the web
# version (its C libraries are built once and cached outside the clone), serves it on
# 127.0.0.1 and drives it through the automation channel. Usage: web.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
need=()
for p in chromium tcl dpkg-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

site="$build/web/site"
BG_WEB_BUILD_DIR="$build/web/cmake" bash "$root/scripts/web/build.sh" "$site" \
  -DBG_WEB_GAME="${BG_WEB_GAME:-ON}" >"$build/web-build.log" 2>&1 || {
  tail -40 "$build/web-build.log" >&2; echo "web: the web build failed" >&2; exit 1; }
# What a phone downloads on its first visit (the game's content and fonts are inside app.wasm),
# as the server sends it: the brotli copies made at build time (gzip for older browsers is shown
# too); the home-screen icons are fetched only when the game is installed.
br() { if [ -f "$1.br" ]; then wc -c <"$1.br"; else wc -c <"$1"; fi; }
gz() { gzip -9 -c "$1" | wc -c; }
game=0
gzipped=0
for f in app.wasm app.js index.html sw.js manifest.webmanifest icons/icon-48.png icons/apple-touch-icon.png; do
  if [ -f "$site/$f" ]; then
    game=$(( game + $(br "$site/$f") ))
    gzipped=$(( gzipped + $(gz "$site/$f") ))
  fi
done
icons=0
for f in "$site"/icons/*.png; do
  if [ -f "$f" ]; then icons=$(( icons + $(wc -c <"$f") )); fi
done
limit=900000
echo "web download: $game bytes with brotli, $gzipped gzipped (wasm with the game's data, JS, page, worker, manifest; limit $limit bytes); all icons $(( icons / 1024 )) KiB"
if [ "$game" -gt "$limit" ]; then
  echo "web: the download is over its limit of 0.9 MB" >&2
  exit 1
fi

cd "$root/tests/web"
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
mkdir -p "$build/screenshots"
node browser_test.mjs "$site" "$build/screenshots"
node "$root/scripts/checks/browser_level1.mjs" "$site" "$build/screenshots"
node "$root/scripts/checks/browser_webapp.mjs" "$site" "$build/screenshots"
node "$root/scripts/checks/browser_first_visit.mjs" "$site" "$build/screenshots"
node "$root/scripts/checks/browser_account.mjs" "$site" "$build/screenshots" "$build/tools/account_service"
node "$root/scripts/checks/browser_shop_ads.mjs" "$site" "$build/screenshots"
node "$root/scripts/checks/browser_crash.mjs" "$site" "$build/screenshots" "$build/tools/account_service"
node "$root/scripts/checks/browser_shapes.mjs" "$site" "$build/screenshots"
node "$root/scripts/checks/browser_flow.mjs" "$site" "$build/screenshots"
node "$root/scripts/checks/browser_editor.mjs" "$site" "$build/screenshots"
