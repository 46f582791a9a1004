#!/usr/bin/env bash
# Regular-expression workloads of awk, timed beside mawk with hyperfine.
#
#   bench/awk_regex.sh [LINES]     (default 200000 lines of input)
#
# Prints, per workload, our time, mawk's and the ratio (ours / mawk; below 1
# is faster), then the linearity check: the same warm search on an input
# four times as long should take about four times as long.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
ours=${AWK:-$here/build/bin/awk}
peer=${PEER:-mawk}
lines=${1:-200000}

[ -x "$ours" ] || { echo "build awk first: cmake --build build --target awk" >&2; exit 1; }
command -v "$peer" >/dev/null || { echo "$peer not found" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Text: words, numbers and punctuation, with a rare literal in it.
"$peer" -v n="$lines" 'BEGIN {
    srand(42)
    split("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee zulu", w, " ")
    for (i = 0; i < n; i++) {
        line = ""
        for (j = 0; j < 8; j++) line = line w[int(rand() * 26) + 1] " " int(rand() * 10000) (rand() < 0.2 ? ", " : " ")
        if (i % 97 == 0) line = line "needle"
        print line
    }
}' >"$work/text"
# Random a/b/c text for the state-hungry pattern.
make_abc() {
    "$peer" -v n="$1" 'BEGIN {
        srand(7)
        for (i = 0; i < n; i++) {
            line = ""
            for (j = 0; j < 60; j++) line = line substr("abababababc", int(rand() * 11) + 1, 1)
            print line
        }
    }'
}
make_abc "$lines" >"$work/abc"
make_abc $((lines * 4)) >"$work/abc4"

words='alpha|bravo|charlie|delta|echo|foxtrot|golf|hotel|india|juliet|kilo|lima|mike|november|oscar|papa|quebec|romeo|sierra|tango'
class='[[:alpha:]]+[[:space:]]+[[:digit:]][[:digit:]]+[[:punct:]][[:blank:]]'
ab12='(a|b)*a(a|b){12}'
# mawk may lack brace repetitions; it gets the same expression written out.
ab12_long='(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)'

# name, our program, the peer's program, input
T=$'\t'
count='{ n++ } END { print n + 0 }'
workloads=(
    "baseline$T$count$T$count${T}text"
    "literal$T/needle/ $count$T/needle/ $count${T}text"
    "alternation-20$T/$words/ $count$T/$words/ $count${T}text"
    "classes$T/$class/ $count$T/$class/ $count${T}text"
    "gsub-classes$T{ n += gsub(/[[:digit:]]+/, \"#\") } END { print n }$T{ n += gsub(/[[:digit:]]+/, \"#\") } END { print n }${T}text"
    "ab12$T/$ab12/ $count$T/$ab12_long/ $count${T}abc"
)
for distinct in 1 127 129 500; do
    prog="BEGIN { for (i = 0; i < $distinct; i++) p[i] = \"o\" i \"[a-z]\" } \$0 ~ p[NR % $distinct] $count"
    workloads+=("dynamic-$distinct$T$prog$T$prog${T}text")
done

printf '%-16s %10s %10s %8s\n' workload ours mawk ratio
for row in "${workloads[@]}"; do
    IFS=$'\t' read -r name mine theirs input <<<"$row"
    out_ours=$("$ours" "$mine" "$work/$input")
    out_peer=$("$peer" "$theirs" "$work/$input")
    [ "$out_ours" = "$out_peer" ] || echo "warning: $name: results differ ($out_ours vs $out_peer)" >&2
    hyperfine -N -w 1 -r 5 --style none --export-json "$work/$name.json" \
        -n ours "$(printf '%q %q %q' "$ours" "$mine" "$work/$input")" \
        -n peer "$(printf '%q %q %q' "$peer" "$theirs" "$work/$input")" >/dev/null
    read -r t_ours t_peer < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(r[0]["mean"], r[1]["mean"])' "$work/$name.json")
    awk_ratio=$(python3 -c "print(f'{$t_ours / $t_peer:.2f}')")
    printf '%-16s %9.3fs %9.3fs %8s\n' "$name" "$t_ours" "$t_peer" "$awk_ratio"
done

# Linearity: the warm automaton over 1x and 4x the input.
hyperfine -N -w 1 -r 5 --style none --export-json "$work/linear.json" \
    -n x1 "$(printf '%q %q %q' "$ours" "/$ab12/ { n++ } END { print n }" "$work/abc")" \
    -n x4 "$(printf '%q %q %q' "$ours" "/$ab12/ { n++ } END { print n }" "$work/abc4")" >/dev/null
python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("linearity: 4x input takes %.2fx the time" % (r[1]["mean"] / r[0]["mean"]))' "$work/linear.json"
