#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QUARVEX_FUZZ_SECONDS:-10}
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEX_WITH_QT=OFF -DQUARVEX_FUZZ=ON -DQUARVEX_TESTS=OFF -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"
shopt -s nullglob
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "fuzzing $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"build-fuzz/$name.log" \
    || { tail -50 "build-fuzz/$name.log"; exit 1; }
  rm -rf "$corpus"
done
