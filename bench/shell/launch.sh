#!/usr/bin/env bash
# Time from launch to the first painted main window, and resident memory after a minute with the default
# panels. Runs under Xvfb when there is no display. Usage: bench/shell/launch.sh [build folder] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-$here/build}
wait_for=${2:-60}
app="$dir/src/9-app/Mavrel"
state=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$state"' EXIT
run=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then run=(xvfb-run -a -s "-screen 0 1440x900x24"); fi
# A fresh settings folder, so the default panels are measured.
XDG_CONFIG_HOME="$state/config" XDG_STATE_HOME="$state/state" XDG_RUNTIME_DIR="$state" MAVREL_REPORT_FIRST_PAINT=1 \
  "${run[@]}" "$app" >"$state/out" 2>"$state/err" &
pid=$!
for _ in $(seq 1 100); do grep -q "first paint" "$state/out" 2>/dev/null && break; sleep 0.1; done
grep "first paint" "$state/out" || echo "no first paint seen"
sleep "$wait_for"
# The program itself, or under xvfb-run its child of that name.
mavrel=$pid
if [ ${#run[@]} -gt 0 ]; then mavrel=$(pgrep -P "$pid" -x Mavrel || true); fi
if [ -n "$mavrel" ]; then
  echo "resident memory after ${wait_for} s: $(awk '/VmRSS/ {printf "%.1f MB", $2/1024}' /proc/$mavrel/status)"
fi
