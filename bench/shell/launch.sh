#!/usr/bin/env bash
# Time from launch to the first painted main window, and resident memory and threads after a minute with the
# default panels: at the first run (the first launch's steps over the dashboard) or, with "dashboard", as a user who
# has been through them. Runs under its own Xvfb when there is no display; the application and that Xvfb are ended
# when the script returns, however it returns. Usage: bench/shell/launch.sh [build folder] [seconds] [first-run|dashboard]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-$here/build}
wait_for=${2:-60}
mode=${3:-first-run}
case "$mode" in first-run|dashboard) ;; *) echo "unknown mode $mode (first-run or dashboard)" >&2; exit 2 ;; esac
app="$dir/src/9-app/Mavrel"
state=$(mktemp -d)
app_pid=""
xvfb_pid=""
stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop_pid "$app_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Xvfb picks a free display and writes its number to the descriptor it is given.
  Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$state/display" >"$state/xvfb" 2>&1 &
  xvfb_pid=$!
  number=""
  for _ in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$state/display" 2>/dev/null || true)
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
fi
# A fresh settings folder, so the default panels are measured.
if [ "$mode" = dashboard ]; then
  mkdir -p "$state/config/tolvane"
  printf '[General]\nfileAccessGranted=true\nnewsletterSetupCompleted=true\n' >"$state/config/tolvane/Mavrel.conf"
fi
XDG_CONFIG_HOME="$state/config" XDG_STATE_HOME="$state/state" XDG_RUNTIME_DIR="$state" MAVREL_REPORT_FIRST_PAINT=1 \
  "$app" >"$state/out" 2>"$state/err" &
app_pid=$!
for _ in $(seq 1 100); do grep -q "first paint" "$state/out" 2>/dev/null && break; sleep 0.1; done
grep "first paint" "$state/out" || echo "no first paint seen"
sleep "$wait_for"
if kill -0 "$app_pid" 2>/dev/null; then
  echo "resident memory after ${wait_for} s ($mode): $(awk '/VmRSS/ {printf "%.1f MB", $2/1024}' /proc/$app_pid/status)," \
    "$(awk '/^Threads/ {print $2}' /proc/$app_pid/status) threads"
else
  echo "Mavrel ended before the measurement" >&2
  exit 1
fi
