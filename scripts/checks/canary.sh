#!/usr/bin/env bash
# The real game under Xvfb with every key, secret and token set to one unique marker, against
# the local account service: after a login, a level and an advertisement, the marker and the
# issued login ticket are nowhere but on the wire (logs, stored events, crash reports, data
# files, texts on screen). Usage: canary.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ -x "${1:?build dir}/tools/account_service" ] || { echo "canary: $1/tools/account_service is missing" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "canary: sqlite3 is not installed (scripts/deps.sh)" >&2; exit 1; }
# One port moves every address ./play gives the game for the local service.
moved="$(env -i PATH="$PATH" bash -c "source '$root/scripts/lib/local_service.sh'; local_service_environment 9911; env" | grep '^BG_.*\(_URL\|_DSN\)=')"
if [ "$(echo "$moved" | grep -c ':9911')" -ne "$(echo "$moved" | wc -l)" ] || [ "$(echo "$moved" | wc -l)" -lt 7 ]; then
  echo "canary: BG_LOCAL_SERVICE_PORT does not move every local address:"; echo "$moved"; exit 1
fi
echo "ok   one port moves every local address ($(echo "$moved" | wc -l) of them)"
# The service itself first: misbehaving clients hold up no one else.
node "$root/scripts/checks/service_limits.mjs" "$1/tools/account_service"
exec bash "$root/scripts/lib/xvfb_game.sh" canary "$1" "$root/scripts/checks/canary.mjs"
