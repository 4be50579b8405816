#!/usr/bin/env bash
# The platform's arrows, checked on the tree and on the built programs:
# the machine includes nothing of the graphics library or the display, the
# graphics library nothing of the display, no other folder reaches into a
# library's internal headers, and a console program loads none of the
# libraries a display needs.
set -uo pipefail
source_dir=$1
bin_dir=$2
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

includes() {  # includes FOLDER PATTERN: the lines of FOLDER's sources that include PATTERN
    grep -rnE --include='*.cpp' --include='*.h' "^#include \"$2" "$source_dir/$1" | sed "s|^$source_dir/||"
}
found=$(includes platform/machine 'platform/(graph|display)/')
[ -z "$found" ] || fail "the machine includes the graphics library or the display:"$'\n'"$found"
found=$(includes platform/graph 'platform/display/')
[ -z "$found" ] || fail "the graphics library includes the display:"$'\n'"$found"
found=$(grep -rnE --include='*.cpp' --include='*.h' '^#include ".*internal/' "$source_dir" \
        --exclude-dir='build*' --exclude-dir=.git | sed "s|^$source_dir/||")
[ -z "$found" ] || fail "internal headers named by path (they are reached only through their library):"$'\n'"$found"

for program in kvsort kvdisk kvresults; do
    loaded=$(ldd "$bin_dir/$program") || { fail "ldd $program"; continue; }
    display_libs=$(grep -oE 'lib(SDL2|ncurses|tinfo|chafa|glib|png)[^ ]*' <<<"$loaded" | sort -u | tr '\n' ' ')
    [ -z "$display_libs" ] || fail "$program is a console program but loads $display_libs"
done
exit $status
