#!/usr/bin/env bats
# Where run-time messages say they happened: input record, file, source line.
load "$SUITE_TESTLIB/common"
# awk keeps its tables and strings until exit; leak reports say nothing.
export ASAN_OPTIONS=detect_leaks=0

setup() {
  common_setup
  printf 'a\nb\n' > data
}

@test "a fatal error on a record names the record, the file and the source line" {
  suite awk 'NR == 2 { x = 1 / 0 }' data
  expect_run 2 "" $'awk: division by zero\n input record number 2, file data\n source line number 1\n'
}

@test "standard input read without operands has an empty file name; - has none" {
  STDIN=data suite awk 'NR == 2 { x = 1 / 0 }'
  expect_run 2 "" $'awk: division by zero\n input record number 2, file \n source line number 1\n'
  STDIN=data suite awk 'NR == 2 { x = 1 / 0 }' -
  expect_run 2 "" $'awk: division by zero\n input record number 2\n source line number 1\n'
}

@test "the record number is the file's own, and the line that of the statement" {
  suite awk 'FNR == 1 && NR == 3 {
  y = 1
  x = 1 / 0
}' data data
  expect_run 2 "" $'awk: division by zero\n input record number 1, file data\n source line number 3\n'
}

@test "before any record only the source line is given" {
  suite awk 'BEGIN { x = 1 / 0 }'
  expect_run 2 "" $'awk: division by zero\n source line number 1\n'
}

@test "warnings give the same location and the program goes on" {
  suite awk 'BEGIN { x = log(-1); print "after " x }'
  expect_run 0 $'after 1\n' $'awk: log argument out of domain\n source line number 1\n'
}

@test "standard output is flushed before a message" {
  suite awk 'BEGIN { printf "partial"; x = 1 / 0 }'
  expect_run 2 "partial" $'awk: division by zero\n source line number 1\n'
}

@test "a floating-point exception signal is fatal with its cause" {
  # Sent by kill, the signal's code is 0: "Unknown error".
  command=$(suite_cmd awk)
  # shellcheck disable=SC2086
  $command 'BEGIN { while (1) {} }' 2>stderr &
  pid=$!
  sleep 0.5
  kill -FPE "$pid"
  wait "$pid" && status=0 || status=$?
  expect_status 2
  grep -q ': floating point exception: Unknown error$' stderr
}
