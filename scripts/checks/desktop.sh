#!/usr/bin/env bash
# The drawn engine demo in a window under Xvfb, driven through the automation channel: taps the
# demo's button, checks the state it reports, restarts it to check the count was kept, and
# writes screenshots into the build folder. Usage: desktop.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$root/scripts/lib/xvfb_game.sh" desktop "${1:?build dir}" "$root/scripts/checks/desktop_driver.mjs"
