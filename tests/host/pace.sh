# Sourced by the host tests that judge audio-clock bounds on renders not declared offline; expects
# `host` (lowgrinder-host) to be set, and the last render's block times in times.txt
# (`render --block-times times.txt`).
judged_events=0 not_judged=0

# paced WHAT FROM-SECONDS TO-SECONDS: whether the last render clearly outran the clock from the window
# before FROM to TO, where a bound is judged; if not, says so. Counts both.
paced() {
    local line
    line=$("$host" pace times.txt --from "$2" --to "$3")
    if grep -q "; judged" <<<"$line"; then
        judged_events=$((judged_events + 1))
        return 0
    fi
    not_judged=$((not_judged + 1))
    echo "not judged: $1, ${line#pace: }"
    return 1
}
