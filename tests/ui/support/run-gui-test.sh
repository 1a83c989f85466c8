#!/usr/bin/env bash
# CTest's launcher for a GUI test program: CMake's GoogleTest module puts it before the program both
# when it lists the program's cases (right after linking) and when it runs one of them. Only a run
# opens windows: a listing runs the program as it is, without a display, an X server or a home folder
# (a build machine needs none of them, and no build waits for a server); a run goes under
# run-under-xvfb.sh, on a server and in folders of its own.
#   run-gui-test.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
if [ "${2:-}" = --gtest_list_tests ]; then
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u HOME "$@"
fi
exec "$(dirname "${BASH_SOURCE[0]}")/run-under-xvfb.sh" "$@"
