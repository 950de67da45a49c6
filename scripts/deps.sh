#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test. Quiet and quick when
# everything is already there; safe to run any number of times.
set -euo pipefail

BG_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libsdl2-dev libbox2d-dev nlohmann-json3-dev libsqlite3-dev libstb-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick fonts-dejavu-core fonts-quicksand
  clang-14 libclang-rt-14-dev sqlite3
  libcurl4-openssl-dev libcpp-httplib-dev curl
  libsecret-1-dev gnome-keyring dbus
)
# The desktop and browser checks are driven from Node.
if ! command -v node >/dev/null 2>&1; then BG_PACKAGES+=(nodejs npm); fi
if [ -n "${BG_EXTRA_PACKAGES:-}" ]; then
  # shellcheck disable=SC2206
  BG_PACKAGES+=(${BG_EXTRA_PACKAGES})
fi

missing=()
for p in "${BG_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
