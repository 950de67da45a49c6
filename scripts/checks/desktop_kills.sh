#!/usr/bin/env bash
# The real game under Xvfb, SIGKILLed at random moments while it writes (a life lost on
# closing, the shots and the win of a level), restarted each time, with the store checked
# after every kill: lives in range with a countdown below the maximum, no win half-recorded,
# an intact store. Also checks that SIGTERM ends the game promptly (while it starts, on a
# record whose next level is far past the shipped levels, in a level).
#   desktop_kills.sh BUILD_DIR        KILLS=N rounds (default 8), KILL_SEED=S to repeat a run,
#                                     KILL_PLAY_SHARE=0..1 the share of rounds that play (0.4)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
command -v sqlite3 >/dev/null || { echo "desktop_kills: sqlite3 is not installed (scripts/deps.sh)" >&2; exit 1; }
exec bash "$root/scripts/lib/xvfb_game.sh" desktop_kills "${1:?build dir}" "$root/scripts/checks/desktop_kills.mjs"
