#!/usr/bin/env bash
# Installs every system package the build, the programs and the tests need (Debian 12). Idempotent.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git python3 lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6opengl6-dev libqt6dbus6
  libgl-dev libglx-dev libegl-dev
  # The status strip sets its dock properties on X11 through Qt's connection.
  libxcb1-dev
  nlohmann-json3-dev libplist-dev libcmark-gfm-dev libcmark-gfm-extensions-dev libsqlite3-dev
  librlottie-dev libzip-dev libudev-dev libnl-3-dev libnl-genl-3-dev libsystemd-dev
  smartmontools pci.ids hwdata
  fonts-dejavu-core xvfb xauth
  # The sans fonts desktops draw their labels in: the tests of what fits load each of them from these packages.
  fonts-noto-core fonts-liberation2 fonts-cantarell
  # The panels are tested on two monitors of the virtual display, set up with xrandr.
  x11-xserver-utils
  # The panels are read back from the screen under a compositing manager.
  picom
  # A fitted window is tested under a window manager that frames it, waited for through the root's properties.
  openbox x11-utils
  # The GL visualisations are tested with Mesa's software rasteriser under xvfb.
  libgl1-mesa-dri
  # Report pages are rendered to PNG in a test.
  poppler-utils
  # Tests run a bus of their own, with stand-ins for the service manager, polkit and the desktop portal on it.
  dbus-daemon
  libicu-dev
  # Benchmark tools only: the measuring loop is compared with them (bench/monitor).
  btop procps
  # Benchmark tools only: the disk benchmark is compared with it (bench/optimizer).
  fio
  # Benchmark tools only: the outside ping of the window and the clicks it drives (bench/shell/gui_pauses.py).
  xdotool python3-xlib

)
# npm only where no npm is on the machine: a Node.js from another source conflicts with Debian's npm package.
command -v npm >/dev/null || PKGS+=(npm)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The open icon set used for the catalogued images (installed, never committed).
"$(dirname "$0")/fetch-icons.sh"
