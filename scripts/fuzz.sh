#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz, clang with address and undefined-behaviour
# sanitizers) and runs each for SECONDS, from a corpus seeded with the shipped content and the
# seeds in tests/fuzz/seeds. Findings go to build/fuzz/findings/<target>/; the corpus grows in
# build/fuzz/corpus/<target>/ from run to run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#     targets: level player_record booster_list stored_date_time store_file reward_content replay
# FUZZ_FORKS=N runs N processes per target (long runs on a big machine).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
shift || true
cxx="$(command -v clang++-14 || command -v clang++ || true)"
cc="$(command -v clang-14 || command -v clang || true)"
[ -n "$cxx" ] || { echo "fuzz: clang is not installed (scripts/deps.sh)" >&2; exit 1; }
build="$root/build/fuzz"
CC="$cc" CXX="$cxx" cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "${FUZZ_BUILD_JOBS:-8}" >"$build/build.log" 2>&1 || {
  tail -30 "$build/build.log" >&2; echo "fuzz: the build failed" >&2; exit 1; }

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(level player_record booster_list stored_date_time store_file reward_content replay)
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  # Seeds: the shipped levels for the level reader, the checked-in records for the others.
  if [ "$t" = level ]; then cp -n "$root"/content/levels/*.json "$corpus/" 2>/dev/null || true; fi
  if [ "$t" = reward_content ]; then cp -n "$root"/content/dailyrewards.json "$root"/content/flightprofiles.json "$corpus/" 2>/dev/null || true; fi
  [ -d "$root/tests/fuzz/seeds/$t" ] && cp -n "$root/tests/fuzz/seeds/$t"/* "$corpus/" 2>/dev/null || true
  if [ "$t" = store_file ] && [ ! -e "$corpus/store.db" ] && command -v sqlite3 >/dev/null; then
    # A small store as the game writes it, made here rather than kept as a binary file.
    sqlite3 "$corpus/store.db" "PRAGMA journal_mode=WAL;
      CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;
      INSERT INTO preferences VALUES('num_lives', 1, 4), ('scrolled_height', 2, 0.5),
        ('PlayerData', 3, '{\"coin\":250,\"nextLevel\":12,\"boosterList\":[3,0,1,3,2]}');" >/dev/null
  fi
  forks=()
  [ -n "${FUZZ_FORKS:-}" ] && forks=("-fork=$FUZZ_FORKS" -ignore_crashes=1)
  log="$build/$t.log"
  code=0
  "$build/${t}_fuzzer" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -dict="$root/tests/fuzz/json.dict" -artifact_prefix="$findings/" \
    -print_final_stats=1 "${forks[@]}" >"$log" 2>&1 || code=$?
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')"
  [ -n "$runs" ] || runs="$(grep -Eo '#[0-9]+' "$log" | tail -1 | tr -d '#')"
  found="$(find "$findings" -type f | wc -l)"
  if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
    echo "FAIL fuzz $t: ${runs:-?} runs in ${seconds} s, exit $code, $found finding(s) in $findings" >&2
    grep -E "ERROR|SUMMARY|runtime error" "$log" | head -5 >&2 || true
    status=1
  else
    echo "ok   fuzz $t: ${runs:-?} runs in ${seconds} s, corpus $(ls "$corpus" | wc -l) inputs, nothing found"
  fi
done
exit $status
