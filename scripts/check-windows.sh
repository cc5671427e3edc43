#!/usr/bin/env bash
# Compile-checks the Windows-only sources and resources with mingw-w64, since nothing here builds
# them: the plain Win32 files under host/windows/ with the cross compiler, the Qt glue there with
# the host compiler and Qt's headers (it includes no Windows header), and lumaro.rc with windres.
# Exits non-zero on the first error.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

windows=host/windows
cxx=x86_64-w64-mingw32-g++
windres=x86_64-w64-mingw32-windres
for tool in "$cxx" "$windres"; do
  command -v "$tool" >/dev/null || { echo "check-windows: $tool is missing (Debian packages g++-mingw-w64-x86-64, binutils-mingw-w64-x86-64)"; exit 1; }
done

plain=()
glue=()
for source in "$windows"/*.cpp; do
  if grep -q '^#include <Q' "$source"; then glue+=("$source"); else plain+=("$source"); fi
done

fail() { echo "check-windows: $1 failed"; exit 1; }

for source in "${plain[@]}"; do
  # Qt builds for Windows with UNICODE defined; so does this check.
  "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE "$source" || fail "$source"
done

qt_flags=$(pkg-config --cflags Qt6Gui) || fail "pkg-config --cflags Qt6Gui"
for source in "${glue[@]}"; do
  # shellcheck disable=SC2086 # the flags are a list
  g++ -std=c++20 -fPIC -fsyntax-only -Wall -Wextra -Werror $qt_flags "$source" || fail "$source"
done

res=$(mktemp --suffix=.res)
trap 'rm -f "$res"' EXIT
"$windres" -I "$windows" "$windows/lumaro.rc" -O coff -o "$res" || fail "$windows/lumaro.rc"

echo "check-windows: ${#plain[@]} Win32 sources, ${#glue[@]} Qt glue sources and lumaro.rc compile"
