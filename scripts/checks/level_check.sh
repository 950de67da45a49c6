#!/usr/bin/env bash
# Checks the shipped level files and the map file: scripts/checks/level_check.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: level_check.sh BUILD_DIR}"
tool=""
for candidate in "$build/tools/level_check/level_check" "$build/tools/level_check"; do
  if [ -f "$candidate" ] && [ -x "$candidate" ]; then tool="$candidate"; break; fi
done
if [ -z "$tool" ]; then
  echo "level_check: tool not built under $build/tools" >&2
  exit 1
fi
"$tool" "$root/content/levels" "$root/content/map.json"
