# Shared helpers for the program tests. Load with:  load "$SUITE_TESTLIB/common"
#
# Every test runs in a directory of its own.  `suite NAME ARG...` runs the suite's program NAME
# from the build tree (through the emulator on a cross build) with argv[0] set to NAME, standard
# input from $STDIN or /dev/null, and leaves its standard output in ./stdout, its standard error in
# ./stderr and its exit status in $status.  `suite_as ARGV0 NAME ARG...` sets another argv[0].

: "${SUITE_BIN:?SUITE_BIN must name the bin directory of the build tree}"
# The programs keep their long-lived tables until exit by design.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# A test file that needs more setup defines its own setup() after loading this and calls this first.
common_setup() {
  cd "$BATS_TEST_TMPDIR" || return 1
  export TZ=UTC LC_ALL=C.UTF-8
  unset POSIXLY_CORRECT
}
setup() { common_setup; }

# The path of a program of the suite, checked to exist so that no machine tool stands in for it.
suite_path() {
  [[ -x "$SUITE_BIN/$1" ]] || { echo "not built: $SUITE_BIN/$1" >&2; return 1; }
  printf '%s\n' "$SUITE_BIN/$1"
}

suite_as() {
  local argv0=$1 name=$2 path
  shift 2
  path=$(suite_path "$name") || return 1
  if [[ -n "${SUITE_EMULATOR:-}" ]]; then
    # shellcheck disable=SC2086
    $SUITE_EMULATOR -0 "$argv0" "$path" "$@" <"${STDIN:-/dev/null}" >stdout 2>stderr && status=0 || status=$?
  else
    (exec -a "$argv0" "$path" "$@") <"${STDIN:-/dev/null}" >stdout 2>stderr && status=0 || status=$?
  fi
  return 0
}

suite() { suite_as "$1" "$@"; }

# A command line that runs a suite program, for pipelines and for programs that run programs.
suite_cmd() {
  local path
  path=$(suite_path "$1") || return 1
  if [[ -n "${SUITE_EMULATOR:-}" ]]; then
    printf '%s -0 %s %s' "$SUITE_EMULATOR" "$1" "$path"
  else
    printf '%s' "$path"
  fi
}

# Exact comparisons; a mismatch shows both sides.
expect_file() {
  local want=$1 file=$2
  if ! cmp -s <(printf '%s' "$want") "$file"; then
    echo "--- expected $file"; printf '%s' "$want" | od -c | head -40
    echo "--- actual $file"; od -c "$file" | head -40
    return 1
  fi
}
expect_stdout() { expect_file "$1" stdout; }
expect_stderr() { expect_file "$1" stderr; }
expect_status() {
  [[ "$status" == "$1" ]] || { echo "status $status, expected $1"; echo "stderr:"; cat stderr; return 1; }
}

# expect_run STATUS STDOUT STDERR: the three results of the last `suite` run.
expect_run() {
  expect_status "$1" && expect_stdout "$2" && expect_stderr "$3"
}
