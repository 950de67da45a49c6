#!/usr/bin/env bash
# Runs a node driver against the real game in a window under Xvfb, with its own display, data
# folder and no audio device. Usage: xvfb_game.sh NAME BUILD_DIR DRIVER.mjs
# The driver gets the game binary and the screenshot folder as its arguments.
set -euo pipefail
name="$1"
build="$(cd "${2:?build dir}" && pwd)"
driver="$3"
game="${BUBBLEGROVE_GAME:-$build/bubblegrove}"  # BUBBLEGROVE_GAME: the game started another way (a wrapper)
[ -x "$game" ] || { echo "$name: $game is missing" >&2; exit 1; }
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/xvfb.sh"

work="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work" || { echo "$name: no X server" >&2; exit 1; }
export BUBBLEGROVE_DATA_DIR="$work/data"
export SDL_AUDIODRIVER=dummy
mkdir -p "$build/screenshots"
node "$driver" "$game" "$build/screenshots"
