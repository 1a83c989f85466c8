#!/usr/bin/env bash
# The editor's size menu in jalv.gtk3 (a GTK host on suil), driven with the real pointer through
# lowgrinder-host's menu command: growing items give the window the editor's size; an item that would
# shrink it leaves the size to jalv (a GTK window grows to its content but is not shrunk by it), and
# in either case the editor fills the window it has: each next item is found at the menu button's
# place for an editor of the window's width.
#   jalv-sizes-test.sh HOST LV2-BUNDLE SCRATCH-FOLDER
set -uo pipefail
host=$1 bundle=$(cd "$2" && pwd) out=$3
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/checks.sh"

for tool in jalv.gtk3 jackd jack_wait xdotool xwininfo; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

# A JACK server of this test's own (dummy driver, no sound card), named so that tests side by side
# don't share one.
export JACK_DEFAULT_SERVER=lowgrinder-jalv-$$-$RANDOM
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 512 > "$out/jackd.log" 2>&1 &
jack_pid=$!
jalv_pid=
cleanup() {
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2> /dev/null && wait "$jalv_pid" 2> /dev/null
    kill "$jack_pid" 2> /dev/null && wait "$jack_pid" 2> /dev/null
}
trap cleanup EXIT
jack_wait -w -t 60 > /dev/null 2>&1 || { echo "FAIL: the JACK server did not start within 60 s: $(cat "$out/jackd.log")"; exit 1; }

uri=$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -1)
# jalv's GTK start on a loaded machine has been seen to fail to open the display once ("Cannot open
# display", then a crash, before any window): it is started again, saying so, up to three times.
for try in 1 2 3; do
    LV2_PATH=$(dirname "$bundle") jalv.gtk3 "$uri" > "$out/jalv.log" 2>&1 &
    jalv_pid=$!
    by=$(($(date +%s) + 30))
    while kill -0 "$jalv_pid" 2> /dev/null && ! xdotool search --name '^Tonvale Lowgrinder$' > /dev/null 2>&1 \
        && [ "$(date +%s)" -le "$by" ]; do
        sleep 0.2
    done
    kill -0 "$jalv_pid" 2> /dev/null && break
    wait "$jalv_pid" 2> /dev/null
    echo "jalv.gtk3 stopped before it showed a window (start $try): $(cat "$out/jalv.log")"
    jalv_pid=
    grep -q "Cannot open display" "$out/jalv.log" || break
done

# The deepest window inside jalv's window: the plug-in's, as "WIDTH HEIGHT X Y" on the screen.
plugin_window() {
    local top
    top=$(xdotool search --name '^Tonvale Lowgrinder$' 2> /dev/null | head -1)
    [ -n "$top" ] || return 1
    xwininfo -tree -id "$top" 2> /dev/null | awk '
        /^ *0x[0-9a-f]+ .*[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ {
            match($0, /^ */); depth = RLENGTH
            n = split($0, f, " "); split(f[n - 1], g, /[x+]/); split(f[n], a, "+")
            if (g[1] >= 300 && depth >= best) { best = depth; found = g[1] " " g[2] " " a[2] " " a[3] }
        }
        END { if (found == "") exit 1; print found }'
}

deadline() { echo $(($(date +%s) + $1)); }

# Waits until the plug-in's window shows and keeps one size for two seconds (ten looks), for at most
# the seconds given; with a width, until that size is the window's too (a busy machine may take longer
# than two seconds to carry a resize out).
settled=
settle() {
    local by last now same=0 want=${2:-}
    by=$(deadline "$1")
    last=$(plugin_window)
    while [ "$(date +%s)" -le "$by" ]; do
        sleep 0.2
        now=$(plugin_window) || { same=0; continue; }
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last=$now
        if [ $same -ge 10 ] && { [ -z "$want" ] || [ "${now%% *}" = "$want" ]; }; then settled=$now; return 0; fi
    done
    return 1
}

count
if ! settle 90 650; then
    fail "jalv showed no plug-in window 650 wide within 90 s (window: $(plugin_window || echo none)): $(cat "$out/jalv.log")"
    echo "$((checks - failures)) passed, $failures failed"
    exit 1
fi
read -r w h x y <<< "$settled"
count
[ "$w x $h" = "650 x 530" ] || fail "the editor opened at $w x $h, expected 650 x 530"

# item, the width and height it asks for
while read -r item width height; do
    count
    # Where the window is now: a busy machine may carry a resize out (or jalv undo one) after the
    # window looked settled, and the click must find the button where it is.
    settle 60 || { fail "before \"Resize to $item\" the window did not keep one size for two seconds within 60 s"; break; }
    read -r w h x y <<< "$settled"
    before="$w x $h"
    # The menu button is at (115, 15) in an editor 650 wide.
    if ! "$host" menu $((x + 115 * w / 650)) $((y + 15 * w / 650)) "Resize to $item" > "$out/menu.log" 2>&1; then
        fail "from $before, \"Resize to $item\": $(cat "$out/menu.log") (is the editor as large as its window?)"
        break
    fi
    # A larger size is carried out: wait for it. A smaller one may be refused: wait for the window to
    # keep its size.
    grows=
    [ "$width" -ge "${before%% x*}" ] && grows=$width
    settle 60 $grows || { fail "after \"Resize to $item\" the window did not settle at ${grows:-one} width within 60 s: $(plugin_window)"; break; }
    read -r w h x y <<< "$settled"
    echo "jalv.gtk3: from $before, \"Resize to $item\" ($width x $height) gives $w x $h"
    count
    if [ "$width" -ge "${before%% x*}" ]; then
        [ "$w" -eq "$width" ] && [ $((h - height)) -ge -1 ] && [ $((h - height)) -le 1 ] \
            || fail "\"Resize to $item\" from $before gave $w x $h, expected $width x $height"
    else
        [ "$w x $h" = "$before" ] || [ "$w" -eq "$width" ] \
            || fail "\"Resize to $item\" from $before gave $w x $h, neither the size asked for nor the one it had"
    fi
done << 'TABLE'
Large 919 750
X-Large 1300 1060
Small 460 375
Medium 650 530
X-Large 1300 1060
TABLE

finish
