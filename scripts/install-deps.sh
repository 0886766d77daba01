#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libjpeg62-turbo-dev libpng-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libcairo2-dev
  fonts-liberation2 fonts-dejavu-core
  qt6-base-dev libgl-dev qt6-translations-l10n
  libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  librsvg2-bin dpkg-dev unicode-data
  libimage-exiftool-perl gdal-bin libjpeg-turbo-progs poppler-utils qpdf
  lintian desktop-file-utils appstream
  xvfb openbox wmctrl x11-utils xdotool time
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
