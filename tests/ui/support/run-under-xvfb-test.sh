#!/usr/bin/env bash
# The GUI tests' X server runner: many runs started together each get a server, a temporary folder and
# a home folder of their own while all of them are running, the command's exit status comes back, and
# nothing of a run is left afterwards, not even a process it left running.
#   run-under-xvfb-test.sh RUN-UNDER-XVFB
set -uo pipefail
runner=$1
runs=16
deadline=60
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lowgrinder-xvfb-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/started" "$scratch/seen"

# Each run reaches its server, says where it is, then waits until every run has got that far, so
# that all the servers are up at once.
one_run() {
    "$runner" bash -c '
        xdpyinfo > /dev/null 2>&1 || { echo "no server at $DISPLAY"; exit 3; }
        [ -n "${TMPDIR:-}" ] || { echo "no TMPDIR of its own"; exit 5; }
        echo "$DISPLAY $TMPDIR $HOME $XAUTHORITY" > "$1/seen/$2"
        touch "$1/started/$2"
        for ((i = 0; i < $4 * 100; ++i)); do
            [ "$(ls "$1/started" | wc -l)" -ge "$3" ] && exit 0
            sleep 0.01
        done
        echo "the other runs never started"
        exit 4' run "$scratch" "$1" "$runs" "$deadline"
}

pids=()
for ((n = 0; n < runs; ++n)); do
    one_run "$n" > "$scratch/out.$n" 2>&1 &
    pids+=($!)
done
for ((n = 0; n < runs; ++n)); do
    wait "${pids[$n]}" || fail "run $n exited $?: $(cat "$scratch/out.$n")"
done

seen=$(cat "$scratch"/seen/* 2> /dev/null)
[ "$(wc -l <<< "$seen")" -eq "$runs" ] || fail "only $(wc -l <<< "$seen") of $runs runs reached a server"
for column in 1 2 3 4; do
    duplicates=$(awk -v c=$column '{ print $c }' <<< "$seen" | sort | uniq -d)
    [ -z "$duplicates" ] || fail "runs shared $(sed -n ${column}p <<< $'a display\na TMPDIR\na HOME\nan XAUTHORITY'): $duplicates"
done
while read -r display tmp home auth; do
    folder=$(dirname "$tmp")
    [ ! -e "$folder" ] || fail "the folder of the run on $display is still there: $folder"
    [ "$(dirname "$home")" = "$folder" ] && [ "$(dirname "$auth")" = "$folder" ] \
        || fail "HOME or XAUTHORITY of the run on $display is outside its folder $folder"
done <<< "$seen"

# What the command leaves running in its process group is ended with it (else this one would bring
# the removed home folder back every 50 ms).
"$runner" bash -c '(while :; do mkdir -p "$HOME/.cache"; sleep 0.05; done) & echo $! > "$1"' run "$scratch/straggler"
straggler=$(cat "$scratch/straggler")
for ((i = 0; i < deadline * 100; ++i)); do
    kill -0 "$straggler" 2> /dev/null || break
    sleep 0.01
done
if kill -0 "$straggler" 2> /dev/null; then
    fail "a process the command left running outlived the run by $deadline s"
    kill "$straggler"
fi

# The command's exit status comes back; without a command the runner says how to use it.
"$runner" bash -c 'exit 7'
status=$?
[ $status -eq 7 ] || fail "exit status 7 came back as $status"
"$runner" > /dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "no command: exit status $status, expected 2 (usage)"

[ $failures -eq 0 ] && echo "$runs runs side by side, each on a server and in folders of its own"
[ $failures -eq 0 ]
