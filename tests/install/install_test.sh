#!/usr/bin/env bash
# Installs the built suite into a scratch prefix and uses it from a folder
# that holds nothing of the suite's: the programs must find their children
# and their data beside themselves.
set -euo pipefail
build_dir=$1
cmake_command=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

export KVDISPLAY=none
unset KVMACHINE KVSNAP KVCLOCK KVADAPTER KVGRAPH
mkdir "$scratch/work"
cd "$scratch/work"
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in kvbench kvstart kvdesc kvtext kvwindow kvgraph kvsort kvfloat kvdisk kvanalyz kvresults; do
    if [ -e "$build_dir/bin/$program" ]; then
        [ -L "$prefix/bin/$program" ] || fail "$program is not linked into bin"
        [ -x "$prefix/bin/$program" ] || fail "$program is not runnable from bin"
    fi
done

# A manual page for every program, which renders: through man where man-db
# is installed, else at least a page of roff with its name and sections.
for program in kvbench kvstart kvdesc kvtext kvwindow kvgraph kvsort kvfloat kvdisk kvanalyz kvresults; do
    page=$prefix/share/man/man1/$program.1
    [ -f "$page" ] || fail "no manual page $page"
    if command -v man >/dev/null; then
        text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page failed: $text"
        grep -q "^NAME" <<<"$text" || fail "the manual page of $program shows no NAME"
        grep -qE "^ +$program +.+ [a-zA-Z]" <<<"$text" || fail "the manual page of $program does not name it"
        grep -q "^OPTIONS" <<<"$text" || fail "the manual page of $program shows no OPTIONS"
        ! grep -q 'warning' <<<"$text" || fail "man warned on $program: $text"
    else
        head -c 4096 "$page" | grep -q "^\.TH ${program^^} 1 " || fail "$page is no manual page"
        grep -q '^\.SH OPTIONS' "$page" || fail "$page has no OPTIONS"
    fi
done
"$prefix/bin/kvsort" --version | grep -qx "kvsort (Veltrane System Benchmarks) 1.00" || fail "kvsort --version"

# The title picture lies only beside the programs.
printf 'x' | "$prefix/bin/kvstart" || fail "kvstart did not show its picture (exit $?)"

# A benchmark records into the working folder.
"$prefix/bin/kvsort" -n100 -Fhere -P4 -B >/dev/null || fail "kvsort failed"
# 4,096 bytes of records and the block of precise times after them.
[ "$(stat -c %s here.tim)" = 6160 ] || fail "kvsort wrote no results file here"
"$prefix/bin/kvresults" here.tim | grep -q "Total: CPU/Sort" || fail "kvresults did not read the results"

# The description editor opens a new file in the working folder; Esc leaves it.
printf '\033' | "$prefix/bin/kvdesc" -fdesc >/dev/null || fail "kvdesc failed"
[ -f desc.tim ] || fail "kvdesc created no file"
echo "installed suite works from $scratch/work"
