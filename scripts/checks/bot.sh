#!/usr/bin/env bash
# The level bot plays every shipped level with a few seeds through the real game, headless.
# Fails when a level is never won, or when the bot finds a broken invariant of the play loop
# (a grid slot out of step with its bubble, a bubble in two slots, shots left below zero, the
# input still locked 5 s after a shot, the input given back while the last shot still flies or
# resolves, a routine left on a destroyed object).
#   scripts/checks/bot.sh BUILD_DIR [SEEDS]
set -euo pipefail
build="${1:?usage: bot.sh BUILD_DIR [SEEDS]}"
seeds="${2:-4}"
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
"$bot" --all --seeds "$seeds" --json >"$out" || status=$?
if [ "$status" -ne 0 ]; then
  echo "bot.sh: the bot reported broken invariants (exit $status)" >&2
fi
# Per level: runs and wins, from the JSON lines.
python3 - "$out" "$seeds" <<'PY' || status=1
import json, sys
runs = json.load(open(sys.argv[1]))["runs"]
levels = {}
for r in runs:
    levels.setdefault(r["level"], []).append(r)
never = []
for n in sorted(levels):
    rs = levels[n]
    wins = sum(1 for r in rs if r["won"])
    shots = sum(r["shots_used"] for r in rs if r["won"]) / max(wins, 1)
    print(f"level {n:2d}: won {wins}/{len(rs)}, {shots:4.1f} shots a win")
    if wins == 0:
        never.append(n)
if never:
    print("bot.sh: never won: " + ", ".join(map(str, never)), file=sys.stderr)
    sys.exit(1)
PY
exit "$status"
