#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts Quorin Scratch.
# Without a display it runs under xvfb-run and saves a screenshot to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/QuorinScratch "$@"
fi
echo "No display found: starting under xvfb-run and taking a screenshot."
xvfb-run -a -s "-screen 0 1440x877x24" bash -c '
  build/QuorinScratch "$@" &
  app=$!
  sleep "${QUORIN_SCREENSHOT_DELAY:-5}"
  import -window root build/screenshot.png
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null || true
' bash "$@"
echo "Screenshot of the main window saved to build/screenshot.png"
