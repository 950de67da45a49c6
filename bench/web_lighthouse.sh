#!/usr/bin/env bash
# Lighthouse on built web sites (see web_lighthouse.mjs): installs Lighthouse from npm into
# bench/web (once) and runs it against Debian's chromium, every site given in one run.
# Usage: bench/web_lighthouse.sh SITE_DIR [SITE_DIR...]   (LIGHTHOUSE_RUNS=3 for a median)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 SITE_DIR [SITE_DIR...]" >&2; exit 2; }
command -v chromium >/dev/null || { echo "needs Debian's chromium (scripts/checks/web.sh installs it)" >&2; exit 1; }
if [ ! -d "$root/bench/web/node_modules/lighthouse" ]; then
  (cd "$root/bench/web" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
CHROME_PATH="${CHROME_PATH:-$( [ -x /usr/lib/chromium/chromium ] && echo /usr/lib/chromium/chromium || command -v chromium)}" node "$root/bench/web_lighthouse.mjs" "$@"
