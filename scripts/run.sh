#!/usr/bin/env bash
# Installs what is needed, builds, and starts the main program on the virtual generator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/app/quarvex ]; then
  exec build/app/quarvex --simulate "$@"
fi
# Until the main program exists: render the default definition's sample words.
exec build/tools/quarvexctl render --format csv "$@"
