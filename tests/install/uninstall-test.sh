#!/usr/bin/env bash
# The uninstall target against the installs it has to tell apart, all inside WORK_DIR:
# - a stand-in for the system install: `cmake --install` without DESTDIR of the plug-in component
#   (nothing under /opt) to the prefix WORK_DIR/real, to which another plug-in and program are
#   added afterwards;
# - a staged install with that same prefix (as a packager's stage and the system install share
#   /usr/local), then with a prefix that holds a file of someone else's (WORK_DIR/foreign);
# - the user's own presets and settings in a HOME of the test's.
# A staged uninstall empties the stage (no file, no folder) and changes nothing outside it, refuses a
# relative stage and a stage whose folders lead outside through a link (removing nothing); the system
# uninstall removes the stand-in install and the folders it created, but not a stage's files, nor
# folders that hold other things. The records go to the test's folder, never the build folder's.
#   uninstall-test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$(realpath "$1") work=$2

fail() { echo "uninstall-test: $*" >&2; exit 1; }

# Every entry under a folder with its kind, link target and content digest.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%y %p -> %l\n' | sort
     cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r md5sum)
}

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
mkdir -p "$work/home/Documents/Morvex/Presets/TonvaleLowgrinder" "$work/home/Documents/Morvex/Settings" \
         "$work/foreign/bin" "$work/stage"
export LOWGRINDER_INSTALL_RECORDS="$work/records"
export HOME="$work/home"
unset DESTDIR
echo '<mine/>' > "$HOME/Documents/Morvex/Presets/TonvaleLowgrinder/My Sound.zorta"
echo '<morvexPluginProperty/>' > "$HOME/Documents/Morvex/Settings/TonvaleLowgrinder.setting"
echo 'a program of someone else' > "$work/foreign/bin/lowgrinder-host"
home_before=$(snapshot "$HOME")
foreign_before=$(snapshot "$work/foreign")

real="$work/real" stage="$work/stage"
log="$work/log"

install_into() {   # install_into DESTDIR PREFIX [cmake --install arguments...]
    local destdir=$1 prefix=$2
    shift 2
    DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" "$@" > "$log" 2>&1 \
        || { cat "$log"; fail "cmake --install into '$destdir' '$prefix' failed"; }
    grep -rqxF -- "destdir=$destdir" "$LOWGRINDER_INSTALL_RECORDS" \
        || fail "the install into '$destdir' '$prefix' left no record"
}

uninstall() {   # uninstall DESTDIR: runs the target, its output in $log, its status returned
    if [ -z "$1" ]; then
        cmake --build "$build" --target uninstall > "$log" 2>&1
    else
        DESTDIR="$1" cmake --build "$build" --target uninstall > "$log" 2>&1
    fi
}

expect_empty_stage() {
    [ -d "$stage" ] || fail "$1: the stage folder itself was removed"
    left=$(cd "$stage" && find . -mindepth 1)
    [ -z "$left" ] || { cat "$log"; fail "$1: the stage still holds: $left"; }
}

# The stand-in system install; then another plug-in and program arrive in its folders.
install_into "" "$real" --component plugins
[ -f "$real/lib/lv2/Tonvale Lowgrinder.lv2/manifest.ttl" ] || fail "no LV2 in the stand-in install"
mkdir -p "$real/lib/lv2/Other.lv2"
echo 'another plug-in' > "$real/lib/lv2/Other.lv2/manifest.ttl"
echo 'another program' > "$real/bin/other-tool"
real_before=$(snapshot "$real")

# 1. Staged install at the same prefix, staged uninstall: the stage empties, the rest stays.
install_into "$stage" "$real"
[ -f "$stage/opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf" ] || fail "no manual in the stage"
uninstall "$stage" || { cat "$log"; fail "the staged uninstall failed"; }
expect_empty_stage "staged uninstall"
[ "$(snapshot "$real")" = "$real_before" ] || fail "the staged uninstall changed the stand-in system install"
grep -Fq -- "-- Removed $stage/opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf" "$log" \
    || { cat "$log"; fail "the staged uninstall does not say it removed the manual"; }
grep -Fq -- "-- Removed folder $stage/opt/Morvex" "$log" \
    || { cat "$log"; fail "the staged uninstall does not say it removed the Morvex folder"; }

# 2. A stage installed at a prefix holding someone else's file; a relative stage is refused.
install_into "$stage" "$work/foreign"
stage_before=$(snapshot "$stage")
if (cd "$work" && DESTDIR=stage cmake --build "$build" --target uninstall > "$log" 2>&1); then
    fail "an uninstall with a relative DESTDIR ran"
fi
grep -q "relative path" "$log" || { cat "$log"; fail "the refusal of a relative DESTDIR does not say why"; }
[ "$(snapshot "$stage")" = "$stage_before" ] || fail "the refused relative uninstall changed the stage"

# 3. The system uninstall: the stand-in install goes with the folders it created, unless they hold
#    other things; the stage and the foreign prefix stay as they are.
uninstall "" || { cat "$log"; fail "the system uninstall failed"; }
for gone in "lib/vst3" "lib/lv2/Tonvale Lowgrinder.lv2" "bin/lowgrinder-host" "bin/tonvale-lowgrinder"; do
    [ ! -e "$real/$gone" ] || { cat "$log"; fail "the system uninstall left $real/$gone"; }
done
[ -f "$real/lib/lv2/Other.lv2/manifest.ttl" ] && [ -f "$real/bin/other-tool" ] \
    || fail "the system uninstall removed another plug-in's or program's files"
grep -Fq -- "-- Kept folder $real/lib/lv2: it holds what the install did not put there" "$log" \
    || { cat "$log"; fail "the system uninstall does not say why it kept lib/lv2"; }
[ "$(snapshot "$stage")" = "$stage_before" ] || fail "the system uninstall changed the stage"
[ "$(snapshot "$work/foreign")" = "$foreign_before" ] || fail "the system uninstall changed the foreign prefix"
[ ! -e "$LOWGRINDER_INSTALL_RECORDS/system.txt" ] || fail "the system record outlived a complete uninstall"
uninstall "" || { cat "$log"; fail "a second system uninstall failed"; }
grep -q "Nothing is recorded as installed into the system" "$log" || { cat "$log"; fail "a second system uninstall did not say there is nothing to remove"; }

# 4. A stage whose folder leads outside through a link: refused, nothing removed; put right, removed.
moved="$work/moved-bin"
mv "$stage$work/foreign/bin" "$moved"
ln -s "$work/foreign/bin" "$stage$work/foreign/bin"
linked_before=$(snapshot "$stage")
if uninstall "$stage"; then
    fail "an uninstall through a link out of the stage ran"
fi
grep -q "outside the stage" "$log" || { cat "$log"; fail "the refusal of a link out of the stage does not say why"; }
[ "$(snapshot "$stage")" = "$linked_before" ] || fail "the refused uninstall changed the stage"
rm "$stage$work/foreign/bin"
mv "$moved" "$stage$work/foreign/bin"
uninstall "$stage" || { cat "$log"; fail "the staged uninstall failed"; }
expect_empty_stage "staged uninstall at the foreign prefix"

[ "$(snapshot "$work/foreign")" = "$foreign_before" ] || fail "someone else's file at the stage's prefix was touched"
[ "$(snapshot "$HOME")" = "$home_before" ] || fail "the user's presets or settings were touched"
echo "uninstall ok"
