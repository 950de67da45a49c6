#!/usr/bin/env bash
# The real game in a window under Xvfb, from a first start: the home scene, level 1 played to a
# win through the automation channel, the map with the fox walking to level 2, and a second
# start. The game records its attempts (--record-replay) and each one must play back headless
# (bot --replay) to the very grid, score and verdict it reached in the window.
# Usage: desktop_level1.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?build dir}" && pwd)"
replays="$build/replays/desktop_level1"
rm -rf "$replays"
mkdir -p "$replays"
wrapper="$build/replays/bubblegrove-recording"
printf '#!/bin/sh\nexec "%s" --record-replay "%s" "$@"\n' "$build/bubblegrove" "$replays" >"$wrapper"
chmod +x "$wrapper"
BUBBLEGROVE_GAME="$wrapper" bash "$root/scripts/lib/xvfb_game.sh" desktop_level1 "$build" \
  "$root/scripts/checks/desktop_level1.mjs"
status=0
count=0
for f in "$replays"/*.json; do
  [ -e "$f" ] || continue
  count=$((count + 1))
  "$build/tools/bot" --replay "$f" || status=1
done
if [ "$count" -eq 0 ]; then
  echo "desktop_level1: the game wrote no replay into $replays" >&2
  status=1
fi
exit "$status"
