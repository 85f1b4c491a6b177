#!/usr/bin/env bash
# Runs a test program in a D-Bus session and an unlocked gnome-keyring of its own, for tests that
# change the keyring's own state (lock its collection), which the suite's shared session and
# keyring must never see. Arguments: the program and its own arguments.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_DATA_HOME="$home/.local/share" dbus-run-session -- bash -c '
  set -euo pipefail
  printf "tallowin-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon answers on the bus a moment after it returns; a program asking sooner would have
  # the bus start a second, locked keyring in its place.
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true"; then
      exec "$@"
    fi
    sleep 0.05
  done
  echo "the keyring did not come up on the session bus" >&2
  exit 1
' bash "$@"
