#!/usr/bin/env bash
# Pictures every shipped level at its start into one sheet (BUILD_DIR/contact_sheet.png) and
# checks the level's HUD on each, and every control of the screen and its popups inside the safe
# area, at four screen shapes (one with a notch and a home bar; the popups pictured in
# BUILD_DIR/contact_sheet-popups.png): scripts/checks/contact_sheet.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: contact_sheet.sh BUILD_DIR}"
tool=""
for candidate in "$build/tools/contact_sheet/contact_sheet" "$build/tools/contact_sheet"; do
  if [ -f "$candidate" ] && [ -x "$candidate" ]; then tool="$candidate"; break; fi
done
if [ -z "$tool" ]; then
  echo "contact_sheet: tool not built under $build/tools" >&2
  exit 1
fi
"$tool" "$build/contact_sheet.png" 540x960 540x720 540x1260 540x1170@47,34
