#!/usr/bin/env bash
# The real game in a window under Xvfb: plays level 1 to a win through the automation channel
# and checks the win popup, the stored stars and the next level. Usage: desktop_level1.sh BUILD_DIR
set -euo pipefail
build="${1:?build dir}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$build/bubblegrove"
[ -x "$game" ] || { echo "desktop_level1: $game is missing" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "desktop_level1: Xvfb is not installed (scripts/deps.sh)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "desktop_level1: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export BUBBLEGROVE_DATA_DIR="$work/data"
export SDL_AUDIODRIVER=dummy
mkdir -p "$build/screenshots"
node "$root/scripts/checks/desktop_level1.mjs" "$game" "$build/screenshots"
