#!/usr/bin/env bash
# The Debian packages of the Windows cross build (scripts/windows-cross-test.sh): the mingw-w64
# compiler with the Windows SDK headers and import libraries, wine64 to run the test programs,
# and GoogleTest's sources to build it for Windows.
set -euo pipefail
packages=(g++-mingw-w64-x86-64 wine64 googletest cmake ninja-build)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
