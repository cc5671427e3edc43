#!/usr/bin/env bash
# Builds the benchmarks, runs them and prints a table of figures (nothing here
# passes or fails). About eight minutes; port 7428 must be free.
set -euo pipefail
extra_packages=(xvfb strace python3 libgl1-mesa-dri)
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" >/dev/null
cmake --build --preset default --target lumaro bench_push bench_pushtopixels >/dev/null

if curl -s -o /dev/null --max-time 2 http://127.0.0.1:7428/v1/info; then
  echo "Port 7428 is in use: stop the running Lumaro (or run this in a network namespace of its own)."
  exit 1
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
source bench/figures.sh

machine="$(nproc) cores ($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)), \
$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), load $(cut -d' ' -f1 /proc/loadavg) at start"
echo "machine: $machine"

echo "push to pixels, software renderer, in one process (3 runs each)"
for size in "1920 1080 300" "3840 2160 100"; do
  : >"$results.p2p"
  for run in 1 2 3; do ./build/bench/bench_pushtopixels $size 2>/dev/null | tee -a "$results.p2p"; done
  set -- $size
  row "3 push to pixels p50, $1x$2 (ms)" "$(field p50_ms <"$results.p2p" | spread)" "-"
  row "3 push to pixels p99, $1x$2 (ms)" "$(field p99_ms <"$results.p2p" | spread)" \
    "$([ "$1" = 1920 ] && echo "< 16.7" || echo "-")"
done
rm -f "$results.p2p"

echo "a 2,000-line order at 1920x1080, software renderer (10 pushes)"
./build/bench/bench_pushtopixels 1920 1080 10 2000 2>/dev/null >"$results.big"
cat "$results.big"
row "7 decode a 2,000-line push, p50 (max) (ms)" "$(grep ' decode ' "$results.big" | field p50_ms) ($(grep ' decode ' "$results.big" | field max_ms))" "-"
row "7 push to first frame, 2,000 lines, p50 (max) (ms)" "$(grep push_to_first "$results.big" | field p50_ms) ($(grep push_to_first "$results.big" | field max_ms))" "< 50"
row "7 scroll to the end, 2,000 lines, p50 (max) (ms)" "$(grep scroll_to_end "$results.big" | field p50_ms) ($(grep scroll_to_end "$results.big" | field max_ms))" "-"
rm -f "$results.big"

bash bench/realprogram.sh ./build/host/lumaro ./build/bench/bench_push "$results"

echo
echo "machine: $machine"
echo "| Figure | Value: median (min-max) | Target |"
echo "|---|---|---|"
sort -t'|' -k1,1n -s "$results" | awk -F'|' '{ printf "| %s | %s | %s |\n", $1, $2, $3 }'
