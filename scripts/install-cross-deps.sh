#!/usr/bin/env bash
# The Debian packages of the Windows cross build (scripts/windows-cross-test.sh): the mingw-w64
# compiler with the Windows SDK headers and import libraries, wine64 to run the test programs,
# and GoogleTest's sources to build it for Windows.
set -euo pipefail
packages=(g++-mingw-w64-x86-64 wine64 googletest cmake ninja-build python3)
. "$(dirname "$0")/apt-packages.sh"
install_packages "${packages[@]}"
