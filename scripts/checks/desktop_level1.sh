#!/usr/bin/env bash
# The real game in a window under Xvfb, from a first start: the home scene, level 1 played to a
# win through the automation channel, the map with the fox walking to level 2, and a second
# start. Usage: desktop_level1.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$root/scripts/lib/xvfb_game.sh" desktop_level1 "${1:?build dir}" "$root/scripts/checks/desktop_level1.mjs"
