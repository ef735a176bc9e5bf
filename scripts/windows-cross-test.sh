#!/usr/bin/env bash
# Cross-builds the Qt-free libraries and their tests for 64-bit Windows with mingw-w64
# (GoogleTest built from its sources by the same compiler) into build-windows/, and runs every
# test program under wine64. There is no Qt for mingw among Debian's packages, so the Qt parts
# are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-cross-deps.sh
dir=${QUARVEX_CROSS_DIR:-build-windows}
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUARVEX_WITH_QT=OFF -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON \
  -DQUARVEX_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
cmake --build "$dir" -j "$(nproc)"
# A wine prefix of the build's own, made once; no wine messages unless a test fails.
export WINEPREFIX=${WINEPREFIX:-$(cd "$dir" && pwd)/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
[ -d "$WINEPREFIX" ] || "$wine" wineboot --init >/dev/null 2>&1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
