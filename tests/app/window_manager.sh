#!/bin/sh
# Runs a test program on a display of its own under the openbox window
# manager, so that its windows get the title bars and frames of a desktop.
# Where Xvfb or openbox is missing or does not start, the program runs
# offscreen, and the rows that need a frame skip themselves.
set -u
work=$(mktemp -d)
xvfb=
wm=
finish() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

offscreen() {
  echo "window_manager.sh: $1; running offscreen" >&2
  shift
  QT_QPA_PLATFORM=offscreen "$@"
}

# Waits up to ten seconds for a file to appear (to have content with -s)
# while the process `pid` lives.
await() {
  waited=0
  until [ "$1" "$2" ]; do
    [ $waited -lt 200 ] && kill -0 "$3" 2>/dev/null || return 1
    sleep 0.05
    waited=$((waited + 1))
  done
}

run() {
  if ! command -v Xvfb >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
    offscreen "Xvfb or openbox is not installed" "$@"
    return
  fi
  # The server picks a free display and names it once it takes clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  if ! await -s "$work/display" "$xvfb"; then
    cat "$work/xvfb.log" >&2
    offscreen "Xvfb did not start" "$@"
    return
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  # openbox runs its start-up command once it manages the screen.
  HOME="$work" openbox --startup "touch $work/ready" >"$work/openbox.log" 2>&1 &
  wm=$!
  if ! await -e "$work/ready" "$wm"; then
    cat "$work/openbox.log" >&2
    offscreen "openbox did not start" "$@"
    return
  fi
  # No session bus: the bus library would start one of its own for the
  # display.
  DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb "$@"
}

run "$@"
