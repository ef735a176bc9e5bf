#!/usr/bin/env bash
# Builds everything, the Qt programs and their tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan-all/ and runs the whole test suite there.
# Any sanitizer report stops the test that caused it (-fno-sanitize-recover=all), so a
# clean run means no memory error, leak or undefined behaviour was met on any tested path.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
# Leaks in the system's Qt and fontconfig libraries are not ours to fix: see the file.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build-asan-all -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_WITH_QT=ON \
  -DQUARVEX_SANITIZE=ON -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON >/dev/null
cmake --build build-asan-all -j "$(nproc)"
ctest --test-dir build-asan-all --output-on-failure -j "$(nproc)" "$@"
