#!/usr/bin/env bash
# A crash on purpose and its report: the real game under Xvfb is started with
# --crash-on-purpose (it dies of SIGSEGV once its first scene is open), the report it leaves in
# its data folder is read, then the game is started again and must upload it to the local
# service's crash collector, which then lists it, and delete it. Usage: desktop_crash.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?build dir}" && pwd)"
game="$build/bubblegrove"
service_bin="$build/tools/account_service"
for b in "$game" "$service_bin"; do [ -x "$b" ] || { echo "desktop_crash: $b is missing" >&2; exit 1; }; done
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"

work="$(mktemp -d)"
XVFB_PID=""
SERVICE_PID=""
cleanup() {
  [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "desktop_crash: $*" >&2; exit 1; }
start_xvfb "$work" || fail "no X server"
export BUBBLEGROVE_DATA_DIR="$work/data" SDL_AUDIODRIVER=dummy
ulimit -c 0

# The local service on a free port. It reads the key and project of the same DSN setting as the
# game (the port is the game's part of it).
key="crashkey-local-5a7"
BG_CRASH_DSN="http://$key@127.0.0.1/1" "$service_bin" --db "$work/service.db" --port 0 >"$work/service.out" 2>&1 &
SERVICE_PID=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/service.out")"
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the local service did not start: $(cat "$work/service.out")"
export BG_CRASH_DSN="http://$key@127.0.0.1:$port/1"

status=0
# (In a shell of its own, whose notice of the death is not wanted here.)
( timeout 60 "$game" --crash-on-purpose --no-audio >"$work/crash.log" 2>&1; code=$?; exit $code ) 2>/dev/null || status=$?
[ "$status" -eq 139 ] || fail "the game was to die of SIGSEGV (status 139), ended with $status: $(tail -5 "$work/crash.log")"
shopt -s nullglob
reports=("$BUBBLEGROVE_DATA_DIR"/crash_reports/crash-*.txt)
[ "${#reports[@]}" -eq 1 ] || fail "expected one report in crash_reports, found ${#reports[@]}"
report="${reports[0]}"
head -1 "$report" | grep -qx "Bubble Grove crash report" || fail "the report does not start with its title"
for want in "signal: SIGSEGV" "platform: linux" "--- stack" "CrashOnPurpose" "--- images" "/bubblegrove" "--- log" \
  "] crashing on purpose" "--- end"; do
  grep -qF -- "$want" "$report" || fail "the report lacks \"$want\": $(cat "$report")"
done
event_id="$(sed -n 's/^event_id: //p' "$report")"
cp "$report" "$build/last_crash_report.txt"  # for a person to read

# The next start uploads it and deletes it.
timeout 60 "$game" --quit-after 4 --no-audio >"$work/second.log" 2>&1 || fail "the second start failed: $(tail -5 "$work/second.log")"
left=("$BUBBLEGROVE_DATA_DIR"/crash_reports/crash-*.txt)
[ "${#left[@]}" -eq 0 ] || fail "the report is still there after the next start: $(grep 'crash reports' "$work/second.log")"
listing="$(curl -s "http://127.0.0.1:$port/_test/crash/reports")"
echo "$listing" | grep -q "\"event_id\": \"$event_id\"" || fail "the collector does not list event $event_id: $listing"
echo "$listing" | grep -q '"type": "SIGSEGV"' || fail "the collector's report is not a SIGSEGV: $listing"
grep -qF "$key" "$work/second.log" "$work/crash.log" && fail "the collector's key reached the log"
# The collector can use all of it: images for the symbols, dated breadcrumbs, the reporter's sdk;
# and the data folder's path (which holds the user's home) is not in it.
errors="$(echo "$listing" | node -e 'let t="";process.stdin.on("data",d=>t+=d).on("end",()=>{const r=JSON.parse(t)[0];
  console.log(JSON.stringify(r.errors), r.event.debug_meta.images.length, r.event.sdk.name)})')"
[ "$errors" = "[] $(echo "$errors" | cut -d' ' -f2) bubblegrove.native" ] || fail "the collector could not use all of the report: $errors"
echo "$listing" | grep -qF "$BUBBLEGROVE_DATA_DIR" && fail "the data folder's path went to the collector"
echo "desktop_crash: a crash on purpose was reported at the next start (event $event_id)"
