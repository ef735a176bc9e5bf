#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, checks that the
# programs run from the PATH and that the desktop entry, icon, udev rule, manual pages,
# completion and Python driver are where the system looks for them, then removes the package again.
# Its arguments go to the package's CMake configuration (scripts/package.sh).
# Needs root (or sudo): it installs into the system.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-package-deps.sh
package=$(bash scripts/package.sh "$@" | tail -1)
echo "package: $package ($(du -k "$package" | cut -f1) KiB)"

. scripts/apt-packages.sh
export DEBIAN_FRONTEND=noninteractive
# An installed quarvex of someone else's is put back afterwards; ours is removed.
had_package=$(dpkg-query -W -f='${Status}' quarvex 2>/dev/null | grep -c "install ok installed" || true)
cleanup() { [ "$had_package" -gt 0 ] || as_root apt-get remove -y -qq --purge quarvex >/dev/null; }
trap cleanup EXIT
as_root apt-get install -y -qq --no-install-recommends "./$package" >/dev/null

failures=0
check() {
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
in_path() { [ "$(command -v "$1")" = "/usr/bin/$1" ]; }
for program in quarvex quarvexctl quarvex-sim quarvex-setup; do
  check "$program on the PATH" in_path "$program"
done
check "quarvexctl --version" sh -c '[ "$(quarvexctl --version)" = "quarvexctl $(dpkg-query -W -f="\${Version}" quarvex)" ]'
check "quarvex --version" env QT_QPA_PLATFORM=offscreen quarvex --version
check "quarvex-sim --help" quarvex-sim --help
check "quarvexctl render" sh -c '[ "$(quarvexctl render | wc -l)" -eq 2048 ]'
check "desktop entry" desktop-file-validate /usr/share/applications/quarvex.desktop
check "icon" test -s /usr/share/icons/hicolor/scalable/apps/quarvex.svg
check "udev rule" grep -q 'TAG+="uaccess"' /usr/lib/udev/rules.d/60-quarvex.rules
for page in quarvex quarvexctl quarvex-sim quarvex-setup; do
  check "man $page" sh -c "man -w $page | grep -q /usr/share/man/man1/$page.1.gz"
done
check "python3 module quarvex" sh -c '[ "$(cd / && /usr/bin/python3 -c "import quarvex; print(quarvex.__file__)")" = /usr/lib/python3/dist-packages/quarvex/__init__.py ]'
check "bash completion" test -s /usr/share/bash-completion/completions/quarvexctl
unit=/usr/lib/systemd/system/quarvex-scpi@.service
check "systemd unit" grep -q 'quarvexctl --port /dev/%I serve' "$unit"
check "systemd unit not enabled" sh -c '! ls /etc/systemd/system/*.wants/quarvex-scpi@* 2>/dev/null'
[ $failures -eq 0 ] || { echo "$failures check(s) of the installed package failed"; exit 1; }
echo "package installs and runs"
