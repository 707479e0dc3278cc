#!/usr/bin/env bash
# Builds Webzell and starts it. Usage: ./run.sh [program arguments...]
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/configure.sh build
cmake --build build --parallel "$(nproc)" --target Webzell

exec build/bin/Webzell "$@"
