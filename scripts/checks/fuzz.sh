#!/usr/bin/env bash
# A short run (a few seconds) of each libFuzzer target when clang is installed; scripts/fuzz.sh
# is the long run. Usage: fuzz.sh BUILD_DIR (not used: the fuzz build has its own folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v clang++-14 >/dev/null && ! command -v clang++ >/dev/null; then
  echo "fuzz: clang is not installed, skipped"
  exit 0
fi
exec bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}"
