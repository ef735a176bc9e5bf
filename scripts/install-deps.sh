#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  xvfb xauth locales
  man-db desktop-file-utils bash-completion
  python3-pyvisa python3-pyvisa-py python3-pymeasure
  libtomlplusplus-dev nettle-dev
)

. "$(dirname "$0")/apt-packages.sh"
install_packages "${packages[@]}"

# The file tests prove that numbers keep their decimal point under a decimal-comma locale;
# generate one when the machine has none.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
