#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
# format check, all tests, short fuzz runs, the Qt-free tests under ASan+UBSan, and the
# Debian package built (optimised, warnings as errors), installed and run.
#
# Both compilers see every source without a build of its own for each: the whole tree, tests
# and benchmarks included, is built with clang++ 14 (into build-clang/) and its tests run there;
# g++ 12 builds the Qt-free libraries and their tests (the ASan+UBSan build) and every program
# with its Qt code (the package). The fuzz build is clang's as well.
# A clean build parses the same Qt and GoogleTest headers in every file: the test builds here
# precompile them (QUARVEX_PCH), and the clang build, whose objects only the tests run, is
# optimised lightly and without debug information, which costs more time than its tests save.
# Each step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

timings=()
step() { # name command...
  local name=$1 started
  shift
  started=$(date +%s)
  "$@"
  timings+=("$(printf '%-34s %4d s' "$name" $(($(date +%s) - started)))")
}
report_timings() {
  echo "steps of scripts/test.sh:"
  printf '  %s\n' "${timings[@]}"
}
trap report_timings EXIT

build_clang() {
  QUARVEX_BUILD_DIR=build-clang bash scripts/build.sh -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_COMPILER=clang-14 -DQUARVEX_PCH=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG"
}
build_gcc_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEX_WITH_QT=OFF \
    -DCMAKE_CXX_COMPILER=g++-12 -DCMAKE_C_COMPILER=gcc-12 \
    -DQUARVEX_SANITIZE=ON -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON -DQUARVEX_PCH=ON >/dev/null
  cmake --build build-asan -j "$(nproc)"
}

step "install dependencies" bash scripts/install-deps.sh
step "format check" bash scripts/check-format.sh
step "build, whole tree, clang++" build_clang
step "tests (clang build)" ctest --test-dir build-clang --output-on-failure -j "$(nproc)"
# Five seconds a target catch a parser that crashes at once; the long runs are by hand.
step "fuzz build (clang) and short runs" env QUARVEX_FUZZ_SECONDS=5 bash scripts/fuzz.sh
step "build, Qt-free + ASan+UBSan, g++" build_gcc_asan
step "tests under ASan+UBSan (g++)" ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
step "package (g++), install and run" bash scripts/package-test.sh
