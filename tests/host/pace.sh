# Sourced by the host tests that judge audio-clock bounds on renders not declared offline; expects
# `host` (lowgrinder-host) to be set, a `fail WHAT` that counts a failure, and the last render's block
# times in times.txt (`render --block-times times.txt`).
judged_events=0 not_judged=0

# paced WHAT FROM-SECONDS TO-SECONDS: whether the last render clearly outran the clock from the window
# before FROM (from the render's start, its pre-roll included, when FROM is "start") to TO, where a
# bound is judged; if not, says so. Counts both. A pace that cannot be read is a failure.
paced() {
    local line from=(--from "$2")
    [ "$2" = start ] && from=()
    if ! line=$("$host" pace times.txt "${from[@]}" --to "$3" 2>&1); then
        fail "$1: no pace read: $line"
        return 1
    fi
    if grep -q "; judged" <<<"$line"; then
        judged_events=$((judged_events + 1))
        return 0
    fi
    not_judged=$((not_judged + 1))
    echo "not judged: $1, ${line#pace: }"
    return 1
}

# finite IN OUT WHAT: a render's output holds no NaN or infinity, at any pace.
finite() {
    "$host" compare "$1" "$2" --tolerance 1e30 > compare.txt || true
    grep -q "non-finite samples: 0 in A, 0 in B" compare.txt || fail "$3: output not finite: $(tr '\n' ' ' < compare.txt)"
}
