#!/usr/bin/env bats
# Faults found in review, each with the sound behaviour.
load "$SUITE_TESTLIB/common"
load helpers

@test "a w file that is standard output shares its stream: nothing lost, order kept" {
  printf 'a\nb\n' > f
  local sed
  sed=$(sed_command)
  $sed 'w /dev/stdout' f > out
  expect_file $'a\na\nb\nb\n' out
  # An appending redirection keeps what the file held.
  printf 'old\n' > out
  $sed -n 's/a/X/w /dev/stdout' f >> out
  expect_file $'old\nX\n' out
  # The file standard output was redirected to, by its own name.
  $sed -n 'p;w out' f > out
  expect_file $'a\na\nb\nb\n' out
  # Through a pipe, lines interleave with p in cycle order.
  $sed -n 'p;w /dev/stdout' f | cat > out
  expect_file $'a\na\nb\nb\n' out
}

@test "two names for one w file share one stream" {
  printf 'a\nb\n' > f
  suite sed -n -e 'w out' -e 's/^/x/w ./out' f
  expect_run 0 "" ""
  expect_file $'a\nxa\nb\nxb\n' out
}
