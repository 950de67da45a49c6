#!/usr/bin/env bash
# Measures the desktop figures of the presentation layer under Xvfb:
#   start to first frame (the game's own log line), resident memory once running, and the CPU
#   used on a still screen (after the demo's bubbles have settled).
# Usage: bench/presentation_figures.sh [BUILD_DIR]   (default build/check)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/check}"
game="$build/bubblegrove"
work="$(mktemp -d)"
trap 'kill $xvfb $pid 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" BUBBLEGROVE_DATA_DIR="$work/data" SDL_AUDIODRIVER=dummy

firsts=()
for _ in 1 2 3 4 5; do
  "$game" --quit-after 0.3 2>"$work/log" >/dev/null
  firsts+=("$(sed -n 's/.*first frame on screen after \([0-9]*\) ms.*/\1/p' "$work/log")")
done
echo "start to first frame (ms, 5 runs): ${firsts[*]}"

"$game" 2>"$work/log" >/dev/null &
pid=$!
sleep 6  # the first wave settles and the screen goes still
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hz=$(getconf CLK_TCK)
t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 10
t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
echo "resident memory: $((rss / 1024)) MiB"
echo "still screen: $(awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }') % of a core"
kill "$pid"
wait "$pid" 2>/dev/null || true
