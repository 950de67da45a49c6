#!/usr/bin/env bash
# The real game under Xvfb with every key, secret and token set to one unique marker, against
# the local account service: after a login, a level and an advertisement, the marker and the
# issued login ticket are nowhere but on the wire (logs, stored events, crash reports, data
# files, texts on screen). Usage: canary.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?build dir}" && pwd)"
game="$build/bubblegrove"
service="$build/tools/account_service"
[ -x "$game" ] || { echo "canary: $game is missing" >&2; exit 1; }
[ -x "$service" ] || { echo "canary: $service is missing" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "canary: sqlite3 is not installed (scripts/deps.sh)" >&2; exit 1; }
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"

work="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work" || { echo "canary: no X server" >&2; exit 1; }
export BUBBLEGROVE_DATA_DIR="$work/data"
export SDL_AUDIODRIVER=dummy
mkdir -p "$build/screenshots" "$BUBBLEGROVE_DATA_DIR"
node "$root/scripts/checks/canary.mjs" "$game" "$build/screenshots" "$service" "$work"
