#!/usr/bin/env bash
# The real program on an X server with two monitors (the dummy video driver):
# it fills the guests' monitor, follows it being unplugged and plugged in
# again, lets a second copy wake it, and flips full screen with F11.
set -uo pipefail
program=${1:?path to lumaro}

if [ "$(id -u)" -ne 0 ] || ! command -v Xorg >/dev/null || ! command -v xrandr >/dev/null; then
  echo "skipped: needs root and the X server with the dummy driver"
  exit 77
fi

work=$(mktemp -d)
chmod 700 "$work"
display=":$((60 + $$ % 30))"
xorg= lumaro=
cleanup() {
  [ -n "$lumaro" ] && kill "$lumaro" 2>/dev/null
  [ -n "$xorg" ] && kill "$xorg" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0
check() { # description, command...
  local description=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "PASS   : $description"
  else failed=$((failed + 1)); echo "FAIL!  : $description"; fi
}

cat > "$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
    EndSubSection
EndSection
CONF
Xorg "$display" -noreset -nolisten tcp -config "$work/xorg.conf" -logfile "$work/xorg.log" >/dev/null 2>&1 &
xorg=$!
export DISPLAY=$display
for _ in $(seq 50); do xrandr >/dev/null 2>&1 && break; sleep 0.2; done
xrandr --newmode guest 173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync
xrandr --addmode DUMMY1 guest
plug() { xrandr --output DUMMY1 --mode guest --right-of DUMMY0; }
plug

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
"$program" >"$work/lumaro.log" 2>&1 &
lumaro=$!

geometry() { xwininfo -root -tree | sed -n 's/.*"Lumaro": ("lumaro" "Lumaro")  *\([0-9x+-]*\).*/\1/p' | head -n 1; }
becomes() { # geometry, seconds
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do [ "$(geometry)" = "$1" ] && return 0; sleep 0.2; done
  echo "  the window is at '$(geometry)', not $1"; return 1
}
setting() { sed -n "s/^$1=//p" "$work/config/Dunvale/Lumaro/settings.ini"; }
settingBecomes() { # key, value
  local deadline=$((SECONDS + 5))
  while [ $SECONDS -lt $deadline ]; do [ "$(setting "$1")" = "$2" ] && return 0; sleep 0.2; done
  return 1
}

check "full screen on the guests' monitor" becomes 1920x1080+1024+0 15
xrandr --output DUMMY1 --off
check "on the till's monitor once the guests' is unplugged" becomes 1024x768+0+0 10
plug
check "back on the guests' monitor once it is plugged in again" becomes 1920x1080+1024+0 10

"$program" >"$work/second.log" 2>&1
check "a second copy gives way with exit code 0" test $? -eq 0
check "the first copy still runs" kill -0 "$lumaro"

# Real key presses (XTEST) into the focused window; synthetic events are ignored.
window=$(xdotool search --name '^Lumaro$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key F11
check "F11 turns full screen off" settingBecomes fullscreen false
xdotool key F11
check "F11 turns it on again" settingBecomes fullscreen true
check "still on the guests' monitor" becomes 1920x1080+1024+0 5

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
