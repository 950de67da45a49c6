#!/usr/bin/env bash
# The real game in a window under Xvfb: plays level 1 to a win through the automation channel
# and checks the win popup, the stored stars and the next level. Usage: desktop_level1.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$root/scripts/lib/xvfb_game.sh" desktop_level1 "${1:?build dir}" "$root/scripts/checks/desktop_level1.mjs"
