#!/usr/bin/env bash
# Fuzzes every input the suite reads. Builds the targets of fuzz/ with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (beside build/, never touching it), then runs each target for
# a number of executions, one after the other, starting from its seed
# corpus in fuzz/corpus/NAME. New inputs collect in build-fuzz/corpus/NAME
# (the repository's seeds stay as they are); a finding is written to
# build-fuzz/findings/ and the script ends with status 1.
#
#   fuzz/run.sh [-n RUNS] [-t SECONDS] [TARGET...]
#
#   -n RUNS     executions per target (default 1000000)
#   -t SECONDS  also stop a target after this long (default: no limit)
#   TARGET      names as in fuzz/CMakeLists.txt (default: all of them)
#
# A finding is repeated with   build-fuzz/fuzz/fuzz_NAME FILE
# or, without clang, with      build/fuzz/fuzz_replay_NAME FILE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$here/build-fuzz
runs=1000000
seconds=0
while getopts "n:t:h" opt; do
    case $opt in
    n) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

# The same packages as ./kvsuite, with clang and its sanitizer runtimes.
packages=(build-essential cmake pkg-config libncurses-dev libchafa-dev libsdl2-dev libpng-dev console-data vgabios
          clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" ||
        { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
fi

cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc 2>/dev/null || echo 2)" --target kv_fuzz_targets

# Targets and their longest input, from fuzz/CMakeLists.txt.
declare -A max_len=()
while read -r name len; do
    max_len[$name]=$len
done < <(sed -n 's/^kv_fuzz(\([a-z_]*\).*MAX_LEN \([0-9]*\).*/\1 \2/p; t; s/^kv_fuzz(\([a-z_]*\).*/\1 4096/p' \
             "$here/fuzz/CMakeLists.txt")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(printf '%s\n' "${!max_len[@]}" | sort))

mkdir -p "$out/findings" "$out/logs"
status=0
printf '%-16s %12s %9s %10s  %s\n' target executions seconds "exec/s" result
for t in "${targets[@]}"; do
    if [ -z "${max_len[$t]:-}" ]; then
        echo "No fuzz target named $t." >&2
        status=1
        continue
    fi
    mkdir -p "$out/corpus/$t"
    log=$out/logs/$t.log
    limit=()
    [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
    start=$(date +%s%N)
    set +e
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$out/fuzz/fuzz_$t" -runs="$runs" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$out/findings/$t-" "${limit[@]}" \
        "$out/corpus/$t" "$here/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    set -e
    end=$(date +%s%N)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    execs=${execs:-0}
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    if [ $rc -eq 0 ]; then
        result="no finding"
    else
        result="FINDING (see $log and $out/findings/)"
        status=1
    fi
    printf '%-16s %12s %9s %10s  %s\n' "$t" "$execs" "$secs" "${rate:-?}" "$result"
done
exit $status
