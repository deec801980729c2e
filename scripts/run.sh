#!/usr/bin/env bash
# Installs what is missing, builds, and starts Mavrel. Without a display it says so, runs the application under
# Xvfb for a few seconds and saves screenshots of the main window and of the status strip to files it names.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" --target Mavrel
dir=${MAVREL_BUILD_DIR:-$here/build}
app="$dir/src/9-app/Mavrel"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
shots=${MAVREL_SCREENSHOT_DIR:-$dir/screenshots}
mkdir -p "$shots"
echo "No display found: running Mavrel under Xvfb for a few seconds."
MAVREL_SCREENSHOT_DIR="$shots" MAVREL_SCREENSHOT_AFTER="${MAVREL_SCREENSHOT_AFTER:-6}" \
  xvfb-run -a -s "-screen 0 1440x900x24" "$app" "$@"
echo "Screenshots: $shots/mavrel-main-window.png and $shots/mavrel-status-strip.png"
