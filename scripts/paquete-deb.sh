#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package in build/.
# Install it with: apt-get install ./build/generador-overlay_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
(cd build && cpack -G DEB)
ls build/generador-overlay_*.deb
