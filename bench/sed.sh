#!/usr/bin/env bash
# Times the suite's sed against the machine's sed on the same inputs, in the same UTF-8 locale,
# and says whether the two wrote the same output.
#
#   bench/sed.sh [SIZE_MB]        (default 100; the build's sed is taken from build/bin/sed)
#
# Environment: SED_OURS (our binary), SED_PEER (the machine's, default /bin/sed), RUNS (default 3),
# LIMIT (seconds one run of ours may take before the workload is skipped, default 120).
set -euo pipefail

size_mb=${1:-100}
here=$(cd "$(dirname "$0")/.." && pwd)
ours=${SED_OURS:-$here/build/bin/sed}
peer=${SED_PEER:-/bin/sed}
runs=${RUNS:-3}
limit=${LIMIT:-120}
export LC_ALL=C.UTF-8

[[ -x $ours ]] || { echo "build sed first: $ours" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sedbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Inputs: 80-byte lines of ASCII words (with rare "foo" and key=value pairs), the same dense with
# "foo", 80-byte lines of UTF-8 text, and lines of 10 MB.
python3 - "$work" "$size_mb" <<'EOF'
import random, sys
work, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
rng = random.Random(1)

def fill(path, make_line):
    with open(path, 'wb') as f:
        written = 0
        block = []
        while written < size:
            line = make_line()
            block.append(line)
            written += len(line)
            if len(block) == 4096:
                f.write(b''.join(block))
                block = []
        f.write(b''.join(block))

def fit(words, width):
    # Words joined by blanks, padded to exactly `width` bytes of text.
    parts, length = [], -1
    while True:
        w = rng.choice(words)
        if length + 1 + len(w) > width:
            break
        parts.append(w)
        length += 1 + len(w)
    return b' '.join(parts).ljust(width, b'.')

ascii_words = [w.encode() for w in
               'alpha beta gamma delta key=value name=sed x=1 path=/usr/lib lorem ipsum dolor sit '
               'amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore'.split()]
def ascii_line():
    words = ascii_words + ([b'foo'] if rng.random() < 0.02 else [])
    return fit(words, 79) + b'\n'
fill(work + '/ascii.txt', ascii_line)

dense_words = [b'foo', b'foofoo', b'xfoo', b'bar', b'fo']
fill(work + '/dense.txt', lambda: fit(dense_words, 79) + b'\n')

utf8_words = [w.encode() for w in
              'café naïve déjà vu über straße smörgåsbord façade piñata crème brûlée '
              '日本語 中文 한국어 Ελληνικά русский key=значение foo'.split()]
def utf8_line():
    line = fit(utf8_words, 79)
    # Never split a character at the padding boundary.
    return line.decode('utf-8', 'ignore').encode().ljust(79, b'.') + b'\n'
fill(work + '/utf8.txt', utf8_line)

long_line = fit(ascii_words + [b'foo'], 10 * 1000 * 1000 - 1) + b'\n'
with open(work + '/long.txt', 'wb') as f:
    for _ in range(max(1, size // len(long_line))):
        f.write(long_line)
EOF

# name | input | sed arguments (one shell word each, as written)
workloads=(
  "s/foo/bar/g sparse|ascii.txt|s/foo/bar/g"
  "s/foo/bar/g dense|dense.txt|s/foo/bar/g"
  "s/foo/bar/g utf-8|utf8.txt|s/foo/bar/g"
  "s/foo/bar/g long lines|long.txt|s/foo/bar/g"
  "-n /pat/p|ascii.txt|-n /foo/p"
  "-n /pat/p utf-8|utf8.txt|-n /ü/p"
  "-n /pat/p long lines|long.txt|-n /zzz/p"
  "swap around =|ascii.txt|s/\(..*\)=\(.*\)/\2=\1/"
  "swap around = utf-8|utf8.txt|s/\(..*\)=\(.*\)/\2=\1/"
  "swap around = long lines|long.txt|s/\(..*\)=\(.*\)/\2=\1/"
  "y|ascii.txt|y/abcdefghij/ABCDEFGHIJ/"
  "y utf-8|utf8.txt|y/aéü/AÉÜ/"
  "y long lines|long.txt|y/abcdefghij/ABCDEFGHIJ/"
  "\$!N;P;D|ascii.txt|\$!N;P;D"
  "\$!N;P;D long lines|long.txt|\$!N;P;D"
  "-n l|ascii.txt|-n l"
  "-n l utf-8|utf8.txt|-n l"
  "-n l long lines|long.txt|-n l"
)

printf '%-26s %9s %9s %7s  %s\n' workload "ours s" "peer s" ratio "same output"
for row in "${workloads[@]}"; do
  IFS='|' read -r name input script <<<"$row"
  read -r -a args <<<"$script"
  quoted=$(printf '%q ' "${args[@]}")
  # A first run of each checks the outputs; one that takes too long is not timed.
  if ! timeout "$limit" "$ours" "${args[@]}" "$work/$input" > "$work/out.ours"; then
    printf '%-26s %9s\n' "$name" ">${limit}s"
    continue
  fi
  "$peer" "${args[@]}" "$work/$input" > "$work/out.peer"
  same=no
  cmp -s "$work/out.ours" "$work/out.peer" && same=yes
  rm -f "$work/out.ours" "$work/out.peer"
  hyperfine --style none --runs "$runs" --export-json "$work/t.json" \
    "$ours $quoted $work/$input > /dev/null" "$peer $quoted $work/$input > /dev/null" >/dev/null
  read -r t_ours t_peer < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(r[0]["mean"], r[1]["mean"])' "$work/t.json")
  printf '%-26s %9.3f %9.3f %7.2f  %s\n' "$name" "$t_ours" "$t_peer" \
    "$(python3 -c "print($t_ours / $t_peer)")" "$same"
done
echo "ratio = ours / peer: below 1 is faster than $peer ($size_mb MB inputs, mean of $runs runs)"
