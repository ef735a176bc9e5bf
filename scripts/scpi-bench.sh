#!/usr/bin/env bash
# Times quarvexctl serve against the virtual generator (scripts/scpi-bench.py): 1000 *IDN? and
# 1000 PRES:SEL? round trips at full speed, per-query latency; PRESet:DATA 7 at 115200 bit/s
# side by side with quarvexctl write 7 (target: serve at most 1.03 times the tool).
#   scripts/scpi-bench.sh [RUNS] [BUILD_DIR]      (3 writes, build/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${2:-build}
cmake --build "$build" --target quarvexctl quarvex-sim >/dev/null
# Debian's interpreter, which has python3-pyvisa for the pyvisa-py part
exec /usr/bin/python3 scripts/scpi-bench.py "$build" "$runs"
