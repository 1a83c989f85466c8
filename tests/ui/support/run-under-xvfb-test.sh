#!/usr/bin/env bash
# The GUI tests' X server runner: many runs started together each get a server, a temporary folder and
# a home folder of their own while all of them are running, the command's exit status comes back, and
# nothing of a run is left afterwards, not even a process it left running. A server that stops before
# it reports its display is replaced by another, and the runner says so; when none starts, the runner
# gives up with status 125 and leaves no server behind.
#   run-under-xvfb-test.sh RUN-UNDER-XVFB
set -uo pipefail
runner=$1
runs=16
# As long as the runner waits for its servers (four of 150 s each): on a starved machine the last of
# the runs may reach its server only minutes after the first.
deadline=600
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

# A server that stops before it reports a display (as one does that meets another's socket) is
# replaced: a stand-in stops the first time and starts the real server after that.
cat > "$scratch/flaky-server" << EOF
#!/usr/bin/env bash
if mkdir "$scratch/flaky-stopped" 2> /dev/null; then
    echo "_XSERVTransMakeAllCOTSServerListeners: server already running" >&2
    exit 1
fi
exec Xvfb "\$@"
EOF
chmod +x "$scratch/flaky-server"
LOWGRINDER_XVFB="$scratch/flaky-server" "$runner" bash -c 'xdpyinfo > /dev/null 2>&1 && echo "reached $DISPLAY"' \
    > "$scratch/flaky.out" 2> "$scratch/flaky.err"
status=$?
[ $status -eq 0 ] && grep -q '^reached :' "$scratch/flaky.out" \
    || fail "a server that stopped was not replaced (status $status): $(cat "$scratch/flaky.out" "$scratch/flaky.err")"
grep -q 'stopped before it reported a display' "$scratch/flaky.err" && grep -q 'server already running' "$scratch/flaky.err" \
    && grep -q 'starting another' "$scratch/flaky.err" \
    || fail "the runner did not say that it replaced a server, with the server's log: $(cat "$scratch/flaky.err")"

# When no server comes up, the runner tries as many as it is told, says why each one failed, gives up
# with 125 without running the command, and leaves none of them running. Stand-ins that never report
# a display are replaced after LOWGRINDER_XVFB_PATIENCE seconds, whatever the machine's speed.
cat > "$scratch/silent-server" << EOF
#!/usr/bin/env bash
echo "silent server \$\$ started" >&2
echo \$\$ >> "$scratch/silent-pids"
exec sleep 100000
EOF
chmod +x "$scratch/silent-server"
: > "$scratch/silent-pids"
LOWGRINDER_XVFB="$scratch/silent-server" LOWGRINDER_XVFB_PATIENCE=1 LOWGRINDER_XVFB_TRIES=3 \
    "$runner" touch "$scratch/ran" > /dev/null 2> "$scratch/silent.err"
status=$?
[ $status -eq 125 ] || fail "no server came up: exit status $status, expected 125"
[ ! -e "$scratch/ran" ] || fail "the command ran without a server"
# (Whether a stand-in got to print its line within that second is the machine's business; the
# server's log shown is checked with the flaky server above.)
[ "$(grep -c 'did not report a display within 1 s' "$scratch/silent.err")" -eq 3 ] \
    && grep -q 'no X server started after 3 tries' "$scratch/silent.err" \
    || fail "three silent servers, not told as such: $(cat "$scratch/silent.err")"
while read -r pid; do
    ! kill -0 "$pid" 2> /dev/null || { fail "silent server $pid was left running"; kill "$pid"; }
done < "$scratch/silent-pids"

[ $failures -eq 0 ] && echo "$runs runs side by side, each on a server and in folders of its own; a stopped server replaced, silent ones given up"
[ $failures -eq 0 ]
