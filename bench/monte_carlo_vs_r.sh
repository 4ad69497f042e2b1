#!/bin/bash
# The Monte-Carlo p-value of chisq-report beside R's chisq.test(simulate.p.value = TRUE), paired
# in one run on the tables of issue 33: each table's two commands are run in turn RUNS times, and
# the CPU time (user + system) of each is printed with the least and the median of the runs and
# their ratio. chisq-report is timed as a whole process (reading the table, every statistic, the
# JSON); R only inside the call of chisq.test (bench/monte_carlo_r.R), its start-up left out.
#
#   bench/monte_carlo_vs_r.sh CHISQ_REPORT TABLE_FOLDER [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$1
tables=$2
runs=${3:-3}
mkdir -p "$tables"

# A side x side table of `total` items spread over the cells by awk's generator (fixed seed),
# every row and column kept non-empty by an item in each diagonal cell.
random_table() {
    local side=$1 total=$2 file=$3
    [ -s "$file" ] && return
    awk -v side="$side" -v total="$total" 'BEGIN {
        srand(33); ORS = "\r\n"
        for (i = 0; i < side * side; i++) count[i] = 0
        for (i = 0; i < side; i++) count[i * side + i] = 1
        for (i = side; i < total; i++) count[int(rand() * side * side)]++
        print side; print side
        for (i = 0; i < side * side; i++) print count[i]
    }' >"$file.part"
    mv "$file.part" "$file"
}
# A table file from its columns, rows and counts column by column.
fixed_table() {
    local file=$1 && shift
    [ -s "$file" ] || printf '%s\r\n' "$@" >"$file"
}

fixed_table "$tables/mc_worked.tbl" 3 2 5 1 3 4 2 6
random_table 10 1000 "$tables/mc_10x10_n1000.tbl"
fixed_table "$tables/mc_2x2_n1600.tbl" 2 2 380 420 420 380
fixed_table "$tables/mc_2x3_n22000.tbl" 3 2 3600 3700 3700 3600 3700 3700
random_table 20 100000 "$tables/mc_20x20_n100000.tbl"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -g | head -n 1; }

printf '%-22s %9s  %-28s %-28s %s\n' table B "chisq-report s (least, median)" \
    "R s (least, median)" "ratio (least, median)"
for spec in mc_worked:1000000 mc_10x10_n1000:1000000 mc_2x2_n1600:1000000 \
    mc_2x3_n22000:1000000 mc_20x20_n100000:100000; do
    name=${spec%%:*}
    replicates=${spec##*:}
    file=$tables/$name.tbl
    ours=()
    theirs=()
    for ((i = 0; i < runs; i++)); do
        ours+=("$(/usr/bin/time -f '%U %S' "$program" --json --simulate "$replicates" --seed 1 \
            "$file" 2>&1 >/dev/null | awk '{ print $1 + $2 }')")
        theirs+=("$(Rscript bench/monte_carlo_r.R "$file" "$replicates" | awk '{ print $1 }')")
    done
    ours_least=$(printf '%s\n' "${ours[@]}" | least)
    ours_median=$(printf '%s\n' "${ours[@]}" | median)
    theirs_least=$(printf '%s\n' "${theirs[@]}" | least)
    theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
    printf '%-22s %9s  %-28s %-28s %s\n' "$name" "$replicates" \
        "$ours_least, $ours_median" "$theirs_least, $theirs_median" \
        "$(awk -v a="$ours_least" -v b="$theirs_least" -v c="$ours_median" \
            -v d="$theirs_median" 'BEGIN { printf "%.2f, %.2f", a / b, c / d }')"
    echo "    chisq-report: ${ours[*]}; R: ${theirs[*]}"
done
