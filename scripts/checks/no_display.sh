#!/usr/bin/env bash
# Without a display the desktop game says so and exits non-zero instead of running where nobody
# sees it; a screenshot run and the headless run still work without one.
#   scripts/checks/no_display.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
game="$build/bubblegrove"
[ -x "$game" ] || { echo "no_display: $game is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export BUBBLEGROVE_DATA_DIR="$work/data" SDL_AUDIODRIVER=dummy
status=0
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$game" --no-audio "$@"; }

code=0
nodisplay >"$work/out" 2>&1 || code=$?
if [ "$code" -eq 0 ] || [ "$code" -eq 124 ] || ! grep -q "no usable video device" "$work/out"; then
  echo "no_display: without a display the game should fail with a message (exit $code):" >&2
  tail -5 "$work/out" >&2
  status=1
else
  echo "ok   without a display: exit $code, \"$(grep -m1 'no usable video device' "$work/out")\""
fi

code=0
nodisplay --screenshot "$work/shot.png" --after 1 >"$work/out" 2>&1 || code=$?
if [ "$code" -ne 0 ] || [ ! -s "$work/shot.png" ]; then
  echo "no_display: a screenshot run without a display failed (exit $code)" >&2
  tail -5 "$work/out" >&2
  status=1
else
  echo "ok   a screenshot run without a display still writes its picture"
fi

code=0
nodisplay --headless >"$work/out" 2>&1 || code=$?
if [ "$code" -ne 0 ]; then
  echo "no_display: the headless run failed (exit $code)" >&2
  status=1
else
  echo "ok   the headless run needs no display"
fi
exit $status
