#!/usr/bin/env bash
# Times the write of preset 7 (the longest transfer: 145 pages, after a 9-page calibration read)
# and the verify of presets 2 and 7 (block, calibration and sample pages read back) through
# quarvexctl against a virtual generator that takes the real wire time of 115200 bit/s, and
# prints for each the ratio of the transfer time to the wire time of every run, then the best,
# median and worst. Target: at most 1.05.
#   scripts/transfer-bench.sh [RUNS] [BUILD_DIR]      (5 runs of build/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
cmake --build "$build" --target quarvexctl quarvex-sim >/dev/null
work=$(mktemp -d)
"$build/sim/quarvex-sim" --baud 115200 >"$work/sim.out" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  port=$(grep -o '/dev/pts/[0-9]*' "$work/sim.out" | head -1 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the virtual generator named no port" >&2; exit 1; }
"$build/tools/quarvexctl" --port "$port" select 1 -o "$work/p.ini"
"$build/tools/quarvexctl" --port "$port" write 2 "$work/p.ini"
"$build/tools/quarvexctl" --port "$port" write 7 "$work/p.ini"
# One ratio per run: the last report of the run covers all of its frames.
bench() {
  rm -f "$work/ratios"
  for run in $(seq "$runs"); do
    "$build/tools/quarvexctl" --port "$port" --timing "$@" 2>&1 >/dev/null |
      sed -nE 's/.*ratio ([0-9.]+).*/\1/p' | tail -1 | tee -a "$work/ratios"
  done
  sort -n "$work/ratios" | awk '{ r[NR] = $1 } END {
    printf "%s: runs %d, load %s: best %s, median %s, worst %s\n", what, NR, load, r[1], r[int((NR + 1) / 2)], r[NR] }' \
    what="$*" load="$(cut -d' ' -f1-3 /proc/loadavg)"
}
bench write 7 "$work/p.ini"
bench verify 2 "$work/p.ini"
bench verify 7 "$work/p.ini"
