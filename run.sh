#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ (no test) and starts Quorin Scratch.
# Without a display it runs under xvfb-run and saves a screenshot to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh QuorinScratch
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/QuorinScratch "$@"
fi
echo "No display found: starting under xvfb-run and taking a screenshot."
# A window manager, as on a desktop, frames the window and maximises it to the screen; the
# application starts once the manager runs.
xvfb-run -a -s "-screen 0 1440x877x24" bash -c '
  ready="$(mktemp -u)"
  openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
  rm -f "$ready"
  build/QuorinScratch "$@" &
  app=$!
  sleep "${QUORIN_SCREENSHOT_DELAY:-5}"
  import -window root build/screenshot.png
  kill $app $wm 2>/dev/null || true
  wait $app $wm 2>/dev/null || true
' bash "$@"
echo "Screenshot of the main window saved to build/screenshot.png"
