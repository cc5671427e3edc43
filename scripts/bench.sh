#!/usr/bin/env bash
# Builds the benchmarks and prints their figures (nothing here passes or fails).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" >/dev/null
cmake --build --preset default --target bench_pushtopixels >/dev/null
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(uname -m)"
./build/bench/bench_pushtopixels 1920 1080 300 2>/dev/null
./build/bench/bench_pushtopixels 3840 2160 100 2>/dev/null
bash bench/idle_cpu.sh ./build/host/lumaro 60
