#!/usr/bin/env bash
# Installs what is needed, builds, and starts the main program on the virtual generator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ "$(uname)" = Linux ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] \
   && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to show the window on. Run this from a desktop session, or take a" >&2
  echo "picture of the window without one:" >&2
  echo "  QT_QPA_PLATFORM=offscreen build/app/quarvex --simulate --screenshot quarvex.png" >&2
  exit 1
fi
exec build/app/quarvex --simulate "$@"
