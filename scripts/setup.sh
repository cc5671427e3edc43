#!/usr/bin/env bash
# Installs what is missing, then configures and builds. Sourced by run.sh and test.sh.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qcoro-qt6-dev node-llhttp nlohmann-json3-dev libqrcodegencpp-dev
  qt6-multimedia-dev qml6-module-qtmultimedia gstreamer1.0-plugins-good gstreamer1.0-libav
  gstreamer1.0-plugins-base gstreamer1.0-tools
  fonts-dejavu-core libgl-dev
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  clang libclang-rt-14-dev
  iproute2 curl dbus xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils xdotool zbar-tools
)
# A script that needs more (the benchmarks) lists it in extra_packages before sourcing this.
packages+=(${extra_packages[@]+"${extra_packages[@]}"})

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this as root, then try again:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "Installing ${#missing[@]} packages..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
[ -f build/build.ninja ] || cmake --preset default >/dev/null
cmake --build --preset default
