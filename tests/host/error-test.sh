#!/usr/bin/env bash
# Every misuse ends with a non-zero exit and a message that says what is wrong.
set -uo pipefail
host=$1 plugin=$2 work=$3
mkdir -p "$work"
sox -q -n -r 44100 -c 1 "$work/in.wav" synth 0.1 sine 440
echo "not audio" > "$work/bad.wav"
failures=0

expect_failure() {
    local pattern=$1; shift
    local output
    if output=$("$host" "$@" 2>&1); then
        echo "FAIL (exit 0): $*"; failures=$((failures + 1)); return
    fi
    if ! grep -q -- "$pattern" <<<"$output"; then
        echo "FAIL (message '$output' lacks '$pattern'): $*"; failures=$((failures + 1)); return
    fi
    echo "ok: $* -> $output"
}

expect_failure "no plug-in at" info "$work/missing.vst3"
expect_failure "not a .vst3 or .lv2" info "$work/in.wav"
mkdir -p "$work/empty.vst3" "$work/empty.lv2"
expect_failure "could not load" info "$work/empty.vst3"
expect_failure "no LV2 plug-in is declared" info "$work/empty.lv2"
expect_failure "cannot read audio" render "$plugin" "$work/bad.wav" "$work/out.wav"
expect_failure "cannot read audio" render "$plugin" "$work/nothing.wav" "$work/out.wav"
expect_failure "expected NAME=VALUE" render "$plugin" "$work/in.wav" "$work/out.wav" --set gain
expect_failure "has no parameter" render "$plugin" "$work/in.wav" "$work/out.wav" --set nosuch=0.5
expect_failure "normalised number" render "$plugin" "$work/in.wav" "$work/out.wav" --set Bypass=2
expect_failure "normalised number" render "$plugin" "$work/in.wav" "$work/out.wav" --set Bypass=nan
expect_failure "usage" frobnicate
expect_failure "unexpected argument" render "$plugin" "$work/in.wav" "$work/out.wav" --bogus

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
