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

# The display of the copy that runs for this user behind the same single-instance guard: a
# QuorinScratch process of this user started with the same runtime, temporary and home folders;
# empty unless there is exactly one.
running_display() {
  local found="" count=0 proc environ value
  for proc in /proc/[0-9]*; do
    [ "$(cat "$proc/comm" 2>/dev/null)" = QuorinScratch ] && [ -O "$proc" ] || continue
    environ="$(tr '\0' '\n' < "$proc/environ" 2>/dev/null)" || continue
    [ "$(sed -n 's/^XDG_RUNTIME_DIR=//p' <<<"$environ")" = "${XDG_RUNTIME_DIR:-}" ] || continue
    [ "$(sed -n 's/^TMPDIR=//p' <<<"$environ")" = "${TMPDIR:-}" ] || continue
    [ "$(sed -n 's/^HOME=//p' <<<"$environ")" = "${HOME:-}" ] || continue
    value="$(sed -n 's/^DISPLAY=//p' <<<"$environ")"
    [ -n "$value" ] || value="$(sed -n 's/^WAYLAND_DISPLAY=//p' <<<"$environ")"
    found="$value"
    count=$((count + 1))
  done
  [ "$count" = 1 ] && printf '%s' "$found"
  return 0
}

echo "No display found: starting under xvfb-run and taking a screenshot."
# A screenshot of an earlier start is not left to pass for one of this start.
rm -f build/screenshot.png
# A window manager, as on a desktop, frames the window and maximises it to the screen; the
# application starts once the manager runs. The screenshot shows the window only while this copy
# runs: a copy that finds another one running for this user hands over to it and leaves at once,
# with status 0 (the inner script's 3), and one that fails leaves too.
result=0
xvfb-run -a -s "-screen 0 1440x877x24" bash -c '
  ready="$(mktemp -u)"
  openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
  rm -f "$ready"
  build/QuorinScratch "$@" &
  app=$!
  sleep "${QUORIN_SCREENSHOT_DELAY:-5}" &
  pause=$!
  ended=
  status=0
  wait -n -p ended "$app" "$pause" || status=$?
  if [ "$ended" = "$app" ]; then
    kill "$pause" "$wm" 2>/dev/null || true
    wait "$pause" "$wm" 2>/dev/null || true
    [ "$status" = 0 ] && exit 3
    echo "Quorin Scratch ended with status $status before the screenshot." >&2
    exit 4
  fi
  shot=0
  import -window root build/screenshot.png || shot=$?
  running=0
  kill -0 "$app" 2>/dev/null || running=$?
  kill "$app" "$wm" 2>/dev/null || true
  wait "$app" "$wm" 2>/dev/null || true
  if [ "$running" != 0 ]; then
    echo "Quorin Scratch ended while the screenshot was taken." >&2
    rm -f build/screenshot.png
    exit 5
  fi
  [ "$shot" = 0 ] || { rm -f build/screenshot.png; exit 6; }
' bash "$@" || result=$?
case "$result" in
  0)
    echo "Screenshot of the main window saved to build/screenshot.png"
    ;;
  3)
    where="$(running_display)"
    if [ -n "$where" ]; then
      echo "Another copy of Quorin Scratch already runs for this user, on display $where: this copy handed over to it and left, and that copy raised its window there."
    else
      echo "Another copy of Quorin Scratch already runs for this user: this copy handed over to it and left, and the copy already running raised its window on its own display."
    fi
    echo "No screenshot was taken."
    ;;
  *)
    echo "No screenshot was taken." >&2
    exit 1
    ;;
esac
