#!/bin/sh
# The summary tarification list of the large demonstration organisation through the command-line
# tool, end to end: to PDF and to .xlsx, best wall time of RUNS, its CPU time and the peak memory
# (GNU time); then the same for the large organisation eight times over (about 85,000 rows of the
# list, made here once with "demo --size large --scale 8"), where the peak memory of the PDF shows
# whether pages are written out as they are laid out (SCALED=0 skips it). With OTHER=path/to/another/virmena-db the same runs are made with that program in
# turn, run by run (so both see the same load of the machine), and the outputs are compared: the
# text of the PDF files (pdftotext, plain and -layout) and every part of the .xlsx files but the
# time stamps (parts written by another spreadsheet writer differ in their spelling: compare
# those cell by cell instead).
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
db8=$work/large-x8.fdb
if [ "${SCALED:-1}" != 0 ] && [ ! -f "$db8" ]; then
    echo "making the large organisation eight times over (a few minutes)..."
    "$tool" demo "$db8" --size large --scale 8 >/dev/null
fi

# One run: "wall user sys peak_kb" of the command.
once() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    tail -n 1 "$work/time.txt"
}
# the better (by wall time) of two results
better() {
    if [ -z "$1" ] || [ "$(echo "$2 $1" | awk '{print ($1 < $5)}')" = 1 ]; then echo "$2"; else echo "$1"; fi
}

# Best of the runs for this build and, with OTHER, for the other program in turns, run by run,
# so that both see the same load of the machine.
ours_pdf="" ours_xlsx="" other_pdf="" other_xlsx=""
i=0
while [ $i -lt "$runs" ]; do
    r=$(once "$tool" report tarif "$db" --org 1 --date 01.01.2026 --form 0 --pdf "$work/ours.pdf"); ours_pdf=$(better "$ours_pdf" "$r")
    if [ -n "$other" ]; then
        r=$(once "$other" report tarif "$db" --org 1 --date 01.01.2026 --form 0 --pdf "$work/other.pdf"); other_pdf=$(better "$other_pdf" "$r")
    fi
    r=$(once "$tool" report tarif "$db" --org 1 --date 01.01.2026 --form 0 --xlsx "$work/ours.xlsx"); ours_xlsx=$(better "$ours_xlsx" "$r")
    if [ -n "$other" ]; then
        r=$(once "$other" report tarif "$db" --org 1 --date 01.01.2026 --form 0 --xlsx "$work/other.xlsx"); other_xlsx=$(better "$other_xlsx" "$r")
    fi
    i=$((i + 1))
done

report() {
    # $1 label, $2 best PDF run, $3 best .xlsx run, $4 output name
    pages=$(pdfinfo "$work/$4.pdf" | awk '/^Pages:/ {print $2}')
    echo "$1:"
    echo "$2 $pages $(stat -c %s "$work/$4.pdf")" | awk '{printf "  PDF : %.2f s wall, %.2f s user, %.2f s sys, peak %.0f MB; %d pages, %.1f MB\n", $1, $2, $3, $4 / 1024, $5, $6 / 1048576}'
    echo "$3 $(stat -c %s "$work/$4.xlsx")" | awk '{printf "  xlsx: %.2f s wall, %.2f s user, %.2f s sys, peak %.0f MB; %.1f MB\n", $1, $2, $3, $4 / 1024, $5 / 1048576}'
}

echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; best of $runs runs"
report "this build ($tool)" "$ours_pdf" "$ours_xlsx" ours
if [ -n "$other" ]; then
    report "other ($other)" "$other_pdf" "$other_xlsx" other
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

if [ "${SCALED:-1}" != 0 ]; then
    # the large organisation x8: this build only, best of RUNS
    big_pdf="" big_xlsx=""
    i=0
    while [ $i -lt "$runs" ]; do
        r=$(once "$tool" report tarif "$db8" --org 1 --date 01.01.2026 --form 0 --pdf "$work/big.pdf"); big_pdf=$(better "$big_pdf" "$r")
        r=$(once "$tool" report tarif "$db8" --org 1 --date 01.01.2026 --form 0 --xlsx "$work/big.xlsx"); big_xlsx=$(better "$big_xlsx" "$r")
        i=$((i + 1))
    done
    report "this build, large organisation x8" "$big_pdf" "$big_xlsx" big
fi
