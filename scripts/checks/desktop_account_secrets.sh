#!/usr/bin/env bash
# The credential store's key in the system's secret service: runs its test against a GNOME
# Keyring of its own (a private session bus and home folder, unlocked with a throwaway
# password), and fails when the test could not reach it. Usage: desktop_account_secrets.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build dir}" && pwd)"
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "account secrets: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
out="$home/out.txt"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
  timeout 120 dbus-run-session -- bash -c '
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    echo -n throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$0" --gtest_filter="SecretServiceCredentialKey.*"' "$build/tests/bg_tests" >"$out" 2>&1 || {
  cat "$out"; echo "account secrets: the test failed"; exit 1; }
if grep -q "SKIPPED" "$out" || ! grep -q "\[  PASSED  \] 1 test" "$out"; then
  cat "$out"; echo "account secrets: the secret service was not reached"; exit 1
fi
echo "account secrets: the key lives in the secret service, no key file beside the credentials"
