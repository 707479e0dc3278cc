#!/usr/bin/env bash
# Configures the build tree given as $1 (release with debug information) unless it is
# configured already; later builds re-run CMake by themselves when a CMakeLists.txt changes.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
