#!/usr/bin/env bash
# The GUI test programs' launcher: listing a program's cases needs no display, no X server and no home
# folder (the build lists them; a build machine may have none of these), while running a case goes
# through the X server runner.
#   run-gui-test-test.sh RUN-GUI-TEST PROGRAM...
set -uo pipefail
launcher=$1
shift
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lowgrinder-launcher-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

# Stand-ins for the X servers and xauth, first on the PATH: each notes that it was started; the
# servers fail, as on a machine without them. The display named in the environment does not exist.
mkdir "$scratch/bin" "$scratch/home"
for tool in Xvfb Xorg xauth; do
    status=127
    [ $tool = xauth ] && status=0
    printf '#!/bin/sh\necho %s >> "%s/started"\nexit %d\n' "$tool" "$scratch" $status > "$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done
export PATH="$scratch/bin:$PATH" DISPLAY=:65000 XAUTHORITY="$scratch/no-such-file" HOME="$scratch/home"

for program in "$@"; do
    name=$(basename "$program")
    "$launcher" "$program" --gtest_list_tests > "$scratch/list" 2> "$scratch/err"
    status=$?
    cases=$(grep -c '^  ' "$scratch/list")
    if [ $status -eq 0 ] && [ "$cases" -gt 0 ]; then
        echo "$name: $cases cases listed"
    else
        fail "$name listed $cases cases, exit status $status: $(cat "$scratch/err")"
    fi
    [ ! -e "$scratch/started" ] || fail "listing $name started $(sort -u "$scratch/started" | tr '\n' ' ')"
    rm -f "$scratch/started"
    [ -z "$(ls -A "$scratch/home")" ] || fail "listing $name wrote into the home folder: $(ls -A "$scratch/home")"
done

# A case runs under the X server runner: here its stand-in server fails, the case never runs.
program=$1
first=$("$launcher" "$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1; exit }')
"$launcher" "$program" --gtest_filter="$first" > "$scratch/run" 2>&1
status=$?
[ $status -eq 125 ] && grep -q '^Xvfb' "$scratch/started" \
    || fail "running $first did not go through the X server runner (status $status): $(cat "$scratch/run")"

[ $failures -eq 0 ] && echo "$# programs listed without a display, a server or a home folder; their cases run under the runner"
[ $failures -eq 0 ]
