#!/bin/sh
# Runs libFuzzer targets for a bounded time each and prints one line per
# target: runs, executions per second, corpus size, and whether it failed.
#
#   run_fuzzers.sh --bin DIR --work DIR [--seconds N] [TARGET...]
#
# DIR of --bin holds the fuzzers (the libFuzzer build); without TARGETs every
# *_fuzzer in it runs. Each target grows a working corpus in
# WORK/corpus/TARGET, seeded from tests/fuzz/corpus/NAME and regressions/NAME
# (NAME: TARGET without "_fuzzer"); a failing input lands in WORK/failures/
# (copy it to tests/fuzz/regressions/NAME/ to keep it as a regression case).
# Exit status 1 when any target failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin= work= seconds=${FUZZ_SECONDS:-300}
while [ $# -gt 0 ]; do
    case $1 in
        --bin) bin=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) break ;;
    esac
done
[ -n "$bin" ] && [ -n "$work" ] || { echo "usage: $0 --bin DIR --work DIR [--seconds N] [TARGET...]" >&2; exit 2; }
if [ $# -eq 0 ]; then
    for f in "$bin"/*_fuzzer; do [ -x "$f" ] && set -- "$@" "$(basename "$f")"; done
fi
[ $# -gt 0 ] || { echo "run_fuzzers: no fuzzers in $bin" >&2; exit 2; }

# Inputs longer than libFuzzer's default 4096 bytes: property data past
# every capacity, whole images and archives.
max_len() {
    case $1 in
        properties_fuzzer|command_line_fuzzer|launch_fuzzer) echo 70000 ;;
        tools_*) echo 65536 ;;
        *) echo 8192 ;;
    esac
}

status=0
mkdir -p "$work/failures"
for target in "$@"; do
    exe=$bin/$target
    if [ ! -x "$exe" ]; then
        echo "$target: not built" >&2
        status=1
        continue
    fi
    corpus=$work/corpus/$target
    log=$work/$target.log
    mkdir -p "$corpus"
    seeds=
    for dir in "$here/corpus/${target%_fuzzer}" "$here/regressions/${target%_fuzzer}"; do
        [ -d "$dir" ] && seeds="$seeds $dir"
    done
    "$exe" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/failures/$target-" \
        "$corpus" $seeds >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    files=$(ls "$corpus" | wc -l)
    if [ $rc -eq 0 ]; then
        echo "$target: ok, ${runs:-?} runs in ${seconds} s (${rate:-?}/s), corpus $files"
    else
        echo "$target: FAILED (exit $rc), see $log"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed)|runtime error' "$log" | head -5
        status=1
    fi
done
exit $status
