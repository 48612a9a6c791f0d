#!/bin/sh
# Runs a test program under openbox on a display of its own, so that its
# windows get a desktop's frames; offscreen where Xvfb or openbox is missing
# (the rows that need a frame then skip themselves).
if ! command -v xvfb-run >/dev/null || ! command -v openbox >/dev/null; then
  QT_QPA_PLATFORM=offscreen exec "$@"
fi
# openbox runs its start-up command once it manages the screen; without a
# session bus, Qt's bus library would start one of its own for the display.
home=$(mktemp -d) && trap 'rm -rf "$home"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'HOME=$0 openbox --startup "touch $0/up" >/dev/null 2>&1 &
  for i in $(seq 100); do [ -e "$0/up" ] && break; sleep 0.1; done
  DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb "$@"' "$home" "$@"
