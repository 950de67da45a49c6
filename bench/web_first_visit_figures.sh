#!/usr/bin/env bash
# The first-visit figures of the web build (see web_first_visit_figures.mjs): sets up Chromium's
# driver (tests/web's node modules), then measures each built site folder given, in one run.
# Usage: bench/web_first_visit_figures.sh SITE_DIR[#QUERY] [...]   (bash scripts/web/build.sh DIR builds one)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 SITE_DIR[#QUERY] [...]" >&2; exit 2; }
command -v chromium >/dev/null || { echo "needs Debian's chromium (scripts/checks/web.sh installs it)" >&2; exit 1; }
if [ ! -d "$root/tests/web/node_modules/playwright-core" ]; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
node "$root/bench/web_first_visit_figures.mjs" "$@"
