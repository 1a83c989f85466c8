#!/usr/bin/env bash
# Runs a command under an Xvfb server of its own, with a temporary folder and a home folder of its
# own, and removes them afterwards. CTest runs every case of a GUI test program (through
# run-gui-test.sh) and the host's check battery through it, many side by side.
#   run-under-xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENTS...]
#
# Xvfb picks a free display number itself (-displayfd): it takes a number only once it holds every
# socket of it, so two servers started at the same moment never share one, as the first-free-lock
# search of `xvfb-run -a` can let them. The client reaches the server with a cookie of its own
# (XAUTHORITY in the private folder), and TMPDIR and HOME point into that folder too: an editor opened
# by a test writes its settings there, not into the user's documents or another test's. The
# command's exit status is returned; 125 when no server starts.
#
# On a machine starved by other work a server can take minutes to come up, or stop before it does
# (it met a socket of another one being set up): the runner gives each server LOWGRINDER_XVFB_PATIENCE
# seconds (default 150) to report its display and starts another, saying so on stderr, when one stops
# or stays silent that long, LOWGRINDER_XVFB_TRIES servers in all (default 4). LOWGRINDER_XVFB names
# the server program (default Xvfb; its test points it at stand-ins that fail).
set -uo pipefail

screen=1280x1024x24
if [ "${1:-}" = --screen ]; then
    screen=${2:?--screen needs WIDTHxHEIGHTxDEPTH}
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

server=${LOWGRINDER_XVFB:-Xvfb}
patience=${LOWGRINDER_XVFB_PATIENCE:-150}
tries=${LOWGRINDER_XVFB_TRIES:-4}
if ! [[ "$patience" =~ ^[1-9][0-9]*$ && "$tries" =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: LOWGRINDER_XVFB_PATIENCE and LOWGRINDER_XVFB_TRIES must be whole numbers of at least 1" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lowgrinder-xvfb.XXXXXX") || exit 125
xvfb_pid=
command_pid=
display=
lock=

cleanup() {
    # What the command left running in its process group goes with it (JUCE asks gsettings for the
    # desktop's theme, gives up on it after 200 ms and leaves it running: on a loaded machine it
    # then wrote into the home folder after the folder had been removed).
    if [ -n "$command_pid" ]; then
        kill -KILL -- "-$command_pid" 2> /dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null
        wait "$xvfb_pid" 2> /dev/null
    fi
    # The lock file written below, when it is still the one that names this server.
    if [ -n "$lock" ] && [ "$(cat "$lock" 2> /dev/null)" = "$(printf '%10d' "$xvfb_pid")" ]; then
        rm -f "$lock"
    fi
    rm -rf "$work" 2> /dev/null || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

cookie=$(mcookie 2> /dev/null || od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$work/server.auth" "$work/Xauthority"
# The server accepts every cookie in its file, whatever display the entry names.
xauth -q -f "$work/server.auth" add :0 . "$cookie" || exit 125

mkdir "$work/tmp" "$work/home"

# Starts a server; it writes its display number into the pipe once it accepts connections, and end
# of file means it stopped. Sets display, or returns 1 with the reason in why.
start_server() {
    rm -f "$work/display"
    mkfifo "$work/display" || return 1
    "$server" -displayfd 3 -auth "$work/server.auth" -nolisten tcp -screen 0 "$screen" \
        3> "$work/display" > "$work/xvfb.log" 2>&1 < /dev/null &
    xvfb_pid=$!
    display=
    read -r -t "$patience" display < "$work/display"
    local status=$?
    if [ $status -eq 0 ] && [ -n "$display" ]; then
        return 0
    fi
    if [ $status -gt 128 ]; then
        why="did not report a display within $patience s"
    else
        why="stopped before it reported a display"
    fi
    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
    xvfb_pid=
    return 1
}

why=
for ((try = 1; ; ++try)); do
    start_server && break
    echo "$0: $server (server $try of $tries) $why; its log:" >&2
    sed 's/^/    /' "$work/xvfb.log" >&2
    if [ $try -ge $tries ]; then
        echo "$0: no X server started after $tries tries" >&2
        exit 125
    fi
    echo "$0: starting another $server" >&2
done

# Xvfb takes no lock file when it picks its own number; one naming it keeps `xvfb-run -a`, which
# looks only at lock files, from trying this number (it would fail and move on, a try lost).
if (set -o noclobber; printf '%10d\n' "$xvfb_pid" > "/tmp/.X$display-lock") 2> /dev/null; then
    lock=/tmp/.X$display-lock
fi

XAUTHORITY="$work/Xauthority" xauth -q add ":$display" . "$cookie" || exit 125

# The command runs in a process group of its own (setsid), with this script's input.
DISPLAY=":$display" XAUTHORITY="$work/Xauthority" TMPDIR="$work/tmp" HOME="$work/home" setsid "$@" <&0 &
command_pid=$!
wait "$command_pid"
status=$?
# A server that stopped under the command is the likelier cause of its failure: say so.
server_state=$(awk '{ print $3 }' "/proc/$xvfb_pid/stat" 2> /dev/null)
if [ $status -ne 0 ] && { [ -z "$server_state" ] || [ "$server_state" = Z ]; }; then
    echo "$0: $server stopped while the command ran; its log:" >&2
    sed 's/^/    /' "$work/xvfb.log" >&2
fi
exit $status
