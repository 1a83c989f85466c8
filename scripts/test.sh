#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The unit and stress tests under AddressSanitizer+UBSan and under ThreadSanitizer first; then the
# whole suite on the release build, whose summary closes the run.
./scripts/test-sanitizers.sh
# The state and preset readers under libFuzzer for a bounded time.
FUZZ_JOBS="$(nproc)" ./scripts/fuzz.sh 20
./scripts/build.sh
cd build
# Tests that draw want a display; Xvfb gives them one.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" --timeout 600
