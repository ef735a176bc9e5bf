#!/usr/bin/env bash
# The Debian packages that building and checking the .deb need (scripts/package.sh,
# scripts/package-test.sh) beyond scripts/install-deps.sh.
set -euo pipefail
packages=(dpkg-dev fakeroot file lintian desktop-file-utils man-db bash-completion)
. "$(dirname "$0")/apt-packages.sh"
install_packages "${packages[@]}"
