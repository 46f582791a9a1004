#!/usr/bin/env bash
# Times the suite's diff against the machine's diff on generated file pairs and a file tree.
#
#   bench/diff.sh [BUILD_BIN_DIR]     (default: build/bin next to this script)
#   BENCH_SIZES="10000 100000" bench/diff.sh   smaller runs
#
# Shapes per size: one edit, sparse edits, dense edits, moved blocks, many repeated lines.
# Both programs write unified output to /dev/null while timed; the sizes of their outputs are
# printed beside the times. The ratio is ours / machine's: below 1 is faster.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bin}
ours=$(cd "$bin" && pwd)/diff
theirs=$(command -v diff)
[[ -x "$ours" ]] || { echo "not built: $ours" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }
sizes=${BENCH_SIZES:-10000 100000 1000000}

work=$(mktemp -d "${TMPDIR:-/tmp}/diff-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Writes the pair $work/$shape-$n.{a,b}.
make_pair() {
  local shape=$1 n=$2 a=$work/$shape-$n.a b=$work/$shape-$n.b
  case $shape in
  repeated)
    # Nine lines in ten come from a set of ten.
    awk -v n="$n" 'BEGIN { srand(7); for (i = 1; i <= n; i++)
      if (rand() < 0.9) print "common line " int(rand() * 10); else print "unique line " i }' > "$a"
    ;;
  *)
    awk -v n="$n" 'BEGIN { srand(1); for (i = 1; i <= n; i++)
      printf "line %d: %08x the quick brown fox %d\n", i, int(rand() * 4294967295), i % 97 }' > "$a"
    ;;
  esac
  case $shape in
  one) awk -v n="$n" 'NR == int(n / 2) { print "changed"; next } { print }' "$a" > "$b" ;;
  sparse) awk 'NR % 1000 == 0 { print "changed " NR; next } { print }' "$a" > "$b" ;;
  dense) awk 'BEGIN { srand(3) } rand() < 0.1 { print "changed " NR; next } { print }' "$a" > "$b" ;;
  moved)
    # Blocks of 1000 lines: every third block moves to the end.
    awk '{ block = int((NR - 1) / 1000) } block % 3 == 1 { moved[++m] = $0; next } { print }
         END { for (i = 1; i <= m; i++) print moved[i] }' "$a" > "$b"
    ;;
  repeated) awk 'BEGIN { srand(5) } rand() < 0.02 { print "edit " NR; next } { print }' "$a" > "$b" ;;
  esac
}

make_tree() {
  local root=$work/tree
  mkdir -p "$root"
  awk -v root="$root" 'BEGIN {
    for (d = 0; d < 100; d++) {
      system("mkdir -p " root "/a/d" d " " root "/b/d" d)
      for (f = 0; f < 100; f++) {
        for (side = 0; side < 2; side++) {
          file = root "/" (side ? "b" : "a") "/d" d "/f" f
          for (l = 0; l < 20; l++)
            print "file " d "/" f " line " l ((side && f % 100 == 7 && l == 10) ? " changed" : "") > file
          close(file)
        }
      }
    }
  }'
}

printf '%-10s %8s %12s %12s %7s %12s %12s\n' shape lines "ours (s)" "machine (s)" ratio "ours (B)" "machine (B)"

# A case whose single run of ours takes longer than this many seconds is reported as such.
limit=${BENCH_LIMIT:-120}

# time_pair LABEL LINES ARGS...: mean seconds of each program and the output sizes.
time_pair() {
  local label=$1 lines=$2
  shift 2
  local csv=$work/times.csv runs=10
  (( lines >= 1000000 )) && runs=3
  local start end rc=0 warmup=1
  start=$(date +%s.%N)
  timeout "$limit" "$ours" "$@" > /dev/null || rc=$?
  end=$(date +%s.%N)
  if (( rc == 124 )); then
    printf '%-10s %8d %12s\n' "$label" "$lines" ">$limit"
    return
  fi
  # Slow cases run once.
  if awk -v s="$start" -v e="$end" 'BEGIN { exit !(e - s > 5) }'; then
    runs=1
    warmup=0
  fi
  hyperfine --style none --warmup "$warmup" --runs "$runs" -i --export-csv "$csv" \
    "$ours $* > /dev/null" "$theirs $* > /dev/null" > /dev/null 2>&1
  local t_ours t_theirs
  t_ours=$(awk -F, 'NR == 2 { print $2 }' "$csv")
  t_theirs=$(awk -F, 'NR == 3 { print $2 }' "$csv")
  local s_ours s_theirs
  s_ours=$( ("$ours" "$@" || true) | wc -c)
  s_theirs=$( ("$theirs" "$@" || true) | wc -c)
  awk -v l="$label" -v n="$lines" -v a="$t_ours" -v b="$t_theirs" -v sa="$s_ours" -v sb="$s_theirs" \
    'BEGIN { printf "%-10s %8d %12.4f %12.4f %7.2f %12d %12d\n", l, n, a, b, a / b, sa, sb }'
}

for n in $sizes; do
  for shape in one sparse dense moved repeated; do
    make_pair "$shape" "$n"
    time_pair "$shape" "$n" -u "$work/$shape-$n.a" "$work/$shape-$n.b"
  done
  rm -f "$work"/*-"$n".[ab]
done

make_tree
time_pair tree 200000 -r "$work/tree/a" "$work/tree/b"
