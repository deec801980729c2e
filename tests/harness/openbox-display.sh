#!/bin/sh
# Runs a test program on a virtual X display of its own that openbox manages. The X server picks a free display
# number itself (-displayfd), so runs started together, from this checkout or another, never share a display; the
# program starts only once openbox has taken the screen, however long a busy machine makes that (ctest's limit
# bounds the wait). The program is told a window manager is there (MAVREL_TEST_WINDOW_MANAGER).
# Usage: openbox-display.sh WIDTHxHEIGHT program [argument...]
set -u
size=$1
shift
dir=$(mktemp -d) || exit 1
wm=
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# The server writes its display number once it takes connections.
until [ -s "$dir/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
# An openbox that ends before it has the screen (its log says why) is started again, a few times at most.
tries=0
until [ -n "$wm" ] && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
    if [ -n "$wm" ]; then
      echo "openbox ended before it took the screen of $DISPLAY:" >&2
      cat "$dir/openbox.log" >&2
    fi
    tries=$((tries + 1))
    [ "$tries" -le 3 ] || exit 1
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    wm=$!
  fi
  sleep 0.1
done
MAVREL_TEST_WINDOW_MANAGER=openbox "$@"
status=$?
exit $status
