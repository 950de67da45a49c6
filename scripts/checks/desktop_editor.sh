#!/usr/bin/env bash
# The level editor in the desktop game under Xvfb: paint, check, try, rate, keep, reload and
# open a share link (scripts/checks/desktop_editor.mjs). Usage: desktop_editor.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bash "$root/scripts/lib/xvfb_game.sh" desktop_editor "${1:?build dir}" "$root/scripts/checks/desktop_editor.mjs"
