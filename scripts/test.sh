#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# then the whole suite again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== build and tests"
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")

echo "== build and tests with -fsanitize=address,undefined"
bash scripts/build.sh build-asan -DOVERLAY_SANITIZE=ON
(cd build-asan && ctest --output-on-failure -j"$(nproc)")
