#!/usr/bin/env bats
# Options, operands, messages and exit statuses.
load "$SUITE_TESTLIB/common"

USAGE='usage: diff [-abdipTtw] [-c | -e | -f | -n | -q | -u] [-I pattern] [-L label]
            file1 file2
       diff [-abdipTtw] [-I pattern] [-L label] -C number file1 file2
       diff [-abditw] [-I pattern] -D string file1 file2
       diff [-abdipTtw] [-I pattern] [-L label] -U number file1 file2
       diff [-abdiNPprsTtw] [-c | -e | -f | -n | -q | -u] [-I pattern]
            [-L label] [-S name] [-X file] [-x pattern] dir1 dir2
'

setup() {
  common_setup
  seq 1 20 > a
  sed 10s/10/ten/ a > b
}

# The first line of the unified hunk for the pair a, b under the given options.
hunk_line() {
  suite diff "$@" a b
  expect_status 1 || return 1
  grep '^@@' stdout
}

@test "context numbers from -C, -U, long options and digits after -c and -u" {
  while IFS='|' read -r opts want; do
    # shellcheck disable=SC2086
    suite diff $opts -L x -L y a b
    expect_status 1
    [[ "$(grep -m1 -E '^(@@|\*\*\* [0-9])' stdout)" == "$want" ]] || { echo "case: $opts"; cat stdout; return 1; }
  done <<'TABLE'
-c|*** 7,13 ****
-c5|*** 5,15 ****
-C 5|*** 5,15 ****
-C5|*** 5,15 ****
--context|*** 7,13 ****
--context=1|*** 9,11 ****
-u|@@ -7,7 +7,7 @@
-u12|@@ -1,20 +1,20 @@
-u1|@@ -9,3 +9,3 @@
-U 0|@@ -10 +10 @@
-U0|@@ -10 +10 @@
--unified|@@ -7,7 +7,7 @@
--unified=2|@@ -8,5 +8,5 @@
-ac1|*** 9,11 ****
-u10|@@ -1,20 +1,20 @@
-u9|@@ -1,19 +1,19 @@
TABLE
  # An empty number is 0.
  suite diff -U '' -L x -L y a b
  expect_status 1
  grep -qx '@@ -10 +10 @@' stdout
  suite diff --unified= -L x -L y a b
  expect_status 1
  grep -qx '@@ -10 +10 @@' stdout
}

@test "bad context numbers and misplaced digits are usage errors" {
  for args in "-C 2147483647" "-C -1" "-C 3x" "-U abc" "-5" "-c -5" "-a5" "-u -1" "-c99999999999" \
              "--context=x" "-u2147483648"; do
    # shellcheck disable=SC2086
    suite diff $args a b
    expect_run 2 "" "$USAGE" || { echo "case: $args"; return 1; }
  done
  suite diff -C 2147483646 a b
  expect_status 1
}

@test "digits after an operand still belong to their option word" {
  suite diff a -u1 b
  expect_status 1
  grep -qx '@@ -9,3 +9,3 @@' stdout
}

@test "options after operands, unless POSIXLY_CORRECT is set" {
  suite diff a b -q
  expect_run 1 $'Files a and b differ\n' ""
  POSIXLY_CORRECT=1 suite diff a b -q
  expect_run 2 "" "$USAGE"
  POSIXLY_CORRECT=1 suite diff -q a b
  expect_run 1 $'Files a and b differ\n' ""
}

@test "unknown options, -l, missing arguments and operand counts" {
  suite diff -z a b
  expect_run 2 "" "diff: invalid option -- z
$USAGE"
  POSIXLY_CORRECT=1 suite diff -z a b
  expect_run 2 "" "diff: illegal option -- z
$USAGE"
  suite diff -l a b
  expect_run 2 "" "$USAGE"
  suite diff --nonsense a b
  expect_run 2 "" "diff: unknown option -- nonsense
$USAGE"
  suite diff a b -D
  expect_run 2 "" "diff: option requires an argument -- D
$USAGE"
  suite diff --help a b
  expect_status 2
  suite diff a
  expect_run 2 "" "$USAGE"
  suite diff a b c
  expect_run 2 "" "$USAGE"
  suite diff
  expect_run 2 "" "$USAGE"
}

