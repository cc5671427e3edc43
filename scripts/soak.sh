#!/usr/bin/env bash
# A long run of the real program under a till's busy day (default 30 minutes):
# prints, each minute, its open files, memory and answer times, then whether
# anything kept growing. Exits non-zero when something did. Needs port 7428 free.
set -euo pipefail
minutes=${1:-30}
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" >/dev/null
cmake --build --preset default --target lumaro bench_soak >/dev/null
echo "soak: ${minutes} minutes against ./build/host/lumaro"
./build/bench/bench_soak ./build/host/lumaro "$minutes"
