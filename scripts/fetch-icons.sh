#!/usr/bin/env bash
# Installs the open icon set the asset catalogue is generated from into third_party/ (never committed), when it is
# not there yet. Called by the install script and by every script that configures a build of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -d "$here/third_party/node_modules/@tabler/icons" ]; then
  mkdir -p "$here/third_party"
  (cd "$here/third_party" && npm install --no-audit --no-fund --no-package-lock --silent)
fi
