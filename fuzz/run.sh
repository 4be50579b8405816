#!/usr/bin/env bash
# Fuzzes every input the suite reads. Builds the targets of fuzz/ with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (beside build/, never touching it), then runs each target for
# a number of executions, one after the other, starting from its seed
# corpus in fuzz/corpus/NAME. New inputs collect in build-fuzz/corpus/NAME
# (the repository's seeds stay as they are); a finding is written to
# build-fuzz/findings/ and the script ends with status 1.
#
#   fuzz/run.sh [-n RUNS] [-t SECONDS] [-j WORKERS] [TARGET...]
#
#   -n RUNS     executions per target (default 1000000)
#   -t SECONDS  also stop a target after this long (default: no limit)
#   -j WORKERS  run each target in this many processes at once, sharing
#               the runs and the corpus (default 1)
#   TARGET      names as in fuzz/CMakeLists.txt (default: all of them)
#
# A finding is repeated with   build-fuzz/fuzz/fuzz_NAME FILE
# or, without clang, with      build/fuzz/fuzz_replay_NAME FILE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$here/build-fuzz
runs=1000000
seconds=0
jobs=1
while getopts "n:t:j:h" opt; do
    case $opt in
    n) runs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "The number of workers must be 1 or more." >&2; exit 2; }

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
    limit=()
    [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
    # The workers share the target's corpus folder, so each finds what the
    # others kept when it next reads it; together they make the runs.
    start=$(date +%s%N)
    pids=()
    logs=()
    for ((w = 0; w < jobs; w++)); do
        share=$((runs / jobs + (w < runs % jobs ? 1 : 0)))
        log=$out/logs/$t.log
        [ "$jobs" -gt 1 ] && log=$out/logs/$t-$w.log
        logs+=("$log")
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            "$out/fuzz/fuzz_$t" -runs="$share" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$out/findings/$t-" "${limit[@]}" \
            "$out/corpus/$t" "$here/fuzz/corpus/$t" >"$log" 2>&1 &
        pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    end=$(date +%s%N)
    execs=0
    for log in "${logs[@]}"; do
        n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        execs=$((execs + ${n:-0}))
    done
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
    rate=$(awk -v n="$execs" -v a="$start" -v b="$end" 'BEGIN { printf "%d", (b > a) ? n / ((b - a) / 1e9) : 0 }')
    if [ $failed -eq 0 ]; then
        result="no finding"
    else
        result="FINDING (see ${logs[*]} and $out/findings/)"
        status=1
    fi
    printf '%-16s %12s %9s %10s  %s\n' "$t" "$execs" "$secs" "$rate" "$result"
done
exit $status
