#!/usr/bin/env bash
# Includes run one way, downwards: fails when a file includes a folder its layer may not use.
# The allowed folders per layer are the table of docs/architecture.md. Usage: layers.sh [BUILD_DIR]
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
[ $status -eq 0 ] && echo "layers: every include runs downwards"
exit $status
