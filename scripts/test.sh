#!/usr/bin/env bash
# Builds Lumaro and every test, then runs them all; exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
bash scripts/check-windows.sh
ctest --preset default

# The same tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
[ -f build-asan/build.ninja ] || cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

# The fuzz targets, built apart with clang, replay their saved corpus.
[ -f build-fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz
