#!/usr/bin/env bash
# Runs a command under an Xvfb server of its own, with a temporary folder and a home folder of its
# own, and removes them afterwards. CTest runs every GUI test program (and the listing of its cases)
# and the host's check battery through it, many side by side.
#   run-under-xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENTS...]
#
# Xvfb picks a free display number itself (-displayfd): it takes a number only once it holds every
# socket of it, so two servers started at the same moment never share one, as the first-free-lock
# search of `xvfb-run -a` can let them. The client reaches the server with a cookie of its own
# (XAUTHORITY in the private folder), and TMPDIR and HOME point into that folder too: an editor opened
# by a test writes its settings there, not into the user's documents or another test's. The
# command's exit status is returned; 125 when the server does not start.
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

# How long the server may take to come up on a loaded machine.
start_deadline=60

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
mkfifo "$work/display"
Xvfb -displayfd 3 -auth "$work/server.auth" -nolisten tcp -screen 0 "$screen" \
    3> "$work/display" > "$work/xvfb.log" 2>&1 < /dev/null &
xvfb_pid=$!

# The server writes its display number once it accepts connections; end of file means it stopped.
if ! read -r -t "$start_deadline" display < "$work/display" || [ -z "$display" ]; then
    echo "$0: Xvfb did not report a display within $start_deadline s; its log:" >&2
    cat "$work/xvfb.log" >&2
    exit 125
fi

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
exit $?
