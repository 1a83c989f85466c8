#!/usr/bin/env bash
# Nothing audible waits on the wall clock: renders as fast as the machine allows that are NOT
# declared offline (a host that renders faster than real time without saying so), five runs each.
# - Every switch-on is heard within 0.6 s of audio (28800 samples): after a factor change made while
#   off, after a switch-off during a factor change's fade-out or while it is silent, after toggles
#   during the fades, and from every factor to every other with the switch off around the change.
#   "Heard" is where the output stops holding stretches of the input passed through or of silence.
# - Every pot and level change, applied at a block boundary (the renderer ends a block where a change
#   is due), changes the output within that block or the next (2048 samples), against the same render
#   without the change.
# The plug-in keeps these bounds only while its blocks outrun the clock (more than twice real time);
# at a slower pace the work is its timer's, in the timer's time. So each bound is judged only where
# the render ran at least 3x real time up to the bound's end, from the window before a pot change and
# from the render's start, its pre-roll included, for a switch-on (`render --block-times`, `pace`);
# elsewhere the output must still be finite and a pot change not heard before its sample, and a line
# says what was not judged and at what pace. (Where the work is the timer's or the worker's, whether
# it is heard before a file's end depends on how long the machine keeps them waiting and how fast
# the rest of the file renders meanwhile: nothing to assert of a render of fixed length.) A run in
# which no event could be judged says so and does not fail: the machine was too busy to judge.
# To try the checks: PACE_LIMIT=X holds the renders to X times real time; SWITCH_ON_BOUND and
# POT_BOUND (samples) tighten the bounds.
set -euo pipefail
host=$1 plugin=$2 work=$3
. "$(dirname "$0")/pace.sh"
runs=5
rate=48000
bound=${SWITCH_ON_BOUND:-28800}    # 0.6 s
pot_bound=${POT_BOUND:-2048}       # to the end of the block after the change
pace_limit=${PACE_LIMIT:-0}
mkdir -p "$work"
cd "$work"
# A steady tone, different on the two channels, so that passed-through input and silence are both
# told apart from the effect: a short one, and a long one for the chain of every factor pair.
sox -q -n -r "$rate" -c 2 -b 32 -e floating-point short.wav synth 2.5 sine 110 sine 165 gain -6
sox -q -n -r "$rate" -c 2 -b 32 -e floating-point long.wav synth 17.2 sine 110 sine 165 gain -6

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# render IN OUT [OPTION]...: the clock at each block's start in times.txt.
render() { "$host" render "$plugin" "$@" --not-offline --block-times times.txt --pace-limit "$pace_limit" > /dev/null; }

# check_on NAME IN OUT SWITCH-ON-SECONDS WINDOW-END-SECONDS: sets `samples`, the samples from the
# switch-on to where the effect is heard (0 when the bound was not judged).
check_on() {
    local line
    samples=0
    # From the render's start, the pre-roll's first block: work the timer took on while the render
    # was slower may still hold the circuit when the blocks outrun the clock again, for as long as
    # the machine keeps the timer off the processor.
    paced "$1, the switch-on at $4 s" start "$(awk -v s="$4" -v b="$bound" -v r="$rate" 'BEGIN { printf "%.6f", s + b / r }')" || return 0
    line=$("$host" heard "$2" "$3" --from "$4" --to "$5")
    samples=$(sed -nE 's/.*\), ([0-9]+) samples after.*/\1/p' <<<"$line")
    if [ -z "$samples" ] || [ "$samples" -gt "$bound" ]; then
        fail "$1: the switch-on at $4 s was not heard within $bound samples ($line)"
        samples=${samples:-999999}
    fi
}

