#!/bin/bash
# Runs every fuzz target for as long as asked: fuzz/run.sh [SECONDS per target, default 300]
# [TARGET...]. Builds the fuzz preset (build-fuzz/) first. New inputs collect in
# build-fuzz/fuzz/corpus/<target>; a failing input is written to build-fuzz/fuzz/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=()
    for source in fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
    corpus=${target%_fuzz}
    work=build-fuzz/fuzz/corpus/$corpus
    mkdir -p "$work"
    log=build-fuzz/fuzz/$target.log
    if (cd build-fuzz/fuzz && "./$target" -max_total_time="$seconds" -rss_limit_mb=3072 \
        -timeout=60 -print_final_stats=1 "corpus/$corpus" "../../fuzz/corpus/$corpus") \
        >"$log" 2>&1; then
        result=clean
    else
        result=FAILED
        failed=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $result, ${runs:-?} inputs in $seconds s (log: $log)"
done
exit $failed
