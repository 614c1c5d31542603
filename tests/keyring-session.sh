#!/bin/sh
# Runs COMMAND inside a private D-Bus session with a throw-away, unlocked GNOME keyring, so
# that the credential store can be tested without touching the user's own:
#   sh tests/keyring-session.sh COMMAND [ARGS...]
# Exits 77 (skipped) when dbus-run-session or gnome-keyring-daemon is not installed.
if [ -z "$QUORIN_KEYRING_SESSION" ]; then
  for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIPPED: $tool not found; the credential store test needs the packages dbus and gnome-keyring" >&2
      exit 77
    fi
  done
  QUORIN_KEYRING_SESSION=1 exec dbus-run-session -- sh "$0" "$@"
fi

home="$(mktemp -d)" || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
if ! printf '%s' test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
  echo "gnome-keyring-daemon did not start" >&2
  exit 1
fi
# The daemon may still be claiming its bus name when it returns; wait for it (at most 10 s).
if command -v dbus-send >/dev/null 2>&1; then
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    [ "$tries" -ge 100 ] && break
    sleep 0.1
  done
fi
"$@"