# NAME | input | timed changes | judged switch-ons as "SECONDS:WINDOW-END"
sequences=(
    'off, "2 x" -> "8 x" while off, on|short.wav|--set oversampling=2x --at 0.5 onBypass=off --at 0.6 oversampling=8x --at 0.8 onBypass=on|0.8:1.8'
    '"1 x" -> "8 x", off 0.1 s later, on 0.3 s later|short.wav|--at 0.5 oversampling=8x --at 0.6 onBypass=off --at 0.9 onBypass=on|0.9:1.9'
    'off while silent for the restart, on|short.wav|--at 0.5 oversampling=4x --at 0.85 onBypass=off --at 1.0 onBypass=on|1.0:2.0'
    'on, off, on during a fade-out|short.wav|--at 0.5 oversampling=2x --at 0.55 onBypass=off --at 0.56 onBypass=on --at 0.57 onBypass=off --at 0.65 onBypass=on|0.65:1.65'
    'off and on during the fade-in after a restart|short.wav|--at 0.5 oversampling=4x --at 1.35 onBypass=off --at 1.4 onBypass=on|1.4:2.4'
)

# Every factor to every other (an Euler circuit through the 12 ordered pairs), the switch off 0.1 s
# before each change and on again 0.3, 0.02 or 0.45 s after it.
factors=(1x 2x 4x 8x 1x 4x 2x 8x 4x 1x 8x 2x 1x)
delays=(0.3 0.02 0.45)
pairs="" judged=""
for ((i = 1; i < ${#factors[@]}; i++)); do
    t=$(awk -v i="$i" 'BEGIN { printf "%.2f", 0.2 + 1.4 * (i - 1) }')
    on=$(awk -v t="$t" -v d="${delays[$((i % 3))]}" 'BEGIN { printf "%.2f", t + 0.1 + d }')
    next=$(awk -v t="$t" 'BEGIN { printf "%.2f", t + 1.4 }')
    pairs+=" --at $t onBypass=off --at $(awk -v t="$t" 'BEGIN { printf "%.2f", t + 0.1 }') oversampling=${factors[$i]} --at $on onBypass=on"
    judged+=" $on:$next"
done
sequences+=("every factor to every other with the switch off around it|long.wav|$pairs|${judged# }")

pots=("gain=0.1" "low=0.9" "high=0.2" "presence=0.8" "level=0.2")
change=0.5
first=$((rate / 2))

for ((run = 1; run <= runs; run++)); do
    for row in "${sequences[@]}"; do
        IFS='|' read -r name input changes ons <<<"$row"
        # shellcheck disable=SC2086
        render "$input" out.wav $changes
        finite "$input" out.wav "run $run, $name"
        worst=0 before=$judged_events
        for on in $ons; do
            check_on "$name" "$input" out.wav "${on%%:*}" "${on##*:}"
            [ "$samples" -gt "$worst" ] && worst=$samples
        done
        if [ "$judged_events" -gt "$before" ]; then
            echo "run $run, $name: heard at most $worst samples after a judged switch-on (bound $bound)"
        else
            echo "run $run, $name: no switch-on judged"
        fi
    done

    render short.wav reference.wav
    for pot in "${pots[@]}"; do
        render short.wav pot.wav --at "$change" "$pot"
        finite short.wav pot.wav "run $run, $pot"
        line=$("$host" compare reference.wav pot.wav | sed -nE 's/^first difference: sample ([0-9]+).*/\1/p' || true)
        if [ -n "$line" ] && [ "$line" -lt "$first" ]; then
            fail "run $run, $pot at $change s (sample $first): heard at sample $line, before the change"
        elif ! paced "run $run, $pot at $change s" "$change" "$(awk -v s="$change" -v b="$pot_bound" -v r="$rate" 'BEGIN { printf "%.6f", s + b / r }')"; then
            heard="not heard by the end of the file"
            [ -z "$line" ] || heard="heard from sample $line ($((line - first)) after the change)"
            echo "run $run, $pot at $change s: $heard; bound not judged"
        elif [ -z "$line" ]; then
            fail "run $run, $pot at $change s: never heard"
        elif [ "$line" -ge $((first + pot_bound)) ]; then
            fail "run $run, $pot at $change s (sample $first): first heard at sample $line, beyond $pot_bound samples"
        else
            echo "run $run, $pot at $change s: heard from sample $line ($((line - first)) after the change)"
        fi
    done
done
if [ "$judged_events" -eq 0 ]; then
    echo "NO BOUND JUDGED: no render clearly outran the clock (3x real time) around an event;" \
        "the machine was too busy to judge the audio-clock bounds ($not_judged events)"
else
    echo "$judged_events event(s) judged, $not_judged not judged (the render below 3x real time around them)"
fi
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
