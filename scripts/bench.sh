#!/bin/bash
# Measures the program on large tables and prints a table of the figures.
#
#   scripts/bench.sh [--micro | --long]
#
# Builds chisq-report, the window and the benchmarks with the perf preset (build-perf/, the default
# build's flags), generates the test tables (the same bytes every run), then times whole
# processes: the batch command with hyperfine and /usr/bin/time -v, the window's start-up, load,
# calculation and save offscreen, a spreadsheet's block pasted (offscreen and from xclip on a
# private X server), and the printed listing placed, handed to a private CUPS queue and confirmed.
# The batch command is timed side by side with the same job in SciPy (bench/scipy_report.py).
# The Monte-Carlo p-value is timed beside R's chisq.test(simulate.p.value = TRUE) on the tables of
# issue 33 (bench/monte_carlo_vs_r.sh), and by bench_monte_carlo.
# --micro also runs the Google Benchmark programs of bench/; --long checks the fixed-point field's
# short way against its independent derivation on a hundred million values. Installs what is
# missing first: debian/control's build dependencies with the pkg.chisq.bench profile, which adds
# hyperfine, valgrind, GNU time, perf, strace, SciPy and R.
set -euo pipefail
cd "$(dirname "$0")/.."

micro=0
long=0
case "${1:-}" in
--micro) micro=1 && shift ;;
--long) long=1 && shift ;;
esac
build=build-perf
tables=${CHISQ_BENCH_TABLES:-$build/bench-tables}

# A table file of R rows and C columns of counts from 1 to 500 (awk's generator, fixed seed).
make_table() {
    local rows=$1 cols=$2 file=$3
    [ -s "$file" ] && return
    awk -v rows="$rows" -v cols="$cols" 'BEGIN {
        srand(12345); ORS = "\r\n"
        print cols; print rows
        for (i = 0; i < rows * cols; i++) print int(rand() * 500) + 1
    }' >"$file.part"
    mv "$file.part" "$file"
}

# Peak resident memory in MB and wall time in s of one run of a command.
time_v() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '
        /Maximum resident set size/ { mem = $NF / 1024 }
        /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); s = t[n] + (n > 1 ? t[n-1] * 60 : 0) }
        END { printf "%.3f s  %.1f MB", s, mem }'
}

bash scripts/install-deps.sh pkg.chisq.bench
cmake --preset perf >/dev/null
if ((long)); then
    cmake --build --preset perf -j2 --target test_textio >/dev/null
    CHISQ_FIXED_FIELD_VALUES=100000000 "$build/tests/textio/test_textio" \
        --gtest_filter='FixedFieldOracle.AgreesOnMillionsOfShortFields'
    exit
fi
cmake --build --preset perf -j2 --target chisq-report bench_window_load bench_window_print \
    bench_window_paste bench_batch_report bench_count_rule bench_grid_store bench_monte_carlo bench_number_fields \
    bench_table_file \
    >/dev/null

mkdir -p "$tables"
make_table 1000 1000 "$tables/t1000x1000.tbl"
make_table 3000 3000 "$tables/t3000x3000.tbl"
make_table 10000 1000 "$tables/t10000x1000.tbl"
report=$(mktemp)
trap 'rm -f "$report" "$report.json" "$report.stats"' EXIT

echo "== batch command: chisq-report on 1000 x 1000 ($(stat -c %s "$tables/t1000x1000.tbl") bytes)"
hyperfine --warmup 2 --runs 10 --style basic \
    "$build/tools/chisq-report $tables/t1000x1000.tbl $report"
echo "one run (wall, peak memory): $(time_v "$build/tools/chisq-report" "$tables/t1000x1000.tbl" "$report")"
strace -c -o "$report.strace" "$build/tools/chisq-report" "$tables/t1000x1000.tbl" "$report"
echo "system calls: $(awk '$NF == "total" { print $4 }' "$report.strace")" \
    "(read $(awk '$NF == "read" { print $4 }' "$report.strace")," \
    "write $(awk '$NF == "write" { print $4 }' "$report.strace"))"
