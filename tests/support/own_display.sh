#!/usr/bin/env bash
# Runs a test program on an X display of its own (Xvfb, no window manager) with Qt's X11
# platform, for what only a window system does: a drag's own event loop (the offscreen platform
# has no drag: `QDrag::exec` returns at once there), a GL context, a window mapped or not, a tray.
# Arguments: the program and its own arguments.
set -euo pipefail
ready=$(mktemp)
trap 'rm -f "$ready"' EXIT
# -displayfd: the server picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$ready"' EXIT
for _ in $(seq 200); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$ready")
if [ -z "$display" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
