#!/usr/bin/env bash
# The level bot plays every shipped level with a few seeds through the real game, headless.
# Fails when a level is never won, or when the bot finds a broken invariant of the play loop
# (a grid slot out of step with its bubble, a bubble in two slots, shots left below zero, the
# input still locked 5 s after a shot, the input given back while the last shot still flies or
# resolves, a routine left on a destroyed object).
# Also fails when the model player never wins a level over its seeds.
#   scripts/checks/bot.sh BUILD_DIR [SEEDS] [MODEL_PLAYER_SEEDS]
set -euo pipefail
build="${1:?usage: bot.sh BUILD_DIR [SEEDS]}"
seeds="${2:-4}"
player_seeds="${3:-12}"
bot="$build/tools/bot"
if [ ! -x "$bot" ]; then
  echo "bot.sh: $bot is missing (build first)" >&2
  exit 1
fi
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
# Numbers beyond an option's range are refused at once with the usage line, never run.
for args in "--level 1 --seeds 99999999999999999999" "--level 1 --seeds 1000001" \
    "--level 1 --seeds -3" "--level 1 --first-seed 9223372036854775807" "--level 4294967297"; do
  code=0
  # shellcheck disable=SC2086
  timeout 10 "$bot" $args >/dev/null 2>"$out" || code=$?
  if [ "$code" -ne 2 ] || ! grep -q '^usage: bot' "$out"; then
    echo "bot.sh: 'bot $args' was not refused with the usage line (exit $code)" >&2
    status=1
  fi
done
# The bot's own aim finds broken invariants; the model player (a hand 3 degrees off, a
# player's use of the swap and the orb) is the one the levels are tuned for: every shipped level
# must be won by it at least once over its seeds.
player="$(mktemp)"
trap 'rm -f "$out" "$player"' EXIT
"$bot" --all --seeds "$seeds" --json >"$out" || status=$?
"$bot" --all --player --seeds "$player_seeds" --json >"$player" || status=$?
if [ "$status" -ne 0 ]; then
  echo "bot.sh: the bot reported broken invariants (exit $status)" >&2
fi
# Per level: runs and wins, from the JSON lines.
python3 - "$out" "$player" <<'PY' || status=1
import json, sys
def per_level(path):
    levels = {}
    for r in json.load(open(path))["runs"]:
        levels.setdefault(r["level"], []).append(r)
    return levels
exact, player = per_level(sys.argv[1]), per_level(sys.argv[2])
never = []
for n in sorted(set(exact) | set(player)):
    line = f"level {n:2d}:"
    for name, levels in (("exact aim", exact), ("model player", player)):
        rs = levels.get(n, [])
        wins = [r for r in rs if r["won"]]
        left = sum(r["shots_left"] for r in wins) / max(len(wins), 1)
        stars = sum(r["stars"] for r in wins) / max(len(wins), 1)
        line += f"  {name} won {len(wins)}/{len(rs)}, {left:4.1f} shots left, {stars:.2f} stars"
        if not wins:
            never.append(f"{n} ({name})")
    print(line)
if never:
    print("bot.sh: never won: " + ", ".join(never), file=sys.stderr)
    sys.exit(1)
PY
exit "$status"
