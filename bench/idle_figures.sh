#!/usr/bin/env bash
# What a still screen costs when nobody touches it, on the desktop under Xvfb: the CPU of the
# game process and the frames it ran a second, over 20 s each: the home screen on a first start
# (a new data folder) with the privacy popup open, then the home screen once it is accepted;
# level 1 on screen (tutorial closed, no input), then with the pause popup open; the map with
# the popup that offers the next level open, then the map with nothing open; and
# the time from start to the first frame of the game scene (the game's own log line; median of
# 5 starts, data folder already made), and of the home screen on a first and a later start.
# The frames are the game's own count (its "state" answer) read before and after each span.
# Several builds are measured in one run, taking turns, so their figures compare on a busy
# machine. CPU is read from /proc (user + system time of the process).
# Usage: bench/idle_figures.sh [GAME_BINARY...]   (default build/check/bubblegrove)
#        SECONDS_PER_FIGURE=20 ROUNDS=1 bench/idle_figures.sh ...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
games=("$@")
[ ${#games[@]} -gt 0 ] || games=("$root/build/check/bubblegrove")
span="${SECONDS_PER_FIGURE:-20}"
rounds="${ROUNDS:-1}"
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
work="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work" || exit 1
export SDL_AUDIODRIVER=dummy
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
frame_of() { sed -n 's/.*"frame":\([0-9]*\).*/\1/p' <<<"$1"; }
# Percent of one core the process used over the next $span seconds, and the frames a second
# it ran (needs the say function of the game being measured).
cpu_over() {
  local t0 t1 f0 f1
  f0=$(frame_of "$(say state)"); sleep 1
  t0=$(ticks "$1"); sleep "$span"; t1=$(ticks "$1")
  f1=$(frame_of "$(say state)")
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$span" -v f0="${f0:-0}" -v f1="${f1:-0}" \
    'BEGIN { printf "%.1f/%.1f", (b - a) / hz / s * 100, (f1 - f0) / (s + 1) }'
}
median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One game with its automation channel on two pipes: say sends a line and reads the answer.
say() { echo "$1" >&7; local r=""; IFS= read -r -t 30 r <&8 || true; echo "$r"; }
# Starts the game on a scene (sets pid); stop_game quits it.
start_game() {
  rm -f "$work/in" "$work/out"
  mkfifo "$work/in" "$work/out"
  BUBBLEGROVE_DATA_DIR="$2" "$1" --automation --scene "$3" <"$work/in" >"$work/out" 2>"$work/log" &
  pid=$!
  exec 7>"$work/in" 8<"$work/out"
  say "wait 30" >/dev/null
}
stop_game() {
  say "quit" >/dev/null
  exec 7>&- 8<&-
  wait "$pid" 2>/dev/null || true
}

measure() {
  local game="$1" data="$2" pid
  # The home screen of a first start: the privacy popup opens over it; agreed, the home rests.
  local privacy home
  start_game "$game" "$data" home
  say "state" | grep -q 'PrivacyPolicyPopup' || echo "  (the privacy popup did not open)" >&2
  sleep 3
  privacy=$(cpu_over "$pid")
  say "tapobj AgreeButton" >/dev/null
  say "wait 60" >/dev/null
  say "state" | grep -q '"popups":\[\]' || echo "  (a popup stays open on the home screen)" >&2
  sleep 3
  home=$(cpu_over "$pid")
  stop_game
  start_game "$game" "$data" game
  # The level's goals show, then (on the first start with a new data folder) the tutorial,
  # which a tap closes: wait until the first shot has been allowed for a while.
  local st calm=0
  for _ in $(seq 60); do
    st=$(say "state")
    if grep -q '"canShoot":true' <<<"$st" && grep -q '"popups":\[\]' <<<"$st"; then
      calm=$((calm + 1))
      [ "$calm" -lt 4 ] || break
    else
      calm=0
    fi
    if grep -q 'TutorialPopup' <<<"$st"; then say "tapobj OkButton" >/dev/null; fi
    say "wait 30" >/dev/null
  done
  sleep 3  # the popup's closing and the level's opening animations end
  local level pause offer map
  level=$(cpu_over "$pid")
  say "tapobj PauseButton" >/dev/null
  say "wait 60" >/dev/null
  say "state" | grep -q 'PausePopup' || echo "  (the pause popup did not open)" >&2
  sleep 2
  pause=$(cpu_over "$pid")
  stop_game
  # The map, opened by name and left alone once it has settled.
  start_game "$game" "$data" map
  say "state" | grep -q '"scene":"map"' || echo "  (the map did not open)" >&2
  # The map offers the next level in a popup as it opens: measured open, then closed, the map
  # is left with nothing open.
  sleep 3
  say "state" | grep -q 'StartGamePopup' || echo "  (the map's start popup did not open)" >&2
  offer=$(cpu_over "$pid")
  for _ in $(seq 20); do
    say "state" | grep -q '"popups":\[\]' && break
    say "tapobj CloseButton" >/dev/null
    say "wait 30" >/dev/null
  done
  say "state" | grep -q '"popups":\[\]' || echo "  (a popup stays open on the map)" >&2
  sleep 4
  map=$(cpu_over "$pid")
  stop_game
  echo "$privacy $home $level $pause $offer $map"
}

declare -A privacyv homev levelv pausev offerv mapv firstv
for ((round = 1; round <= rounds; round++)); do
  for i in "${!games[@]}"; do
    data="$work/data$i"
    rm -rf "$data"
    read -r pr h l p o m < <(measure "${games[$i]}" "$data")
    privacyv[$i]="${privacyv[$i]:-} $pr"
    homev[$i]="${homev[$i]:-} $h"
    offerv[$i]="${offerv[$i]:-} $o"
    levelv[$i]="${levelv[$i]:-} $l"
    pausev[$i]="${pausev[$i]:-} $p"
    mapv[$i]="${mapv[$i]:-} $m"
  done
done
first_frame() { sed -n 's/.*first frame on screen after \([0-9]*\) ms.*/\1/p' "$work/log"; }
declare -A homefirstv homelaterv
for _ in 1 2 3 4 5; do
  for i in "${!games[@]}"; do
    BUBBLEGROVE_DATA_DIR="$work/data$i" "${games[$i]}" --scene game --quit-after 0.3 2>"$work/log" >/dev/null || true
    firstv[$i]="${firstv[$i]:-} $(first_frame)"
    # The home screen on a first start (a new data folder, the privacy popup to come) and on
    # a later one.
    rm -rf "$work/fresh"
    BUBBLEGROVE_DATA_DIR="$work/fresh" "${games[$i]}" --scene home --quit-after 0.3 2>"$work/log" >/dev/null || true
    homefirstv[$i]="${homefirstv[$i]:-} $(first_frame)"
    BUBBLEGROVE_DATA_DIR="$work/fresh" "${games[$i]}" --scene home --quit-after 0.3 2>"$work/log" >/dev/null || true
    homelaterv[$i]="${homelaterv[$i]:-} $(first_frame)"
  done
done
for i in "${!games[@]}"; do
  echo "${games[$i]}"
  for figure in "privacy popup over home:privacyv" "home on screen, no input:homev" \
    "level on screen, no input:levelv" "pause popup open:pausev" "map, start popup open:offerv" \
    "map on screen, no input:mapv"; do
    declare -n runs="${figure##*:}"
    printf '  %-27s %s %% of a core, %s frames a second over %s s (runs, %% of a core/frames a second:%s)\n' \
      "${figure%%:*}:" "$(echo ${runs[$i]} | tr ' ' '\n' | cut -d/ -f1 | median)" \
      "$(echo ${runs[$i]} | tr ' ' '\n' | cut -d/ -f2 | median)" "$span" "${runs[$i]}"
    unset -n runs
  done
  echo "  start to first frame:      $(echo ${firstv[$i]} | median) ms (median; runs:${firstv[$i]})"
  echo "  home, first start:         $(echo ${homefirstv[$i]} | median) ms (median; runs:${homefirstv[$i]})"
  echo "  home, later start:         $(echo ${homelaterv[$i]} | median) ms (median; runs:${homelaterv[$i]})"
done
