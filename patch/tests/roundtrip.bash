# Round trip over generated file pairs: diff in each format, then patch, must give the new
# file exactly, and patch -R the old one.
#
#   bash roundtrip.bash DIFF-COMMAND PATCH-COMMAND SEEDS
#
# Runs in the current directory; prints the failing case and ends with status 1 on the first
# mismatch.
set -u
diff=$1 patch=$2 seeds=$3

# A pair of files from a seed: lines drawn from a few words, so that hunks have look-alikes
# nearby; the new file keeps, drops, changes and adds lines at random, and either file may
# lack its final newline.
make_pair() {
  RANDOM=$1
  local n=$((RANDOM % 30)) i
  local -a old=() new=()
  for ((i = 0; i < n; i++)); do old+=("w$((RANDOM % 6))"); done
  for ((i = 0; i < n; i++)); do
    case $((RANDOM % 10)) in
      0) ;;
      1) new+=("c$((RANDOM % 4))") ;;
      2) new+=("${old[i]}" "a$((RANDOM % 4))") ;;
      *) new+=("${old[i]}") ;;
    esac
  done
  ((RANDOM % 5 == 0)) && new=("top" "${new[@]}")
  if ((${#old[@]})); then printf '%s\n' "${old[@]}" >old; else : >old; fi
  if ((${#new[@]})); then printf '%s\n' "${new[@]}" >new; else : >new; fi
  if (($2)); then
    ((RANDOM % 6 == 0)) && [[ -s old ]] && truncate -s -1 old
    ((RANDOM % 6 == 0)) && [[ -s new ]] && truncate -s -1 new
  fi
  return 0
}

# patch without a terminal, so that a question could only take its default.
run_patch() {
  # shellcheck disable=SC2086
  setsid -w $patch "$@" </dev/null >stdout 2>stderr
}

fail() {
  echo "seed $seed format '$format': $1"
  cat stdout stderr p
  exit 1
}

formats=("" -c -u -e -U0 -C0 -C1 -U1)
for ((seed = 1; seed <= seeds; seed++)); do
  for format in "${formats[@]}"; do
    ed=0
    [[ $format == -e ]] && ed=1
    # An ed script always ends its result with a newline: its pairs keep theirs.
    make_pair "$seed" $((!ed))
    # shellcheck disable=SC2086
    $diff $format old new >p && continue
    run_patch -s -b -z .keep -o out old p || fail "forward, status $?"
    cmp -s out new || fail "forward, wrong result"
    ((ed)) && continue
    run_patch -s -b -z .keep -R -o back new p || fail "reverse, status $?"
    cmp -s back old || fail "reverse, wrong result"
  done
done
rm -f ./*.keep
exit 0
