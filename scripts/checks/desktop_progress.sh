#!/usr/bin/env bash
# The real game under Xvfb, SIGKILLed right after a win and closed at the win popup and in the
# middle of a level: a win is kept whole, and closing costs a life only while a level is at
# stake. Usage: desktop_progress.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$root/scripts/lib/xvfb_game.sh" desktop_progress "${1:?build dir}" "$root/scripts/checks/desktop_progress.mjs"