@test "-h changes nothing" {
  suite diff -h a b
  expect_run 1 $'10c10\n< 10\n---\n> ten\n' ""
}

@test "a third label is a usage error" {
  suite diff -L 1 -L 2 -L 3 -u a b
  expect_run 2 "" "$USAGE"
}

@test "-I ignores changes whose lines all match one of the patterns" {
  printf 'keep\nfoo 1\nbar 1\nkeep\nother\n' > i1
  printf 'keep\nfoo 2\nbar 2\nkeep\nOTHER\n' > i2
  suite diff -I foo -I bar i1 i2
  expect_run 1 $'5c5\n< other\n---\n> OTHER\n' ""
  # One line that does not match lets the whole change through.
  suite diff -I foo i1 i2
  expect_status 1
  expect_stdout $'2,3c2,3\n< foo 1\n< bar 1\n---\n> foo 2\n> bar 2\n5c5\n< other\n---\n> OTHER\n'
  # Extended syntax: the alternatives are one expression.
  suite diff --ignore-matching-lines='^(foo|bar) [0-9]$' -I 'other|OTHER' i1 i2
  expect_run 0 "" ""
  suite diff -s -I '^(foo|bar|other|OTHER)' i1 i2
  expect_run 0 $'Files i1 and i2 are identical\n' ""
}

@test "a bad ignore expression is fatal" {
  suite diff -I 'a(' a b
  expect_status 2
  [[ "$(cat stderr)" == "diff: a(: "* ]]
  [[ ! -s stdout ]]
}

@test "operand errors" {
  suite diff a missing
  expect_run 2 "" "diff: missing: No such file or directory
"
  mkdir dir
  STDIN=a suite diff - dir
  expect_run 2 "" "diff: can't compare - to a directory
"
  STDIN=a suite diff dir -
  expect_run 2 "" "diff: can't compare - to a directory
"
  mkdir dir2
  suite diff -D X dir dir2
  expect_run 2 "" "diff: -D option not supported with directories
"
}

@test "a directory and a file compare the file of the same name inside the directory" {
  mkdir dir
  cp b dir/a
  suite diff a dir
  expect_run 1 $'10c10\n< 10\n---\n> ten\n' ""
  suite diff dir a
  expect_run 1 $'10c10\n< ten\n---\n> 10\n' ""
  suite diff dir b
  expect_run 2 "" "diff: dir/b: No such file or directory
"
}

@test "standard input on one or both sides" {
  STDIN=b suite diff a -
  expect_run 1 $'10c10\n< 10\n---\n> ten\n' ""
  STDIN=b suite diff - -
  expect_run 0 "" ""
  # A pipe is copied first; the labels keep the output free of the copy's time.
  run bash -c "sed 10s/10/ten/ a | $(suite_cmd diff) -u -L x -L y a -"
  [[ "$status" == 1 ]]
  [[ "$output" == "--- x
+++ y
@@ -7,7 +7,7 @@
 7
 8
 9
-10
+ten
 11
 12
 13" ]]
}

@test "a file that cannot be read is trouble, never identical" {
  # /proc/self/mem is a regular file whose first page fails to read.
  [[ -r /proc/self/mem ]] || skip "no /proc"
  suite diff -s a /proc/self/mem
  expect_run 2 "" "diff: /proc/self/mem: Input/output error
"
  # Equal sizes take the byte-by-byte identity test first.
  : > empty
  suite diff -s empty /proc/self/mem
  expect_run 2 "" "diff: /proc/self/mem: Input/output error
"
  suite diff -s a unreadable_missing_file
  expect_status 2
  [[ ! -s stdout ]]
}
