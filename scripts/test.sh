#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
# format check, all tests, short fuzz runs, the Qt-free tests under ASan+UBSan, and the
# Debian package built (optimised, warnings as errors), installed and run.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/fuzz.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_WITH_QT=OFF \
  -DQUARVEX_SANITIZE=ON -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON >/dev/null
cmake --build build-asan -j "$(nproc)"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
bash scripts/package-test.sh
