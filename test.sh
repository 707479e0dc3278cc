#!/usr/bin/env bash
# Builds Webzell and runs every test. Usage: ./test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/configure.sh build
cmake --build build --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export TZ=UTC
export LC_ALL=C.UTF-8

ctest --test-dir build --output-on-failure --no-tests=error --parallel "$(nproc)" "$@"
