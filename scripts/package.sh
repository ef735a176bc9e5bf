#!/usr/bin/env bash
# Builds the Debian package quarvex_<version>_<arch>.deb: an optimised build of the four
# programs (no tests, no benchmarks, warnings as errors) into build-package/, packed by CPack
# with dependencies from dpkg-shlibdeps, then checked by lintian when it is installed.
# Prints the package's path on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUARVEX_PACKAGE_DIR:-build-package}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUARVEX_TESTS=OFF -DQUARVEX_BENCH=OFF -DQUARVEX_WERROR=ON "$@" >/dev/null
# The build's output goes to standard error: the last line of standard output is the package.
cmake --build "$dir" -j "$(nproc)" >&2
rm -f "$dir"/quarvex_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
package=$(ls "$dir"/quarvex_*.deb)
if command -v lintian >/dev/null; then
  # Errors fail the build; warnings are shown.
  lintian --fail-on error "$package" 2> >(grep -v 'running with root privileges' >&2)
fi
echo "$package"
