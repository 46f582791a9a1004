# Helpers for the sed tests. Load after the suite's common helpers.

# sed_case INPUT WANT ARG...: sed ARG... over INPUT on standard input prints WANT, status 0.
sed_case() {
  local input=$1 want=$2
  shift 2
  printf '%s' "$input" > in
  STDIN=in suite sed "$@"
  expect_run 0 "$want" "" || { echo "case: sed $*"; return 1; }
}

# sed_fails STATUS STDERR ARG...: sed ARG... (no input) prints nothing and STDERR, ends with STATUS.
sed_fails() {
  local status_want=$1 err=$2
  shift 2
  suite sed "$@"
  expect_run "$status_want" "" "$err" || { echo "case: sed $*"; return 1; }
}

# sed_shell COMMAND...: the command line of sed for shell redirections the helpers cannot make.
sed_command() {
  suite_cmd sed
}
