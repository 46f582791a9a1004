#!/usr/bin/env bats
# Review of the front end: behaviour found to differ from what users rely on.
load "$SUITE_TESTLIB/common"

@test "a program file that cannot be read is fatal, not an empty program" {
  mkdir dir
  echo 'BEGIN { print "first" }' > first.awk
  suite awk -f dir
  expect_run 2 "" $'awk: can\'t open file dir\n source line number 1 source file dir\n'
  suite awk -f first.awk -f dir
  expect_run 2 "" $'awk: can\'t open file dir\n source line number 1 source file dir\n context is\n\tBEGIN { print "first" } >>> \n <<< \n'
}

@test "an escaped newline inside a regular expression literal counts as a source line" {
  suite awk $'BEGIN { x = /a\\\nb/\ny = = 1 }'
  expect_run 2 "" $'awk: syntax error at source line 3\n context is\n\ty = >>>  = <<<  1 }\nawk: illegal statement at source line 3\n'
}
