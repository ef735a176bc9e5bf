#!/usr/bin/env bash
# Configures and builds the whole project into build/ (or $QUARVEX_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUARVEX_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEX_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