rm -f "$report.strace"
echo
# --json and --stats beside the report: times from one paired hyperfine run, and the peak memory
# of one run each.
for t in t1000x1000 t3000x3000; do
    echo "== batch command: --json and --stats on $t beside the report" \
        "(goals: --json at most 2 x the report's time and peak memory, --stats at most its peak)"
    runs=10
    [ "$t" = t3000x3000 ] && runs=3
    hyperfine --warmup 1 --runs "$runs" --style basic \
        "$build/tools/chisq-report $tables/$t.tbl $report" \
        "$build/tools/chisq-report --json $tables/$t.tbl > $report.json" \
        "$build/tools/chisq-report --stats $tables/$t.tbl > $report.stats"
    echo "report (wall, peak memory): $(time_v "$build/tools/chisq-report" "$tables/$t.tbl" "$report")"
    for mode in --json --stats; do
        echo "$mode (wall, peak memory): $(time_v "$build/tools/chisq-report" "$mode" "$tables/$t.tbl")"
    done
    rm -f "$report.json" "$report.stats"
    echo
done
echo "== Monte-Carlo p-value beside R's chisq.test(simulate.p.value = TRUE), CPU time, 3 runs each in turn" \
    "(goal: at most R's time on every table)"
bash bench/monte_carlo_vs_r.sh "$build/tools/chisq-report" "$tables" 3
echo
echo "== Monte-Carlo p-value: 10,000 random tables (goal: well under a second for 10 x 10, total 1,000)"
"$build/bench/bench_monte_carlo" --benchmark_min_time=0.5
echo
echo "== batch command: chisq-report on 10000 x 1000"
echo "one run (wall, peak memory): $(time_v "$build/tools/chisq-report" "$tables/t10000x1000.tbl" "$report")"

# Paired with SciPy: the machine is shared, so only the ratio of one hyperfine run counts.
for t in t1000x1000 t3000x3000; do
    echo
    echo "== batch command against SciPy on $t"
    hyperfine -N --warmup 1 --runs 5 --style basic \
        "$build/tools/chisq-report $tables/$t.tbl $report" \
        "/usr/bin/python3 bench/scipy_report.py $tables/$t.tbl $report"
    echo "chisq-report (wall, peak memory): $(time_v "$build/tools/chisq-report" "$tables/$t.tbl" "$report")"
    echo "SciPy (wall, peak memory): $(time_v /usr/bin/python3 bench/scipy_report.py "$tables/$t.tbl" "$report")"
done

echo
echo "== window, offscreen: start-up to first paint"
hyperfine --warmup 2 --runs 10 --style basic \
    "env QT_QPA_PLATFORM=offscreen $build/bench/bench_window_load --startup-only"

for t in t1000x1000 t10000x1000; do
    echo
    echo "== window, offscreen: load, calculation and save of $t"
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f "whole run %e s, peak memory %M KB" \
        "$build/bench/bench_window_load" "$tables/$t.tbl"
done

for size in "1000 1000" "10000 1000"; do
    echo
    echo "== window, offscreen: a spreadsheet's block of $size random counts (0-99999) pasted with Ctrl+V, then again over itself"
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_window_paste" --over $size
done
echo
echo "== window on a private X server: the 10000 x 1000 block from another program's clipboard (xclip)"
tests/app/run_on_xvfb.sh "$build/bench/bench_window_paste" 10000 1000

echo
echo "== window, offscreen: the printed listing of 1000 x 1000 random counts (0-99999) placed, handed to a private CUPS queue and confirmed"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_window_print" 1000 1000 3

if ((micro)); then
    for b in "$build"/bench/bench_*; do
        [[ "$(basename "$b")" == bench_window_* ]] && continue
        echo
        echo "== $(basename "$b")"
        "$b" --benchmark_min_time=0.2
    done
fi
