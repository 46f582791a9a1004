#!/bin/bash
# Times libzorx against the platform's regcomp/regexec on the same patterns and inputs.
# usage: bench/regex.sh [MEGABYTES]   (default 100; run from the source tree after a build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${1:-100}
build=${BUILD:-$here/build}
cmake --build "$build" --target regex_bench >/dev/null
driver=$build/bin/regex_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bytes=$((size_mb * 1024 * 1024))
"$driver" gen $bytes text "$work/text"
"$driver" gen $bytes ab "$work/ab"
"$driver" gen $((bytes / 2)) text "$work/text-half"
"$driver" gen $((bytes / 2)) ab "$work/ab-half"
echo "inputs: $(du -h "$work/text" | cut -f1) text, $(du -h "$work/ab" | cut -f1) of a/b lines"

# name | mode | syntax | pattern | input
workloads=(
  "literal|decide|ere|needle|text"
  "classes|decide|ere|[[:alpha:]][[:digit:]][[:alnum:]_]*=|text"
  "alternation|decide|ere|gamma|delta|omega|needle|zeta=|text"
  "extent|extent|ere|[0-9]+\\.[0-9]+|text"
  "groups|groups|ere|([a-z]+)=([0-9]+)|text"
  "backref|decide|bre|\\(ab*\\)a\\1a|text"
  "flush|decide|ere|(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)b{5}|ab"
)

printf '%-12s %10s %10s %8s %8s  %s\n' workload zorx-s libc-s ratio growth matches
for w in "${workloads[@]}"; do
  IFS='|' read -r name mode syntax rest <<<"$w"
  input=${rest##*|}
  pattern=${rest%|*}
  read -r tz mz cz < <("$driver" zorx "$mode" "$syntax" "$pattern" "$work/$input")
  read -r tl ml cl < <("$driver" libc "$mode" "$syntax" "$pattern" "$work/$input")
  read -r th _ _ < <("$driver" zorx "$mode" "$syntax" "$pattern" "$work/$input-half")
  agree=$([ "$mz $cz" = "$ml $cl" ] && echo same || echo "DIFFER($ml/$mz)")
  printf '%-12s %10s %10s %8s %8s  %s %s\n' "$name" "$tz" "$tl" \
    "$(awk -v a="$tl" -v b="$tz" 'BEGIN { printf "%.1fx", a / b }')" \
    "$(awk -v a="$tz" -v b="$th" 'BEGIN { printf "%.2f", a / b }')" "$mz" "$agree"
done
echo "ratio: libc time / libzorx time (above 1: libzorx faster); growth: time at full size / half size (2.00 is linear)"
