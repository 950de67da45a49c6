#!/usr/bin/env bash
# The browser half of the idle figures (see web_idle_figures.mjs): sets up Chromium and the
# browser tests' node modules, then measures each built site folder given, in one run.
# Usage: bench/web_idle_figures.sh SITE_DIR [SITE_DIR...]   (bash scripts/web/build.sh DIR builds one)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 SITE_DIR [SITE_DIR...]" >&2; exit 2; }
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  { echo "needs Debian's chromium (scripts/checks/web.sh installs it)" >&2; exit 1; }
if [ ! -d "$root/tests/web/node_modules/playwright-core" ]; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
node "$root/bench/web_idle_figures.mjs" "$@"
