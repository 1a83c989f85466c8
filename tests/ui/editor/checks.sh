# Sourced by the editor's shell tests: counts the checks and the failures, reads a picture's size, and
# closes with the tally CTest shows.
checks=0 failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
count() { checks=$((checks + 1)); }

# The width and height stored in a PNG's header.
size_of() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

# "N passed, M failed"; succeeds when nothing failed.
finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ $failures -eq 0 ]
}
