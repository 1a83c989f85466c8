#!/usr/bin/env bash
# lowgrinder-host editor through one wrapper: the pictures have the editor's size at each scale, the
# clicks change what is shown (gear, page B, About, a knob's value bubble), and misuse is refused with
# exit code 2.
#   editor-command-test.sh HOST PLUGIN SCRATCH-FOLDER
set -uo pipefail
host=$1 plugin=$2 out=$3
rm -rf "$out" && mkdir -p "$out/home"
export HOME="$out/home"   # the editor writes its settings file under the documents folder
. "$(dirname "$0")/checks.sh"

shoot() {
    local name=$1; shift
    count
    if ! "$host" editor "$plugin" "$out/$name.png" "$@" > "$out/$name.log" 2>&1; then
        fail "editor $* exited non-zero: $(cat "$out/$name.log")"
        return 1
    fi
}

expect_size() {
    local name=$1 expected=$2 actual
    count
    actual=$(size_of "$out/$name.png")
    [ "$actual" = "$expected" ] || fail "$name.png is $actual, expected $expected"
}

shoot default && expect_size default "650 x 530"
shoot large --scale 2 && expect_size large "1300 x 1060"
# 650 x 0.7077 by 530 x 0.7077 is 460 x 375 to the nearest pixel, a size the editor has ("Small").
shoot small --scale 0.7077 && expect_size small "460 x 375"

for variant in "settings --settings" "pageB --page B" "about --about" "bypassed --set onBypass=0" "hover --hover level"; do
    set -- $variant
    name=$1; shift
    if shoot "$name" "$@"; then
        expect_size "$name" "650 x 530"
        count
        cmp -s "$out/default.png" "$out/$name.png" && fail "$name.png looks the same as default.png"
    fi
done

# Misuse: each refused with exit code 2 and a message naming the problem.
misuse() {
    local expected=$1; shift
    count
    "$host" editor "$@" > "$out/misuse.log" 2>&1
    local code=$?
    [ $code -eq 2 ] || fail "editor $* exited $code, expected 2"
    grep -q -- "$expected" "$out/misuse.log" || fail "editor $* said '$(cat "$out/misuse.log")', expected '$expected'"
}
misuse "bad --scale" "$plugin" "$out/x.png" --scale 5
misuse "bad --scale" "$plugin" "$out/x.png" --scale inf
misuse "bad --page" "$plugin" "$out/x.png" --page C
misuse "bad --hover" "$plugin" "$out/x.png" --hover nosuch
misuse "unknown or incomplete editor option" "$plugin" "$out/x.png" --bogus
misuse "must end in .png" "$plugin" "$out/x.jpg"
misuse "needs PLUGIN and OUT.png" "$plugin"
misuse "no parameter 'nosuch'" "$plugin" "$out/x.png" --set nosuch=1

finish
