#!/usr/bin/env bash
# Installs every Debian package Zetan needs to build, run and test.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ make ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev qt6-svg-dev
  qt6-translations-l10n qt6-l10n-tools libgl-dev libqt6opengl6-dev libxkbcommon-dev
  libxlsxwriter-dev libzip-dev libpugixml-dev
  libbenchmark-dev sqlite3 libsqlite3-dev
  clang libclang-rt-14-dev
  libreoffice-writer-nogui libreoffice-calc-nogui
  fonts-crosextra-carlito fonts-dejavu-core
  poppler-utils
  adwaita-icon-theme xdg-utils
  dpkg-dev fakeroot file librsvg2-bin lintian desktop-file-utils appstream shared-mime-info
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial -e auxfiles)" ]; then
  $SUDO apt-get update
fi
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
