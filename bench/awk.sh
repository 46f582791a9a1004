#!/usr/bin/env bash
# Times this suite's awk against the machine's mawk on 100 MB inputs of
# 80-byte lines of 10 fields, and prints the ratio (ours / mawk) for each
# workload.  Usage: bench/awk.sh [build-dir]   (SIZE_MB=20 for a quicker run)
set -euo pipefail

build=${1:-build}
ours=$(cd "$build/bin" && pwd)/awk
peer=$(command -v mawk) || { echo "mawk not found" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine not found" >&2; exit 1; }
[[ -x $ours ]] || { echo "not built: $ours" >&2; exit 1; }

size_mb=${SIZE_MB:-100}
lines=$((size_mb * 1000000 / 80))
work=$(mktemp -d "${TMPDIR:-/tmp}/awkbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Ten 7-digit fields and a newline: 80 bytes a line.
"$ours" -v n="$lines" 'BEGIN {
  srand(1)
  for (i = 0; i < n; i++) {
    line = sprintf("%07d", int(rand() * 10000000))
    for (j = 2; j <= 10; j++) line = line " " sprintf("%07d", int(rand() * 10000000))
    print line
  }
}' >"$work/in"
# The 10^6-key workload counts the first field modulo 10^6.

names=(
  "line count"
  "sum of a column"
  "field reordering"
  "\$2=\"\"; print"
  "array of 100 keys"
  "array of 10^6 keys"
  "regex literal match"
  "gsub on every line"
  "printf-heavy output"
  "string accumulation"
  "recursive function"
)
progs=(
  'END { print NR }'
  '{ s += $3 } END { print s / 1e6 }'
  '{ print $3, $1, $2 }'
  '{ $2 = ""; print }'
  '{ c[$1 % 100]++ } END { for (k in c) n++; print n }'
  '{ c[$1 % 1000000]++ } END { for (k in c) n++; print n }'
  '/12345/ { n++ } END { print n + 0 }'
  '{ n += gsub(/5/, "five") } END { print n }'
  '{ printf "%-10s %8.2f %5d|%x\n", $1, $2 / 7, $3 % 100000, $4 }'
  '{ s = ""; for (i = 1; i <= NF; i++) s = s $i; t += length(s) } END { print t }'
  'function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } BEGIN { print fib(27) }'
)

printf '%-22s %10s %10s %7s\n' workload ours mawk ratio
for i in "${!progs[@]}"; do
  prog=${progs[i]}
  printf '%s' "$prog" >"$work/prog.awk"
  # Both must agree before they are timed.
  if ! cmp -s <("$ours" -f "$work/prog.awk" "$work/in") <("$peer" -f "$work/prog.awk" "$work/in"); then
    echo "${names[i]}: outputs differ" >&2
  fi
  hyperfine --warmup 1 --runs "${RUNS:-3}" --style none --export-json "$work/t.json" \
    -n ours "$ours -f $work/prog.awk $work/in" \
    -n mawk "$peer -f $work/prog.awk $work/in" >/dev/null 2>&1
  read -r t_ours t_mawk < <("$ours" '
    /"mean"/ { gsub(/[",]/, ""); m[++n] = $2 }
    END { print m[1], m[2] }' "$work/t.json")
  printf '%-22s %9.3fs %9.3fs %6.2fx\n' "${names[i]}" "$t_ours" "$t_mawk" \
    "$("$ours" -v a="$t_ours" -v b="$t_mawk" 'BEGIN { print a / b }')"
done
