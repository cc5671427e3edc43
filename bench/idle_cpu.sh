#!/usr/bin/env bash
# CPU used by a bound, idle display with no ads over a minute (only its timers run).
set -euo pipefail
program=${1:?path to lumaro}
seconds=${2:-60}
home=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$home"' EXIT
chmod 700 "$home"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home \
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_QUICK_BACKEND=software "$program" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 50); do curl -s -o /dev/null http://127.0.0.1:7428/v1/info && break; sleep 0.2; done
curl -s -o /dev/null -X POST 'http://127.0.0.1:7428/v1/state?account=bench&tablet=1' -d '{"state":"idle"}'
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle_cpu seconds=%d cpu_percent=%.2f\n", s, 100 * t / hz / s }'
