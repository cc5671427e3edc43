#!/usr/bin/env bash
# Figures of the real program on an X server of its own (Xvfb, 1920x1080) with the
# software renderer: start-up, memory, idle CPU, pushes over loopback, and the
# file-system calls of an unchanged playlist. Appends "figure|value|target" rows to
# RESULTS; values over several runs are "median (min-max)".
#   realprogram.sh LUMARO BENCH_PUSH RESULTS
set -euo pipefail
lumaro=$(realpath "$1")
push=$(realpath "$2")
results=$3
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
work=$(mktemp -d)
helpers=()
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  for p in "${helpers[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

source "$here/figures.sh"
now_ms() { date +%s%3N; }
rss_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

# Starts the program with its own home; its start-up milestones go to $home/log.
# backend=opengl renders through Mesa's llvmpipe instead of the software renderer.
start_program() {
  local home=$1
  mkdir -p "$home" && chmod 700 "$home"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=${backend:-software} \
    QT_LOGGING_RULES='lumaro.perf.debug=true' "$lumaro" >/dev/null 2>"$home/log" &
  pid=$!
}
stop_program() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }
# Waits up to 20 s for a start-up milestone and prints its time.
milestone() {
  for _ in $(seq 2000); do
    sed -n "s/^lumaro.perf: $1 at //p" "$2/log" 2>/dev/null | grep . && return
    sleep 0.01
  done
  echo "lumaro did not report '$1'" >&2
  return 1
}
post() { curl -s -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:7428/v1/state?account=bench&tablet=1" --data-binary "$1"; }
# CPU time of the program in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Per cent of one core over SLICES slices of SECONDS each, one value a line.
cpu_slices() {
  local hz before after
  hz=$(getconf CLK_TCK)
  for _ in $(seq "$1"); do
    before=$(ticks); sleep "$2"; after=$(ticks)
    awk -v t=$((after - before)) -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f\n", 100 * t / hz / s }'
  done
}

# Drops the program's files (binary, libraries, Qt plugins and QML modules, fonts)
# from the page cache, as after a reboot; files that other processes map stay.
evict() {
  local qt
  qt=$(dirname "$(ldd "$lumaro" | awk '/libQt6Core/ { print $3 }')")/qt6
  { echo "$lumaro"; ldd "$lumaro" | awk '$3 ~ /^\// { print $3 }'
    find "$qt/plugins" "$qt/qml" /usr/share/fonts -type f 2>/dev/null; } |
    while read -r f; do dd if="$f" iflag=nocache count=0 status=none 2>/dev/null || true; done
}

echo "start-up (to listening on 7428, to the first frame; cold = files evicted and a new home)"
: >"$work/cold"; : >"$work/warm"
for run in 1 2 3; do
  evict
  home=$work/cold$run; t0=$(now_ms); start_program "$home"
  echo "$(( $(milestone listening "$home") - t0 )) $(( $(milestone 'first frame' "$home") - t0 ))" >>"$work/cold"
  stop_program
done
for run in 1 2 3 4 5; do
  home=$work/cold1; t0=$(now_ms); start_program "$home"
  echo "$(( $(milestone listening "$home") - t0 )) $(( $(milestone 'first frame' "$home") - t0 ))" >>"$work/warm"
  stop_program
done
row "4 start to listening, cold (ms)" "$(cut -d' ' -f1 "$work/cold" | spread)" "-"
row "4 start to first frame, cold (ms)" "$(cut -d' ' -f2 "$work/cold" | spread)" "-"
row "4 start to listening, warm (ms)" "$(cut -d' ' -f1 "$work/warm" | spread)" "-"
row "4 start to first frame, warm (ms)" "$(cut -d' ' -f2 "$work/warm" | spread)" "< 500"
: >"$work/gl"
for run in 1 2 3; do
  home=$work/cold1; t0=$(now_ms); backend=opengl start_program "$home"
  echo "$(( $(milestone 'first frame' "$home") - t0 ))" >>"$work/gl"
  stop_program
done
row "4 start to first frame, warm, OpenGL (llvmpipe) (ms)" "$(spread <"$work/gl")" "-"

echo "memory, idle CPU and pushes (one program, 1920x1080)"
home=$work/main; start_program "$home"
milestone 'first frame' "$home" >/dev/null
sleep 3
row "5 peak RSS idle, welcome screen (MB)" "$(mb "$(rss_kb "$pid" VmHWM)")" "< 100"
post '{"state":"idle"}' >/dev/null
sleep 2
row "6 CPU, bound idle display, 3 x 20 s (% of a core)" "$(cpu_slices 3 20 | spread)" "< 1"

: >"$work/push"; : >"$work/rss"
"$push" --pushes 1000 >/dev/null # the order screen is up and every cache warm
rss_kb "$pid" VmRSS >>"$work/rss"
for run in 1 2 3; do
  "$push" --pushes 10000 | tee -a "$work/push"
  rss_kb "$pid" VmRSS >>"$work/rss"
done
row "1 push p50, keep-alive, 30 lines (ms)" "$(field p50_ms <"$work/push" | spread)" "-"
row "1 push p99 (ms)" "$(field p99_ms <"$work/push" | spread)" "< 2"
row "1 push max (ms)" "$(field max_ms <"$work/push" | spread)" "-"
row "1 pushes per second" "$(field per_s <"$work/push" | spread)" "-"
row "5 RSS after 1,000 / 31,000 pushes (MB)" "$(mb "$(sed -n 1p "$work/rss")") / $(mb "$(sed -n 4p "$work/rss")")" "-"
row "5 RSS growth over 30,000 pushes (MB)" "$(mb $(( $(sed -n 4p "$work/rss") - $(sed -n 1p "$work/rss") )))" "< 5"

: >"$work/busy"
for run in 1 2 3; do "$push" --pushes 10000 --idle 120 --garbage | tee -a "$work/busy"; done
row "2 push p99, 120 idle connections + garbage (ms)" "$(field p99_ms <"$work/busy" | spread)" "< 5"
row "2 push p50 / max, same (ms)" "$(field p50_ms <"$work/busy" | spread) / $(field max_ms <"$work/busy" | spread)" "-"

echo "pushes again with OpenGL (llvmpipe), whose render thread leaves the event loop free"
stop_program
home=$work/glhome; backend=opengl start_program "$home"
milestone 'first frame' "$home" >/dev/null
sleep 2
# llvmpipe renders on the same two cores: 2,000 pushes take as long as 10,000 above.
"$push" --pushes 2000 | tee "$work/glpush"
row "1 push p99, OpenGL (llvmpipe), 2,000 pushes, 1 run (ms)" "$(field p99_ms <"$work/glpush")" "< 2"
row "1 pushes per second, OpenGL (llvmpipe)" "$(field per_s <"$work/glpush")" "-"
stop_program
home=$work/main; start_program "$home"
milestone 'first frame' "$home" >/dev/null
sleep 2

echo "ads and logos from a local web server"
mkdir -p "$work/www"
python3 "$here/images.py" "$work/www" 4
(cd "$work/www" && exec python3 -u -m http.server 0 --bind 127.0.0.1) >"$work/www.log" 2>&1 &
helpers+=($!)
for _ in $(seq 100); do grep -q 'port' "$work/www.log" && break; sleep 0.05; done
web=http://127.0.0.1:$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/www.log" | head -1)
playlist() { # COUNT TAG: COUNT links cycling over the pictures, distinct by TAG
  local out=
  for i in $(seq 0 $(( $1 - 1 ))); do out+="${out:+,}\"$web/$(( i % 4 )).png?$2$i\""; done
  echo "[$out]"
}
for i in 0 1; do
  echo "{\"state\":\"idle\",\"ads\":{\"urls\":$(playlist 3 "set$i-"),\"seconds\":8},\"logo\":\"$web/$(( i + 2 )).png?logo$i\"}" >"$work/change$i.json"
done
before=$(rss_kb "$pid" VmRSS)
"$push" --pushes 1000 --pause-ms 20 --body "$work/change0.json" --body "$work/change1.json" >/dev/null
sleep 2
after=$(rss_kb "$pid" VmRSS)
row "5 RSS growth over 1,000 playlist and logo changes (MB)" "$(mb $(( after - before ))) (now $(mb "$after"))" "< 5"
row "5 peak RSS over the whole run (MB)" "$(mb "$(rss_kb "$pid" VmHWM)")" "-"

echo "an unchanged 50-entry playlist, all cached, pushed 1,000 times"
ads=$home/data/Dunvale/Lumaro/ads
tea='"order":{"number":"1","items":[{"name":"Tea","qty":1,"unitPrice":2,"sum":2}],"subtotal":2,"total":2}'
echo "{\"state\":\"order\",$tea,\"ads\":{\"urls\":$(playlist 50 cached),\"seconds\":8}}" >"$work/cached.json"
post "$(cat "$work/cached.json")" >/dev/null
for _ in $(seq 300); do [ "$(find "$ads" -name '*cached*' -o -name '*.png' | wc -l)" -ge 50 ] && break; sleep 0.1; done
sleep 1
strace -f -qq -c -e trace=%file,getdents64 -o "$work/strace" -p "$pid" & # -f: every thread
tracer=$!
sleep 1
"$push" --pushes 1000 --body "$work/cached.json" >/dev/null
sleep 0.5
kill -INT "$tracer"; wait "$tracer" 2>/dev/null || true
calls=$(awk '$NF == "total" { print $4 }' "$work/strace")
names=$(awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { printf "%s%s %s", sep, $NF, $4; sep = ", " }' "$work/strace")
row "8 file-system calls, 1,000 unchanged pushes of 50 cached ads" "${calls:-0}${names:+ ($names)}" "0"

echo "ads slideshow of still pictures"
post "{\"state\":\"idle\",\"ads\":{\"urls\":$(playlist 3 show),\"seconds\":8}}" >/dev/null
sleep 5
row "6 CPU, slideshow of stills (8 s each), 3 x 20 s (% of a core)" "$(cpu_slices 3 20 | spread)" "< 5"
stop_program

echo "the same slideshow with OpenGL (llvmpipe)"
home=$work/glshow; backend=opengl start_program "$home"
milestone 'first frame' "$home" >/dev/null
post "{\"state\":\"idle\",\"ads\":{\"urls\":$(playlist 3 show),\"seconds\":8}}" >/dev/null
sleep 5
row "6 CPU, slideshow of stills, OpenGL (llvmpipe), 3 x 20 s (% of a core)" "$(cpu_slices 3 20 | spread)" "-"
stop_program
