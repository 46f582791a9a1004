#!/usr/bin/env bats
load "$SUITE_TESTLIB/common"

@test "finds its own identification string" {
  suite what "$SUITE_BIN/what"
  expect_run 0 "$SUITE_BIN/what:
	what.sl	1.12 (quillon) 4/14/07
" ""
}

@test "terminators end an identification" {
  printf 'x@(#)one"two\n@(#)tag>rest\n@(#)a\\b\n@(#)nl\nmore\0@(#)nul\0after@(#)end' > f
  suite what f
  expect_run 0 $'f:\n\tone\n\ttag\n\ta\n\tnl\n\tnul\n\tend\n' ""
}

@test "partial markers: a second @ starts a new match" {
  printf '@@(#)x\n@(y\n@(#\n' > f
  suite what f
  expect_run 0 $'f:\n\tx\n' ""
  printf '@(x @(# @' > g
  suite what g
  expect_run 1 $'g:\n' ""
}

@test "-s stops after the first identification, before or after the file" {
  printf '@(#)one\n@(#)two\n' > f
  for args in "-s f" "f -s"; do
    # shellcheck disable=SC2086
    suite what $args
    expect_run 0 $'f:\n\tone\n' ""
  done
  suite what f
  expect_run 0 $'f:\n\tone\n\ttwo\n' ""
}

@test "options between files, -- and a file named -s" {
  printf '@(#)a\n@(#)b\n' > f
  printf '@(#)c\n' > ./-s
  suite what f -- -s
  expect_run 0 $'f:\n\ta\n\tb\n-s:\n\tc\n' ""
  suite what f -s f
  expect_run 0 $'f:\n\ta\nf:\n\ta\n' ""
}

@test "standard input only with no arguments at all" {
  printf '@(#)in\n' > f
  STDIN=f suite what
  expect_run 0 $'\tin\n' ""
  STDIN=f suite what -s
  expect_run 1 "" ""
}

@test "a file that cannot be opened does not change the status" {
  printf '@(#)here\n' > f
  suite what missing f
  expect_run 0 $'missing:\nf:\n\there\n' $'can\'t open missing (26)\n'
  suite what missing
  expect_run 1 $'missing:\n' $'can\'t open missing (26)\n'
}

@test "an unknown option prints the usage" {
  suite what -x f
  expect_run 2 "" "Usage: what [ -s ] filename...
"
}

@test "sed shows its own identification and its library's" {
  suite what -s "$SUITE_BIN/sed"
  expect_run 0 "$SUITE_BIN/sed:
	sed_su3.sl	2.34 (quillon) 6/26/05
" ""
  suite what "$SUITE_BIN/sed"
  expect_run 0 "$SUITE_BIN/sed:
	sed_su3.sl	2.34 (quillon) 6/26/05
	libzorx.sl	1.27 (quillon) 6/26/05
" ""
}
