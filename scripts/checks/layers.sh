#!/usr/bin/env bash
# Includes run one way, downwards: fails when a file includes a folder its layer may not use.
# The allowed folders per layer are the table of docs/architecture.md. The game reaches the system
# only through the engine: outside src/platform/ no file may use the browser's runtime, the
# environment, the system's clock or name, or down-cast to the SQLite store. Usage: layers.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/src"

# layer -> the game folders it may include (platform/ is open to every layer; platform/
# includes nothing of the game).
declare -A allowed=(
  [platform]="platform"
  [level]="level platform"
  [economy]="economy account services level platform"
  [account]="account level platform"
  [services]="services level platform"
  [play]="play economy account services level platform"
  [ui]="ui play economy account services level platform"
  [map]="map ui play economy account services level platform"
  [app]="app editor bot map ui play economy account services level platform"
  [editor]="editor bot ui play economy account services level platform"
  [bot]="bot play economy account services level platform"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    target="$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")"
    ok=0
    for a in ${allowed[$layer]}; do [ "$a" = "$target" ] && ok=1; done
    # the engine's own backends may include the engine only
    if [ $ok -eq 0 ]; then
      echo "layers: src/$file includes $target/ (a $layer file may include: ${allowed[$layer]})"
      status=1
    fi
  done < <(grep -rHn '#include "[a-z_]*/' "$layer" | sed -E 's/^([^:]+):[0-9]+:/\1:/')
done

# What only the engine may call; each has a small call in src/platform/ (environment.h: the
# environment, the page's address and the system's name; clock.h: the time;
# report_queue.h: the preferences file's report store).
refused='#include <emscripten[./]|emscripten_[a-z_]+\(|EM_ASM|EM_JS|getenv\(|std::time\(|[^_a-z:.]time\((nullptr|NULL|0)\)|localtime(_r)?\(|gmtime\(|\<uname\(|dynamic_cast<(const )?Sqlite'
while IFS= read -r line; do
  echo "layers: $line (only src/platform/ calls the system; use its small calls)"
  status=1
done < <(grep -rnE "$refused" --include='*.cpp' --include='*.h' . | grep -v '^\./platform/' | sed 's|^\./|src/|')

[ $status -eq 0 ] && echo "layers: every include runs downwards, and only the engine calls the system"
exit $status
