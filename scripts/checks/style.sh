#!/usr/bin/env bash
# The formatter (.clang-format) and the analyser (.clang-tidy) on what a change touches: the C++
# files changed since the change's base, judged only on the lines the change added or altered,
# so what is already in the tree never fails it. The base is the merge base with `main` (BASE=REF
# names another); a clean clone of main has no change and passes. The analyser reads
# BUILD_DIR/compile_commands.json. Usage: style.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?build dir}" && pwd)"
cd "$root"
for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "style: $tool is not installed (scripts/deps.sh)" >&2; exit 1; }
done
ref="${BASE:-main}"
if ! base="$(git merge-base HEAD "$ref" 2>/dev/null)"; then
  echo "style: no $ref to compare with: nothing to check"
  exit 0
fi

# The files the change touches (committed since the base, or not committed yet), and for each
# the ranges of its new lines ("first:last" for clang-format's --lines).
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mapfile -t files < <(git diff --name-only --diff-filter=AMR "$base" -- \
  'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')
if [ ${#files[@]} -eq 0 ]; then
  echo "style: no C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi
for f in "${files[@]}"; do
  git diff -U0 "$base" -- "$f" | sed -nE 's/^@@ [^+]*\+([0-9]+)(,([0-9]+))? @@.*/\1 \3/p' |
    awk -v f="$f" '{ n = ($2 == "") ? 1 : $2; if (n > 0) print f, $1, $1 + n - 1 }'
done >"$work/ranges"

status=0
# The formatter, on the new lines only.
for f in "${files[@]}"; do
  args=()
  while read -r _ first last; do args+=("--lines=$first:$last"); done < <(grep -F "$f " "$work/ranges" | awk -v f="$f" '$1 == f')
  [ ${#args[@]} -gt 0 ] || continue
  if ! clang-format --dry-run --Werror "${args[@]}" "$f" 2>"$work/format"; then
    grep -E '^[^ ]+:[0-9]+:[0-9]+: ' "$work/format" | sed 's/: error: /: format: /' || true
    status=1
  fi
done

# The analyser, on the changed sources and the sources of changed headers; a finding counts only
# on a new line of a changed file.
sources=()
for f in "${files[@]}"; do
  case "$f" in
    *.cpp) sources+=("$f") ;;
    *.h) [ -f "${f%.h}.cpp" ] && sources+=("${f%.h}.cpp") ;;
  esac
done
if [ ${#sources[@]} -gt 0 ]; then
  printf '%s\n' "${sources[@]}" | sort -u | grep -Fxf <(sed -nE 's/.*"file": "([^"]+)".*/\1/p' "$build/compile_commands.json" |
    sed "s|^$root/||") >"$work/sources" || true
  xargs -a "$work/sources" -r -P4 -n1 clang-tidy -p "$build" --quiet 2>/dev/null >"$work/tidy" || true
  awk -v root="$root/" '
    FNR == NR { lo[$1] = lo[$1] " " $2; hi[$1] = hi[$1] " " $3; next }
    match($0, /^[^ :]+:[0-9]+:[0-9]+: (warning|error): /) {
      split($0, p, ":"); f = p[1]; sub("^" root, "", f); line = p[2] + 0
      if (!(f in lo)) next
      n = split(lo[f], a, " "); split(hi[f], b, " ")
      for (i = 1; i <= n; i++) if (line >= a[i] && line <= b[i]) { if (!seen[$0]++) print; break }
    }' "$work/ranges" "$work/tidy" >"$work/new"
  if [ -s "$work/new" ]; then
    sed "s|^$root/||" "$work/new"
    status=1
  fi
fi

if [ $status -eq 0 ]; then
  echo "style: ${#files[@]} changed files since $(git rev-parse --short "$base"): no new format or analyser finding"
else
  echo "style: new findings on the lines this change touches (clang-format -i --lines, or mend the code)"
fi
exit $status
