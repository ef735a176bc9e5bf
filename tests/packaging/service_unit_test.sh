#!/usr/bin/env bash
# The systemd unit of the network server and the udev rule as they ship: the unit scores under
# 3 in `systemd-analyze security` (read offline, as an instance for /dev/quarvex0) and has what a
# serial-port daemon needs, and the rule names the port by the adapter's serial number too.
#   service_unit_test.sh SOURCE_DIR
# Exit 77 (shown as skipped) without systemd-analyze.
set -uo pipefail
src=$1
unit=$src/packaging/quarvex-scpi@.service
rule=$src/packaging/60-quarvex.rules
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v systemd-analyze >/dev/null || { echo "SKIPPED: systemd-analyze is not installed"; exit 77; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$unit" "$folder/quarvex-scpi@quarvex0.service"
report=$(cd "$folder" && systemd-analyze security --offline=true --no-pager quarvex-scpi@quarvex0.service 2>&1)
score=$(sed -n 's/.*Overall exposure level for quarvex-scpi@quarvex0.service: \([0-9.]*\).*/\1/p' <<<"$report")
if [ -z "$score" ]; then
  fail "systemd-analyze security gave no score: $report"
elif ! awk -v s="$score" 'BEGIN { exit !(s < 3) }'; then
  fail "systemd-analyze security scores the unit $score, not under 3"
else
  echo "ok: systemd-analyze security scores the unit $score"
fi

# What the daemon needs, each as the one line the unit holds.
for line in 'Type=notify' 'WatchdogSec=60' 'DeviceAllow=/dev/%I rw' 'DevicePolicy=closed' \
  'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' 'SystemCallFilter=@system-service' \
  'CapabilityBoundingSet=' 'ExecStart=/usr/bin/quarvexctl --port /dev/%I serve --listen 127.0.0.1:5025'; do
  grep -qxF -- "$line" "$unit" || fail "the unit has no line '$line'"
done

# The kernel's number follows the plugging order; the serial number stays with the adapter.
grep -q 'IMPORT{builtin}="usb_id"' "$rule" || fail "the udev rule does not import usb_id"
grep -qF 'SYMLINK+="quarvex_$env{ID_SERIAL_SHORT}"' "$rule" \
  || fail "the udev rule does not name the port by the adapter's serial number"
grep -qF 'SYMLINK+="quarvex%n"' "$rule" || fail "the udev rule lost /dev/quarvexN"

[ $failures -eq 0 ] || exit 1
echo "the unit and the udev rule are as they should be"
