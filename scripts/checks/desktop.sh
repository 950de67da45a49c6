#!/usr/bin/env bash
# The real game in a window under Xvfb, driven through the automation channel: taps the demo's
# button, checks the state it reports, restarts it to check the count was kept, and writes
# screenshots into the build folder. Usage: desktop.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$build/bubblegrove"
[ -x "$game" ] || { echo "desktop: $game is missing" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "desktop: Xvfb is not installed (scripts/deps.sh)" >&2; exit 1; }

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
[ -s "$work/display" ] || { echo "desktop: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
export BUBBLEGROVE_DATA_DIR="$work/data"
export SDL_AUDIODRIVER=dummy
mkdir -p "$build/screenshots"

node "$root/scripts/checks/desktop_driver.mjs" "$game" "$build/screenshots"
