#!/bin/bash
# The same seeds give the same Monte-Carlo p-values whatever compiles the sampler and however:
# the sampler's sources (src/stats: monte_carlo, hypergeometric, cell_statistics) are compiled
# again by g++ and clang++-14, at -O0 and at -O3 for a processor with fused multiply-add
# (x86-64-v3, where this machine runs it), with the flags src/stats/CMakeLists.txt gives them,
# and each program must print the p-values monte_carlo_seeds.h stores.
#
#   monte_carlo_builds.sh SOURCE_DIR WORK_DIR LIBCHISQ_TABLE LIBCHISQ_TEXTIO
#
# Exits 77 (skipped) when neither compiler is present.
set -euo pipefail
source_dir=$1
work=$2
libraries=("$3" "$4")
mkdir -p "$work"

compilers=()
for compiler in g++ clang++-14; do
    command -v "$compiler" >/dev/null && compilers+=("$compiler")
done
((${#compilers[@]})) || { echo "no compiler to try"; exit 77; }
levels=("-O0")
if grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo; then
    levels+=("-O3 -march=x86-64-v3")
else
    echo "this processor has no fused multiply-add: -O3 for it is not tried"
    levels+=("-O3")
fi

status=0
for compiler in "${compilers[@]}"; do
    for level in "${levels[@]}"; do
        name="$(basename "$compiler")${level// /}"
        echo "== $compiler $level"
        # shellcheck disable=SC2086 # the level is several flags
        "$compiler" -std=c++20 $level -ffp-contract=off -I"$source_dir/src" \
            "$source_dir/tests/stats/monte_carlo_seeds_main.cpp" \
            "$source_dir/src/stats/monte_carlo.cpp" "$source_dir/src/stats/hypergeometric.cpp" \
            "$source_dir/src/stats/cell_statistics.cpp" "${libraries[@]}" -lfmt -o "$work/$name"
        "$work/$name" || status=1
    done
done
exit $status
