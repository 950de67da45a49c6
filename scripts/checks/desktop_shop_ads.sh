#!/usr/bin/env bash
# The real game under Xvfb: a coin pack bought through the test store and a rewarded test
# advertisement watched for a life, both kept after a SIGKILL. Usage: desktop_shop_ads.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec bash "$root/scripts/lib/xvfb_game.sh" desktop_shop_ads "${1:?build dir}" "$root/scripts/checks/desktop_shop_ads.mjs"
