#!/usr/bin/env bash
# Installs what is needed, builds and runs every test. Each step says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

step() {
    local started=$SECONDS
    "$@"
    echo "== $1 took $((SECONDS - started)) s"
}

step ./scripts/install-deps.sh
# The unit and stress tests under AddressSanitizer+UBSan and under ThreadSanitizer first; then the
# whole suite on the release build, whose summary closes the run.
step ./scripts/test-sanitizers.sh
# The state and preset readers under libFuzzer.
FUZZ_JOBS="$(nproc)" step ./scripts/fuzz.sh 20
step ./scripts/build.sh
# Tests that draw want a display: each GUI test program, and the host's battery, starts an Xvfb
# server of its own; one more, for anything else, holds the whole run.
(cd build && step ../tests/ui/support/run-under-xvfb.sh ctest --output-on-failure -j "$(nproc)" --timeout 600)
