#!/usr/bin/env bash
# patch workloads, timed beside the machine's patch with hyperfine.
#
#   bench/patch.sh [SIZES...]     (default: 100000 1000000 lines)
#
# For each size: a clean unified patch of many hunks, the same patch on a file with lines
# inserted between the hunks (offsets), on a file whose first context line of every hunk
# differs (fuzz 1; about 100 hunks), an already applied patch (-t: taken as reversed), a patch aimed at the
# wrong file (every hunk searched through the whole file and rejected; fewer hunks), Plan B
# (ours with -x 8; the machine's patch has no such switch and runs its usual way) and a
# large ed script. Prints our time, the peer's and the ratio (ours / peer; below 1 is faster).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
ours=${PATCH:-$here/build/bin/patch}
peer=${PEER:-/usr/bin/patch}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

[ -x "$ours" ] || { echo "build patch first: cmake --build build --target patch" >&2; exit 1; }
[ -x "$peer" ] || { echo "$peer not found" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine not found" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

# Writes, for N lines: old, new, the unified patch old->new (one change every STEP lines),
# shifted (old with lines inserted between hunks), fuzzy (old with the first context line of
# each hunk changed), wrong (unrelated text), wrong.diff (a few hunks of the patch) and an
# ed script old->new.
generate() {
  python3 - "$1" "$2" <<'EOF'
import random, sys
n, dir = int(sys.argv[1]), sys.argv[2]
random.seed(42)
words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima".split()
old = ["%d %s %s" % (i, random.choice(words), random.choice(words)) for i in range(1, n + 1)]
step = 100
changes = list(range(50, n - 10, step))         # 0-based index of each changed line
new = list(old)
for c in changes:
    new[c] = old[c] + " changed"
def unified(changes, ctx=3):
    out = ["--- old\n", "+++ new\n"]
    for c in changes:
        lo, hi = c - ctx, c + ctx + 1
        out.append("@@ -%d,%d +%d,%d @@\n" % (lo + 1, hi - lo, lo + 1, hi - lo))
        for i in range(lo, hi):
            if i == c:
                out.append("-%s\n" % old[i]); out.append("+%s\n" % new[i])
            else:
                out.append(" %s\n" % old[i])
    return "".join(out)
def write(name, text):
    with open("%s/%s" % (dir, name), "w") as f:
        f.write(text)
write("old", "".join(l + "\n" for l in old))
write("new", "".join(l + "\n" for l in new))
write("clean.diff", unified(changes))
shifted, prev = [], 0
for k, c in enumerate(changes):
    shifted.extend(old[prev:c - 20]); shifted.append("inserted %d" % k); prev = c - 20
shifted.extend(old[prev:])
write("shifted", "".join(l + "\n" for l in shifted))
# Each fuzzy hunk is first searched through the whole file without fuzz: about 100 of them.
fuzz_changes = changes[:: max(1, len(changes) // 100)]
fuzzy = list(old)
for c in fuzz_changes:
    fuzzy[c - 3] = old[c - 3] + " fuzzed"
write("fuzzy", "".join(l + "\n" for l in fuzzy))
write("fuzz.diff", unified(fuzz_changes))
write("wrong", "".join("unrelated %d\n" % i for i in range(n)))
write("wrong.diff", unified(changes[:: max(1, len(changes) // 20)]))
ed = []
for c in reversed(changes):
    ed.append("%dc\n%s\n.\n" % (c + 1, new[c]))
write("script.ed", "".join(ed))
EOF
}

ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }

run_case() {  # name, input file, patch file, extra options for both, extra options for ours
  local name=$1 input=$2 diff=$3 opts=$4 ours_opts=${5:-}
  local json=$work/result.json
  hyperfine --style none --warmup 1 --runs 5 -i --export-json "$json" \
    --prepare "rm -f $work/out $work/out.* $work/*.rej" \
    -n ours "$ours -s $opts $ours_opts -o $work/out $work/$input $work/$diff" \
    -n peer "$peer -s $opts -o $work/out $work/$input $work/$diff" >/dev/null 2>&1
  local times
  times=$(python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(r[0]['mean'], r[1]['mean'])" "$json")
  set -- $times
  printf '%-22s %10.4fs %10.4fs %8s\n' "$name" "$1" "$2" "$(ratio "$1" "$2")"
}

for size in "${sizes[@]}"; do
  generate "$size" "$work"
  echo "== $size lines ($(grep -c '^@@' "$work/clean.diff") hunks) =="
  printf '%-22s %11s %11s %8s\n' case ours peer ratio
  run_case clean old clean.diff ""
  run_case offsets shifted clean.diff ""
  run_case fuzz fuzzy fuzz.diff ""
  run_case already-applied new clean.diff "-t"
  run_case wrong-file wrong wrong.diff "-f"
  run_case plan-b old clean.diff "" "-x 8"
  run_case ed-script old script.ed "-e"
  # The results must be right, not only fast.
  "$ours" -s -o "$work/check" "$work/old" "$work/clean.diff" && cmp -s "$work/check" "$work/new" ||
    echo "WRONG RESULT: clean" >&2
  "$ours" -s -e -o "$work/check" "$work/old" "$work/script.ed" && cmp -s "$work/check" "$work/new" ||
    echo "WRONG RESULT: ed" >&2
done
