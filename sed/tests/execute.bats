#!/usr/bin/env bats
# The executor: addresses and ranges, the commands, several inputs, the last line.
load "$SUITE_TESTLIB/common"
load helpers

setup() {
  common_setup
  printf 'a\nb\nc\n' > abc
  printf 'd\ne\n' > de
}

@test "a last line without a newline gets one; NUL bytes pass through" {
  sed_case $'a\nb' $'a\na\nb\nb\n' p
  sed_case "" "" p
  printf 'a\0b\nc\n' > in
  STDIN=in suite sed p
  expect_status 0
  cmp stdout <(printf 'a\0b\na\0b\nc\nc\n')
}

@test "line-number and last-line addresses, with negation" {
  while IFS='|' read -r script want; do
    printf -v want '%b' "$want"
    sed_case $'1\n2\n3\n4\n' "$want" -n "$script" || return 1
  done <<'TABLE'
2p|2\n
$p|4\n
2!p|1\n3\n4\n
$!p|1\n2\n3\n
2,3p|2\n3\n
2,1p|2\n
3,$p|3\n4\n
$,1p|4\n
2,3!p|1\n4\n
0p|
5p|
1!!p|2\n3\n4\n
TABLE
}

@test "ranges stay open across inputs, and line numbers run on" {
  suite sed -n '2,4p' abc de
  expect_run 0 $'b\nc\nd\n' ""
  suite sed = abc de
  expect_run 0 $'1\na\n2\nb\n3\nc\n4\nd\n5\ne\n' ""
}

@test "\$ is the last line of the last input only" {
  suite sed -n '$p' abc de
  expect_run 0 $'e\n' ""
  suite sed '$d' de abc
  expect_run 0 $'d\ne\na\nb\n' ""
}

@test "N joins lines across inputs; at the very end it ends without printing" {
  suite sed N abc de
  expect_run 0 $'a\nb\nc\nd\n' ""
  suite sed -n 'N;l' abc de
  expect_run 0 $'a\\012b$\nc\\012d$\n' ""
  suite sed N abc
  expect_run 0 $'a\nb\n' ""
  suite sed '$!N;s/\n/-/' abc
  expect_run 0 $'a-b\nc\n' ""
}

@test "n prints once and continues in the next input" {
  suite sed n abc de
  expect_run 0 $'a\nb\nc\nd\ne\n' ""
  suite sed -n 'n;p' abc de
  expect_run 0 $'b\nd\n' ""
  suite sed 'n;d' abc
  expect_run 0 $'a\nc\n' ""
  # A pending n waits through a missing input.
  suite sed -n 'n;p' abc missing de
  expect_run 1 $'b\nd\n' $'Can\'t open missing\n'
}

@test "q prints the pattern space and the append queue, then stops" {
  suite sed 2q abc de
  expect_run 0 $'a\nb\n' ""
  suite sed -n 2q abc
  expect_run 0 "" ""
  suite sed $'1a\\\nafter\n1q' abc
  expect_run 0 $'a\nafter\n' ""
  suite sed 4q abc de
  expect_run 0 $'a\nb\nc\nd\n' ""
}

@test "D removes the first line and restarts without reading or printing" {
  sed_case $'a\nb\nc\n' $'3\n3\n3\n' $'1{N;N;}\n=\nD'
  sed_case $'a\nb\nc\nd\n' $'a\nb\nc\nd\n' '$!N;P;D'
  sed_case $'a\n' "" 'D'
}

@test "c prints its text once per range, at the range's end" {
  sed_case $'a\nb\nc\nd\n' $'a\nX\nd\n' $'2,3c\\\nX'
  sed_case $'a\nb\nc\nd\n' $'X\nX\nX\nX\n' $'c\\\nX'
  sed_case $'a\nb\nc\nd\n' $'a\nX\n' $'2,$c\\\nX'
  sed_case $'a\nb\nc\n' $'a\nX\n' $'/b/,/nomatch/c\\\nX'
  sed_case $'a\nb\nc\n' $'X\nb\nX\n' $'2!c\\\nX'
}

