#!/usr/bin/env bash
# Runs a node driver against the real game in a window under Xvfb, with its own display, data
# folder and no audio device. Usage: xvfb_game.sh NAME BUILD_DIR DRIVER.mjs
# The driver gets the game binary and the screenshot folder as its arguments.
set -euo pipefail
name="$1"
build="$(cd "${2:?build dir}" && pwd)"
driver="$3"
game="$build/bubblegrove"
[ -x "$game" ] || { echo "$name: $game is missing" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "$name: Xvfb is not installed (scripts/deps.sh)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and tells us which.
Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "$name: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export BUBBLEGROVE_DATA_DIR="$work/data"
export SDL_AUDIODRIVER=dummy
mkdir -p "$build/screenshots"
node "$driver" "$game" "$build/screenshots"
