#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# Idempotent: when every package is present it only runs dpkg-query and exits.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev clang-format
  libsqlite3-dev sqlite3 zlib1g-dev
  libxlsxwriter-dev liborcus-dev libzip-dev
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-positioning-dev
  qt6-tools-dev qt6-l10n-tools qt6-image-formats-plugins libqt6svg6
  qtkeychain-qt6-dev qt6-translations-l10n
  libcpp-httplib-dev
  fonts-noto-core fonts-noto-color-emoji
  xvfb xauth socat python3
  desktop-file-utils appstream dbus-daemon lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
