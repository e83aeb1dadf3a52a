#!/bin/sh
# The summary tarification list of the large demonstration organisation through the command-line
# tool, end to end: to PDF and to .xlsx, best wall time of RUNS, its CPU time and the peak memory
# (GNU time). With OTHER=path/to/another/virmena-db the same runs are made with that program in
# turn (so both see the same load of the machine), and the outputs are compared: the text of the
# PDF files (pdftotext, plain and -layout) and every part of the .xlsx files but the time stamps.
#
# Usage: bench/tarif_end_to_end.sh BUILD_DIR [RUNS] [WORKDIR]
set -eu
build=${1:?usage: tarif_end_to_end.sh BUILD_DIR [RUNS] [WORKDIR]}
runs=${2:-3}
work=${3:-$(mktemp -d)}
tool=$build/bin/virmena-db
other=${OTHER:-}
db=$work/large.fdb
[ -f "$db" ] || "$tool" demo "$db" --size large >/dev/null

# best of the runs: "wall user sys peak_kb"
measure() {
    best=""
    i=0
    while [ $i -lt "$runs" ]; do
        /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
        line=$(tail -n 1 "$work/time.txt")
        if [ -z "$best" ] || [ "$(echo "$line $best" | awk '{print ($1 < $5)}')" = 1 ]; then best=$line; fi
        i=$((i + 1))
    done
    echo "$best"
}

report() {
    # $1 label, $2 program, $3 output suffix
    pdf=$(measure "$2" report tarif "$db" --org 1 --date 01.01.2026 --form 0 --pdf "$work/$3.pdf")
    xlsx=$(measure "$2" report tarif "$db" --org 1 --date 01.01.2026 --form 0 --xlsx "$work/$3.xlsx")
    pages=$(pdfinfo "$work/$3.pdf" | awk '/^Pages:/ {print $2}')
    echo "$1:"
    echo "$pdf $pages $(stat -c %s "$work/$3.pdf")" | awk '{printf "  PDF : %.2f s wall, %.2f s user, %.2f s sys, peak %.0f MB; %d pages, %.1f MB\n", $1, $2, $3, $4 / 1024, $5, $6 / 1048576}'
    echo "$xlsx $(stat -c %s "$work/$3.xlsx")" | awk '{printf "  xlsx: %.2f s wall, %.2f s user, %.2f s sys, peak %.0f MB; %.1f MB\n", $1, $2, $3, $4 / 1024, $5 / 1048576}'
}

echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; best of $runs runs"
report "this build ($tool)" "$tool" ours
if [ -n "$other" ]; then
    report "other ($other)" "$other" other
    for mode in "" -layout; do
        pdftotext $mode "$work/ours.pdf" "$work/ours.txt"
        pdftotext $mode "$work/other.pdf" "$work/other.txt"
        if cmp -s "$work/ours.txt" "$work/other.txt"; then echo "  PDF text ${mode:-plain}: identical"; else echo "  PDF text ${mode:-plain}: DIFFERENT"; fi
    done
    rm -rf "$work/ours.x" "$work/other.x"
    mkdir -p "$work/ours.x" "$work/other.x"
    (cd "$work/ours.x" && unzip -q ../ours.xlsx && rm -rf docProps)
    (cd "$work/other.x" && unzip -q ../other.xlsx && rm -rf docProps)
    if diff -rq "$work/ours.x" "$work/other.x" >/dev/null; then echo "  .xlsx parts: identical"; else echo "  .xlsx parts: DIFFERENT"; fi
fi
