#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
dir=${MAVREL_BUILD_DIR:-$here/build}
if [ -x "$dir/src/app/Mavrel" ]; then
  exec "$dir/src/app/Mavrel" "$@"
fi
# Until the application exists, the diagnostic command shows what the program knows of this machine.
if [ "$#" -eq 0 ]; then set -- --help; fi
exec "$dir/tools/inspect/mavrel-inspect" "$@"
