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
  exec "$@"
' bash "$@"
