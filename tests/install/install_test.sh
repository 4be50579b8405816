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

# The desktop's entry starts the launcher beside the programs, with the icon
# beside the others; the launcher runs the suite in ~/veltrane (here without
# a display, so in no window: one line says so and Esc on the title ends it).
entry=$prefix/share/applications/veltrane.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Exec="'"$prefix"'/libexec/veltrane/veltrane-desktop"' "$entry" || fail "the entry's Exec: $(grep Exec "$entry")"
grep -qx 'Icon=veltrane' "$entry" || fail "the entry names no icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "the entry is not valid"; fi
icon=$prefix/share/icons/hicolor/64x64/apps/veltrane.png
# A PNG's signature, then its width and height in the header.
[ "$(od -An -tx1 -N4 "$icon" | tr -d ' ')" = 89504e47 ] || fail "the icon is no PNG"
[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' ')" = 0000004000000040 ] || fail "the icon is not 64 x 64"
mkdir "$scratch/home"
printf '\033' | env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" "$prefix/libexec/veltrane/veltrane-desktop" \
    >"$scratch/launch.out" 2>"$scratch/launch.err" || fail "the launcher failed (exit $?)"
grep -q "The window cannot be opened" "$scratch/launch.err" || fail "the launcher asked for no window: $(cat "$scratch/launch.err")"
[ -f "$scratch/home/veltrane/XREF.TXT" ] || fail "the launcher did not run the suite in ~/veltrane"

echo "installed suite works from $scratch/work"