@test "regular-expression ranges" {
  sed_case $'ab\nx\nb\ny\n' $'ab\nx\nb\n' -n '/a/,/b/p'
  sed_case $'a\nb\na\nc\nb\n' $'a\nb\na\nc\nb\n' -n '/a/,/b/p'
  sed_case $'x\na\ny\nb\nz\n' $'a\ny\nb\n' -n '/a/,/b/p'
  sed_case $'x\na\ny\nb\nz\n' $'a\ny\n' -n '/a/,3p'
  sed_case $'1\n2\n3\n4\n' $'2\n' -n '/2/,1p'
  sed_case $'1\n2\n3\n4\n' $'1\n2\n' -n '1,/./p'
}

@test "i, a and r: immediate text, and the queue flushed after the cycle in order" {
  printf 'file\n' > r.txt
  printf 'no newline' > partial.txt
  printf '1{\ni\\\nI\na\\\nA\nr r.txt\na\\\nB\n}\n2r partial.txt\n2r missing\n' > s.sed
  sed_case $'one\ntwo\n' $'I\none\nA\nfile\nB\ntwo\nno newline' -f s.sed
  # n and N flush the queue before they read.
  sed_case $'one\ntwo\n' $'one\nA\ntwo\n' $'1a\\\nA\nn'
  sed_case $'one\ntwo\n' $'A\none\ntwo\n' $'1a\\\nA\nN'
  # D does not.
  sed_case $'one\ntwo\n' $'one\ntwo\nA\n' $'1{N;a\\\nA\n}\nP;D'
}

@test "w writes the pattern space up to a NUL; p writes all of it" {
  printf 'a\0b\nc\n' > in
  STDIN=in suite sed -n 'w out'
  expect_run 0 "" ""
  expect_file $'a\nc\n' out
}

@test "hold space commands" {
  while IFS='|' read -r script want; do
    printf -v want '%b' "$want"
    sed_case $'a\nb\nc\n' "$want" "$script" || return 1
  done <<'TABLE'
x|\na\nb\n
G|a\n\nb\n\nc\n\n
1h;2g|a\na\nc\n
h;G|a\na\nb\nb\nc\nc\n
1h;1!H;$!d;x|a\nb\nc\n
1!G;h;$!d|c\nb\na\n
H;$!d;x|\na\nb\nc\n
TABLE
}

@test "branches, blocks and t" {
  sed_case $'a\nb\n' "" -n $'b\np;p'
  sed_case $'a\nb\n' $'a\nb\n' -n $'bx\np\n:x\np'
  # A label runs to the end of the line, so "b;p" branches to the label ";p".
  sed_fails 2 $'Undefined label: ;p\n' 'b;p'
  sed_case $'a\nb\nc\n' $'a\nc\n' -n '2!{p}'
  sed_case $'a\nb\nc\n' $'b\n' -n '2{p}'
  sed_case $'a\nb\nc\n' $'a\nc\n' -n $'2{b\n}\np'
  sed_case $'a\nb\nc\n' $'a\nb\n' -n $'/b/!{\np;b\n}\np;q'
  sed_case $'aaa\n' $'bbb\n' $':x\ns/a/b/\ntx'
  # t looks only at substitutions since the last line was read or the last t jump.
  sed_case $'ab\ncd\n' $'xb\nno:cd\n' $'s/a/x/\nn\nty\ns/^/no:/\n:y'
  sed_case $'ab\n' $'xb\nxb\n' $'s/a/x/;ty\n:y\nty\np'
}

@test "=, l, P and p" {
  sed_case $'a\nb\n' $'1\na\n2\nb\n' =
  sed_case $'a\nb\n' $'a\n' -n 'N;P'
  sed_case $'a\nb\n' $'a\nb\na\nb\n' 'N;p'
  sed_case $'a\tb\n' $'a\\tb$\na\tb\n' l
}

@test "y maps characters, multibyte ones included" {
  sed_case $'hello world\n' $'HELLO WORLD\n' 'y/abcdefghijklmnopqrstuvwxyz/ABCDEFGHIJKLMNOPQRSTUVWXYZ/'
  sed_case $'aé€\n' $'éa€\n' 'y/aé/éa/'
  sed_case $'naïve\n' $'na-ve\n' 'y/ï/-/'
  sed_case $'a\xffé\n' $'b\xffé\n' 'y/a/b/'
  sed_case $'a\xffé\n' $'€\xffe\n' 'y/aé/€e/'
}
