#!/usr/bin/env bash
# The Debian packages that building and checking the .deb need (scripts/package.sh,
# scripts/package-test.sh) beyond scripts/install-deps.sh.
set -euo pipefail
packages=(dpkg-dev fakeroot file lintian desktop-file-utils man-db bash-completion)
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
