#!/usr/bin/env bash
# Builds Lumaro if needed and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Lumaro on Qt's offscreen platform (the HTTP API works, the screen is not visible)."
  export QT_QPA_PLATFORM=offscreen
fi
exec ./build/host/lumaro "$@"
