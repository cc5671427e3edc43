#!/usr/bin/env bash
# Fuzzes one target for a while: bash scripts/fuzz.sh TARGET SECONDS [libFuzzer flags...]
# Targets: fuzz_http_request fuzz_request_body fuzz_logo_body fuzz_form_query fuzz_media_names
# New inputs grow a working corpus outside the repository (FUZZ_WORK, by default
# ~/.cache/lumaro-fuzz/TARGET); crash files land there too. The saved corpus in
# fuzz/corpus/TARGET only seeds the run; add a minimized crash input there by hand.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

target=${1:?usage: bash scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: bash scripts/fuzz.sh TARGET SECONDS}
shift 2
[ -d "fuzz/corpus/$target" ] || { echo "unknown target $target"; exit 1; }

[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$target"

work=${FUZZ_WORK:-$HOME/.cache/lumaro-fuzz}/$target
mkdir -p "$work/corpus"
dict=()
case $target in
  # Qt frees a connection's memory a turn of the event loop later, so the
  # check after each input would scan for leaks on almost every one and cut
  # the speed fivefold; the leak check when the run ends still applies.
  fuzz_http_request) dict=(-dict=fuzz/http.dict -detect_leaks=0) ;;
  fuzz_request_body|fuzz_logo_body) dict=(-dict=fuzz/json.dict) ;;
esac

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec "build-fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$work/" "${dict[@]}" "$@" "$work/corpus" "fuzz/corpus/$target"
