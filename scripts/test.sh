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
# Tests that draw want a display; Xvfb gives them one.
(cd build && step xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" --timeout 600)
