#!/usr/bin/env bash
# Plays every shipped level as the model player with a hand 2, 3 and 4 degrees off and draws
# the win rate and mean stars per level to docs/difficulty.png.
#   tools/difficulty_curve.sh BUILD_DIR [SEEDS] [OUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: difficulty_curve.sh BUILD_DIR [SEEDS] [OUT.png]}"
seeds="${2:-40}"
out="${3:-$root/docs/difficulty.png}"
for tool in bot difficulty_curve; do
  if [ ! -x "$build/tools/$tool" ]; then
    echo "difficulty_curve.sh: $build/tools/$tool is missing (build first)" >&2
    exit 1
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
args=()
for aim in 2 3 4; do
  "$build/tools/bot" --all --player --aim-error "$aim" --seeds "$seeds" --json >"$work/$aim.json" &
  args+=("${aim}°=$work/$aim.json")
done
wait
"$build/tools/difficulty_curve" "$out" "${args[@]}"
