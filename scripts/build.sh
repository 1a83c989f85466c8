#!/usr/bin/env bash
# Configures and builds the project (plug-in formats, host, tests, benchmarks) into build/.
# Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${LOWGRINDER_BUILD_DIR:-build}
. scripts/configure.sh
configure_build "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j "$(nproc)"
