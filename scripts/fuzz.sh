#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one, one after the other.
#   scripts/fuzz.sh          a short run of each (QUARVEX_FUZZ_SECONDS, 10 s by default)
#   scripts/fuzz.sh --long   each until QUARVEX_FUZZ_RUNS executions (10 million by default),
#                            or until QUARVEX_FUZZ_MAX_SECONDS if that is set and comes first;
#                            the figures of every target go to build-fuzz/long-report.md.
# A long run keeps its corpus in build-fuzz/corpus-long/ so that a second run goes on from it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=short
[ "${1:-}" = "--long" ] && mode=long
seconds=${QUARVEX_FUZZ_SECONDS:-10}
runs=${QUARVEX_FUZZ_RUNS:-10000000}
max_seconds=${QUARVEX_FUZZ_MAX_SECONDS:-0}
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEX_WITH_QT=OFF -DQUARVEX_FUZZ=ON -DQUARVEX_TESTS=OFF -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"
shopt -s nullglob

seed_corpus() { # name destination
  mkdir -p "$2"
  if [ -d "fuzz/corpus/$1" ]; then cp -r "fuzz/corpus/$1/." "$2/"; fi
}

# One of the final statistics libFuzzer prints with -print_final_stats=1.
final_stat() { # log name
  grep -E "^stat::$2:" "$1" | tail -1 | awk '{print $2}'
}

# The figures of one finished long run, read from libFuzzer's log, as a table row.
long_report_row() { # name log seconds outcome
  local done_line
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$2" | tail -1)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$1" \
    "$(final_stat "$2" number_of_executed_units)" "$(final_stat "$2" average_exec_per_sec)" "$3" \
    "$(sed -nE 's/.* corp: ([0-9]+\/[0-9]+[a-zA-Z]*).*/\1/p' <<<"$done_line")" \
    "$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$done_line")" \
    "$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$done_line")" "$4"
}

run_short() { # fuzzer name
  local corpus
  corpus=$(mktemp -d)
  seed_corpus "$2" "$corpus"
  echo "fuzzing $2 for ${seconds}s"
  "$1" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>"build-fuzz/$2.log" \
    || { tail -50 "build-fuzz/$2.log"; exit 1; }
  rm -rf "$corpus"
}

run_long() { # fuzzer name
  local corpus="build-fuzz/corpus-long/$2" log="build-fuzz/$2-long.log" started outcome=clean
  seed_corpus "$2" "$corpus"
  echo "fuzzing $2 for $runs executions"
  started=$(date +%s)
  "$1" -runs="$runs" -max_total_time="$max_seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$2-" "$corpus" 2>"$log" || outcome="FAILED, see $log"
  long_report_row "$2" "$log" "$(($(date +%s) - started))" "$outcome" >>build-fuzz/long-report.md
  tail -1 build-fuzz/long-report.md
  [ "$outcome" = clean ] || { tail -50 "$log"; failed=1; }
}

failed=0
if [ "$mode" = long ]; then
  {
    echo "Long fuzz run, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    echo '| target | executions | exec/s | seconds | corpus (files/size) | coverage (edges) | features | outcome |'
    echo '| --- | --- | --- | --- | --- | --- | --- | --- |'
  } >build-fuzz/long-report.md
fi
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  "run_$mode" "$fuzzer" "$(basename "$fuzzer")"
done
exit "$failed"
