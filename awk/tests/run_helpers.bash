# Helpers for the interpreter's tests: tables of program, input and output.
load "$SUITE_TESTLIB/common"

# awk keeps its tables and the strings of its special variables until exit,
# by design; a sanitizer build must not count them as leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# awk_case PROGRAM INPUT WANT [ARG...]: runs the program over the input on
# standard input and expects WANT on standard output, nothing on standard
# error and status 0.
awk_case() {
  local prog=$1 input=$2 want=$3
  shift 3
  printf '%s' "$input" >in
  STDIN=in suite awk "$@" "$prog"
  if [[ $status != 0 ]] || ! cmp -s <(printf '%s' "$want") stdout || [[ -s stderr ]]; then
    echo "program: $prog"
    echo "input:   $(printf '%q' "$input")"
    echo "want:    $(printf '%q' "$want")"
    echo "got:     $(printf '%q' "$(cat stdout; echo .)")"
    echo "status:  $status"
    echo "stderr:"; cat stderr
    return 1
  fi
}

# awk_cases: reads cases from standard input, three lines each (program,
# input, output; \n and \t in input and output are decoded), separated by
# a line holding only "--".
awk_cases() {
  local prog input want sep
  while IFS= read -r prog && IFS= read -r input && IFS= read -r want; do
    input=$(printf '%b.' "$input")
    want=$(printf '%b.' "$want")
    awk_case "$prog" "${input%.}" "${want%.}" || return 1
    IFS= read -r sep || break
  done
}
