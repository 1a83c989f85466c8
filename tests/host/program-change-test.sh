#!/usr/bin/env bash
# A program the host automates in its audio stream (the VST3's "Program" parameter, which JUCE's
# wrapper delivers in process(); the LV2 has no program parameter) is heard from the sample that
# carries it to the end of the file, offline and in a fast render not declared offline: never
# silence, never the input passed through, and the sound is the new program's.
#
# Program 6 ("Program" = 0.5) is given values of its own; program 0 keeps the defaults. The input is
# a second of silence and then the phrase, so that at the change both renders and the reference
# (a render that plays the new program from its start) meet the phrase from a settled circuit.
#
# Not declared offline, the plug-in loads the program in the block that carries it only while its
# blocks outrun the clock (more than twice real time); at a slower pace the load is its worker's or
# timer's, in their time. So there the bound is judged only where the render ran at least 3x real
# time from the window before the change to 0.5 s after it (`render --block-times`, `pace`); where
# the program's values are set in the audio stream before the change, from the render's start (a
# change the worker has not taken yet gives way to a newer one, and values set meanwhile may then not
# reach the program they were set for). Where it did not, the output must still be finite, and a
# line says the bound was not judged (when the worker or timer loads the program, whether it is heard
# before the file's end depends on how long the machine keeps them waiting). PACE_LIMIT=X holds those
# renders to X times real time.
set -euo pipefail
host=$1 plugin=$2 work=$3 phrase_maker=$4
. "$(dirname "$0")/pace.sh"
pace_limit=${PACE_LIMIT:-0}
mkdir -p "$work"
cd "$work"
"$phrase_maker" phrase.wav
sox -q -n -r 48000 -c 1 -b 32 -e floating-point silence.wav trim 0 1
sox -q silence.wav phrase.wav input.wav

program6=(--set Program=0.5 --set gain=0.95 --set low=0.2 --set presence=0.6)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$host" render "$plugin" input.wav defaults.wav > /dev/null
"$host" render "$plugin" input.wav program6.wav "${program6[@]}" > /dev/null

# The two programs sound different: otherwise the comparisons below would prove nothing.
if "$host" compare program6.wav defaults.wav --from 1 --tolerance 1e-3 > /dev/null; then
    fail "programs 6 and 0 sound alike"
fi

# Through the phrase the circuit's state differs from the reference's only in its last bits.
expect_program() { # RENDER REFERENCE WHAT
    if ! "$host" compare "$1" "$2" --from 1 --tolerance 1e-6 > compare.txt; then
        fail "$3: from the change on, the output is not the new program's: $(tr '\n' ' ' < compare.txt)"
    fi
    local heard
    heard=$("$host" heard input.wav "$1" --from 1)
    if ! grep -q ", 0 samples after the window's start$" <<<"$heard"; then
        fail "$3: silent or passed through after the change: $heard"
    fi
}

for mode in offline not-offline; do
    flags=()
    [ "$mode" = offline ] || flags=(--not-offline --block-times times.txt --pace-limit "$pace_limit")

    for run in 1 2; do
        # From program 6 to program 0 at 1 s.
        "$host" render "$plugin" input.wav "to0-$mode-$run.wav" "${program6[@]}" --at 1 Program=0 "${flags[@]}" > /dev/null
        if [ "$mode" = offline ] || paced "$mode, run $run, program 6 to 0 at 1 s" 1 1.5; then
            expect_program "to0-$mode-$run.wav" defaults.wav "$mode, run $run, program 6 to 0"
        else
            finite input.wav "to0-$mode-$run.wav" "$mode, run $run, program 6 to 0"
        fi

        # From program 0 to program 6 at 1 s, program 6's values set in the audio stream first.
        "$host" render "$plugin" input.wav "to6-$mode-$run.wav" --at 0 Program=0.5 --at 0.1 gain=0.95 --at 0.1 low=0.2 \
            --at 0.1 presence=0.6 --at 0.2 Program=0 --at 1 Program=0.5 "${flags[@]}" > /dev/null
        if [ "$mode" = offline ] || paced "$mode, run $run, program 0 to 6 at 1 s" start 1.5; then
            expect_program "to6-$mode-$run.wav" program6.wav "$mode, run $run, program 0 to 6"
        else
            finite input.wav "to6-$mode-$run.wav" "$mode, run $run, program 0 to 6"
        fi
    done
done

# With the phrase playing through the change: processed on both sides of it.
for mode in offline not-offline; do
    flags=()
    [ "$mode" = offline ] || flags=(--not-offline --block-times times.txt --pace-limit "$pace_limit")
    "$host" render "$plugin" phrase.wav "through-$mode.wav" "${program6[@]}" --at 1.2 Program=0 "${flags[@]}" > /dev/null
    if [ "$mode" = offline ] || paced "$mode, phrase playing, program 6 to 0 at 1.2 s" 1.2 1.7; then
        heard=$("$host" heard phrase.wav "through-$mode.wav" --from 1.2)
        grep -q ", 0 samples after the window's start$" <<<"$heard" || fail "$mode, phrase playing: $heard"
    else
        finite phrase.wav "through-$mode.wav" "$mode, phrase playing"
    fi
done

# Offline, the same render twice gives the same file bit for bit.
for direction in to0 to6; do
    "$host" compare "$direction-offline-1.wav" "$direction-offline-2.wav" > compare.txt \
        || fail "two offline renders ($direction) differ: $(tr '\n' ' ' < compare.txt)"
done

if [ "$judged_events" -eq 0 ]; then
    echo "NO BOUND JUDGED in the renders not declared offline: none clearly outran the clock (3x real time)" \
        "around its program change; the machine was too busy to judge ($not_judged changes)"
else
    echo "not declared offline: $judged_events program change(s) judged, $not_judged not judged (below 3x real time around them)"
fi
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
