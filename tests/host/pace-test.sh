#!/usr/bin/env bash
# The judge of a render's pace (`render --block-times`, `pace`, tests/host/pace.sh), on block times
# written here, so that every verdict is known:
# - the windows fall where the plug-in's fall, from the pre-roll's first block on: a stall in the
#   plug-in's window before an event, part of it before the file's own quarter second, is not judged;
# - from the render's start (no --from), a stall in the pre-roll is seen; from an event after it,
#   it is not in the way;
# - a render writes the pre-roll's blocks below frame 0 and the file's from 0 to its end;
# - the helpers fail when the pace cannot be read and on non-finite output, and pass on finite output.
set -euo pipefail
host=$1 plugin=$2 work=$3
. "$(dirname "$0")/pace.sh"
rate=48000
mkdir -p "$work"
cd "$work"

failures=0 messages=""
fail() { messages+="$*"$'\n'; failures=$((failures + 1)); }
check() { # WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected \"$2\", got \"$3\""
        errors=$((errors + 1))
    fi
}
errors=0

# times STALL-FRAME STALL-MS > FILE: 1024-sample blocks at 10x real time from a 2 s pre-roll (its last
# block short, as render's is) to 1 s of file; the block starting at STALL-FRAME starts STALL-MS late.
times() {
    awk -v r="$rate" -v f="$1" -v d="$2" 'BEGIN {
        printf "# %d Hz: block times\n", r
        n = 0; t = 1000
        for (x = -2 * r; x < 0; x += 1024) frames[n++] = x
        for (x = 0; x < r; x += 1024) frames[n++] = x
        frames[n++] = r
        for (i = 0; i < n; i++) {
            if (i > 0) t += (frames[i] - frames[i - 1]) * 1000 / r / 10
            if (frames[i] == f) t += d
            printf "%d %.3f\n", frames[i], t
        }
    }'
}

# STALL-FRAME STALL-MS | pace options | verdict
cases=(
    "0 0|--from 0.55 --to 0.6|judged"
    "0 0|--to 0.6|judged"
    # The plug-in's windows run [2048, 14336) then [14336, 26624): at 0.55 s (26400) it goes by the
    # first, slow with the block at 4096 late; the file's own grid would put 4096 outside the judged
    # stretch.
    "4096 200|--from 0.55 --to 0.6|not judged"
    "4096 200|--from 0.9 --to 0.95|judged"
    "-49920 200|--to 0.6|not judged"
    "-49920 200|--from 0.55 --to 0.6|judged"
)
for row in "${cases[@]}"; do
    IFS='|' read -r stall options expected <<<"$row"
    # shellcheck disable=SC2086
    times $stall > times.txt
    # shellcheck disable=SC2086
    line=$("$host" pace times.txt $options)
    verdict=$(sed -nE 's/.*; (judged|not judged) .*/\1/p' <<<"$line")
    check "block $stall late by ${stall#* } ms, pace $options ($line)" "$expected" "$verdict"
done

# A render not declared offline writes its pre-roll's 2 s and then the file, in order, the file's
# first block once.
sox -q -n -r "$rate" -c 2 -b 32 -e floating-point in.wav synth 0.5 sine 110 sine 165 gain -6
"$host" render "$plugin" in.wav out.wav --not-offline --block-times times.txt --at 0.25 gain=0.2 > /dev/null
check "first frame of the block times" "-$((2 * rate))" "$(sed -n 2p times.txt | cut -d' ' -f1)"
check "last frame of the block times" "$((rate / 2))" "$(tail -1 times.txt | cut -d' ' -f1)"
check "frames ascending" "yes" "$(awk 'NR > 1 { if (NR > 2 && $1 <= last) bad = 1; last = $1 } END { print bad ? "no" : "yes" }' times.txt)"
check "the file's first block" "1" "$(grep -c '^0 ' times.txt)"

# The helpers: each case's failures by their first words.
helper() { # WHAT EXPECTED-MESSAGE COMMAND...
    local what=$1 expected=$2
    shift 2
    failures=0 messages=""
    "$@" > /dev/null || true
    local first=${messages%%$'\n'*}
    [ -z "$expected" ] || first=${first:0:${#expected}}
    check "$what" "$expected" "$first"
}
helper "pace of the render" "" paced "render" 0.2 0.3
rm times.txt
helper "pace without block times" "no pace: no pace read" paced "no pace" 0.2 0.3
helper "finite" "" finite in.wav out.wav "finite"
"$host" render "$plugin" in.wav nan.wav > /dev/null
# A NaN 4000 frames into the data chunk.
at=$(($(grep -obaF data nan.wav | head -1 | cut -d: -f1) + 8 + 4000 * 8))
printf '\x00\x00\xc0\x7f' | dd of=nan.wav bs=1 seek="$at" conv=notrunc status=none
helper "not finite" "not finite: output not finite" finite in.wav nan.wav "not finite"

echo "$errors failure(s)"
[ "$errors" -eq 0 ]
