#!/usr/bin/env bats
# The line-matching engine: identity and binary tests, the candidate search, the check pass.
load "$SUITE_TESTLIB/common"

@test "two empty files are identical; empty against three lines is one insertion" {
  : > e1
  : > e2
  printf 'a\nb\nc\n' > three
  suite diff -s e1 e2
  expect_run 0 $'Files e1 and e2 are identical\n' ""
  suite diff e1 three
  expect_run 1 $'0a1,3\n> a\n> b\n> c\n' ""
}

@test "binary files: a NUL in the first 1024 bytes, unless -a" {
  printf 'a\0b\nline\n' > bin1
  printf 'a\0c\nline\n' > bin2
  suite diff bin1 bin2
  expect_run 1 $'Binary files bin1 and bin2 differ\n' ""
  suite diff -q bin1 bin2
  expect_run 1 $'Binary files bin1 and bin2 differ\n' ""
  suite diff -a bin1 bin2
  expect_status 1
  printf '1c1\n< a\0b\n---\n> a\0c\n' > want
  cmp want stdout
  # Equal bytes are identical before the binary test.
  cp bin1 copy
  suite diff -s bin1 copy
  expect_run 0 $'Files bin1 and copy are identical\n' ""
  # A NUL past the first 1024 bytes leaves the file text.
  { head -c 1024 /dev/zero | tr '\0' x; printf '\n\0\n'; } > late1
  { head -c 1024 /dev/zero | tr '\0' x; printf '\nz\n'; } > late2
  suite diff late1 late2
  expect_status 1
  printf '2c2\n< \0\n---\n> z\n' > want
  cmp want stdout
  printf 'text\n' > text
  suite diff text bin1
  expect_run 1 $'Binary files text and bin1 differ\n' ""
}

@test "the match kept is the one the candidate search reaches last" {
  printf 'a\nb\n' > ab
  printf 'b\na\n' > ba
  suite diff ab ba
  expect_run 1 $'1d0\n< a\n2a2\n> a\n' ""
  printf 'a\nb\nc\n' > abc
  printf 'c\nb\na\n' > cba
  suite diff abc cba
  expect_run 1 $'1,2d0\n< a\n< b\n3a2,3\n> b\n> a\n' ""
}

@test "equal hashes of different lines are told apart by the check pass" {
  # 'A' 0x80 and 'B' 0x01 hash alike: 65 * 127 + 128 = 66 * 127 + 1.
  printf 'same\nA\x80\nend\n' > h1
  printf 'same\nB\x01\nend\n' > h2
  suite diff h1 h2
  expect_run 1 $'2c2\n< A\x80\n---\n> B\x01\n' ""
}

@test "-b, -w and -i" {
  printf 'a  b\nx\n' > s1
  printf 'a b\nx\n' > s2
  printf 'ab\nx\n' > s3
  printf '  a b \nx\n' > s4
  # One row per case: options, file1, file2, status.
  while read -r opts f1 f2 want; do
    # shellcheck disable=SC2086
    suite diff $opts "$f1" "$f2"
    [[ "$status" == "$want" ]] || { echo "case: $opts $f1 $f2: $status"; cat stdout; return 1; }
  done <<'TABLE'
-- s1 s2 1
-b s1 s2 0
-w s1 s2 0
-b s2 s3 1
-w s2 s3 0
-b s2 s4 1
-w s1 s4 0
--ignore-space-change s1 s2 0
--ignore-all-space s3 s4 0
TABLE
  printf 'Hello_[\n' > c1
  printf 'hELLO\x7f{\n' > c2
  suite diff c1 c2
  expect_status 1
  suite diff -i c1 c2
  expect_run 0 "" ""
  # Only 0x40 to 0x5f fold: 0x60 and 0x40 are not a pair the other way.
  printf 'a`\n' > c3
  printf 'A@\n' > c4
  suite diff -i c3 c4
  expect_run 0 "" ""
  printf '\x7e\n' > c5
  printf '\x5e\n' > c6
  suite diff -i c5 c6
  expect_run 0 "" ""
  printf '\x3f\n' > c7
  printf '\x1f\n' > c8
  suite diff -i c7 c8
  expect_status 1
  suite diff -ib -L x -L y -u s1 c1
  expect_status 1
}

@test "-b keeps the offsets of the lines it matched" {
  printf 'one\ntwo  \nthree\nfour\n' > b1
  printf 'one\ntwo\nthree\nFOUR\n' > b2
  suite diff -b b1 b2
  expect_run 1 $'4c4\n< four\n---\n> FOUR\n' ""
  suite diff -w -U1 -L x -L y b1 b2
  expect_run 1 $'--- x\n+++ y\n@@ -3,2 +3,2 @@\n three\n-four\n+FOUR\n' ""
}

@test "standard input: a regular file is read in place, a pipe or fifo is copied" {
  printf 'a\nb\n' > f1
  printf 'a\nc\n' > f2
  touch -d '2001-02-03 04:05:06' f1
  STDIN=f1 suite diff -u - f2
  expect_status 1
  [[ "$(head -1 stdout)" == $'--- -\tSat Feb  3 04:05:06 2001' ]]
  run bash -c "cat f1 | $(suite_cmd diff) - f2"
  [[ "$status" == 1 && "$output" == $'2c2\n< b\n---\n> c' ]]
  mkfifo fifo
  printf 'a\nc\n' > fifo &
  suite diff f1 fifo
  wait
  expect_run 1 $'2c2\n< b\n---\n> c\n' ""
}

@test "the copy of a pipe goes to the temporary directory and leaves no file behind" {
  touch marker
  run bash -c "printf 'x\n' | $(suite_cmd diff) - /dev/null"
  [[ "$status" == 1 && "$output" == $'1d0\n< x' ]]
  [[ -z "$(find /tmp/ -maxdepth 1 -name 'diff-*' -newer marker)" ]]
}

@test "-d finds a diff no longer than the capped search on many repeated lines" {
  # 2000 blank lines with changes scattered between them.
  for i in $(seq 1 2000); do
    if (( i % 97 == 0 )); then echo "old $i"; else echo; fi
  done > r1
  for i in $(seq 1 2000); do
    if (( i % 89 == 0 )); then echo "new $i"; elif (( i % 7 == 0 )); then :; else echo; fi
  done > r2
  suite diff r1 r2
  expect_status 1
  capped=$(grep -c '^[<>]' stdout)
  suite diff -d r1 r2
  expect_status 1
  minimal=$(grep -c '^[<>]' stdout)
  (( minimal <= capped ))
}
