#!/usr/bin/env bash
# The game around the levels in the real game under Xvfb: a new player's first session and the
# same player's return with one life (keys, settings from the map and the pause popup, the
# progress reset, no level without a life), with screenshots. Usage: desktop_flow.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$root/scripts/lib/xvfb_game.sh" desktop_flow "${1:?build dir}" "$root/scripts/checks/desktop_flow.mjs"
