#!/usr/bin/env bats
# Every output style over one small pair: an insertion, a deletion and a change.
load "$SUITE_TESTLIB/common"

# Expected output written with backslash escapes, kept exact to the last newline.
expect_escaped() {
  local want
  want=$(printf '%b.' "$2")
  expect_file "${want%.}" "$1"
}

setup() {
  common_setup
  printf '%s\n' 1 2 3 4 5 6 7 8 9 10 > old
  printf '%s\n' 1 2 3 x y 4 6 7 8c 9 10 > new
  touch -d '2020-01-02 03:04:05' old
  touch -d '2021-06-07 08:09:10' new
}

@test "normal" {
  suite diff old new
  expect_run 1 $'3a4,5\n> x\n> y\n5d6\n< 5\n8c9\n< 8\n---\n> 8c\n' ""
}

@test "ed goes backwards" {
  suite diff -e old new
  expect_run 1 $'8c\n8c\n.\n5d\n3a\nx\ny\n.\n' ""
}

@test "forward ed" {
  suite diff -f old new
  expect_run 1 $'a3\nx\ny\n.\nd5\nc8\n8c\n.\n' ""
}

@test "rcs" {
  suite diff -n old new
  expect_run 1 $'a3 2\nx\ny\nd5 1\nd8 1\na8 1\n8c\n' ""
}

@test "context, with file times" {
  suite diff -c old new
  expect_run 1 "*** old	Thu Jan  2 03:04:05 2020
--- new	Mon Jun  7 08:09:10 2021
***************
*** 1,10 ****
  1
  2
  3
  4
- 5
  6
  7
! 8
  9
  10
--- 1,11 ----
  1
  2
  3
+ x
+ y
  4
  6
  7
! 8c
  9
  10
" ""
}

@test "unified, with file times" {
  suite diff -u old new
  expect_run 1 "--- old	Thu Jan  2 03:04:05 2020
+++ new	Mon Jun  7 08:09:10 2021
@@ -1,10 +1,11 @@
 1
 2
 3
+x
+y
 4
-5
 6
 7
-8
+8c
 9
 10
" ""
}

@test "ifdef merges both files" {
  suite diff -D NEW old new
  expect_run 1 "1
2
3
#ifdef NEW
x
y
#endif /* NEW */
4
#ifndef NEW
5
#endif /* NEW */
6
7
#ifndef NEW
8
#else /* NEW */
8c
#endif /* NEW */
9
10
" ""
}

@test "brief and the identical report" {
  suite diff -q old new
  expect_run 1 $'Files old and new differ\n' ""
  cp old same
  suite diff -q -s old same
  expect_run 0 $'Files old and same are identical\n' ""
  suite diff old same
  expect_run 0 "" ""
}

@test "the last format option wins" {
  suite diff -u -e old new
  expect_run 1 $'8c\n8c\n.\n5d\n3a\nx\ny\n.\n' ""
  suite diff -e --unified=0 old new
  expect_status 1
  expect_stdout "--- old	Thu Jan  2 03:04:05 2020
+++ new	Mon Jun  7 08:09:10 2021
@@ -3,0 +4,2 @@
+x
+y
@@ -5 +6,0 @@
-5
@@ -8 +9 @@
-8
+8c
"
}

@test "labels replace names and times, each file on its own" {
  suite diff -L first -L second -u old new
  expect_status 1
  [[ "$(head -2 stdout)" == $'--- first\n+++ second' ]]
  suite diff --label=first -c old new
  expect_status 1
  [[ "$(head -2 stdout)" == $'*** first\n--- new\tMon Jun  7 08:09:10 2021' ]]
}

@test "ranges of empty files and one-line changes" {
  : > empty
  printf 'a\nb\nc\n' > three
  # One row per case: options, file1, file2, expected output.
  while IFS='|' read -r opts f1 f2 want; do
    # shellcheck disable=SC2086
    suite diff $opts "$f1" "$f2"
    expect_status 1
    expect_escaped stdout "$want" || { echo "case: $opts $f1 $f2"; return 1; }
  done <<'TABLE'
|empty|three|0a1,3\n> a\n> b\n> c\n
|three|empty|1,3d0\n< a\n< b\n< c\n
-e|empty|three|0a\na\nb\nc\n.\n
-e|three|empty|1,3d\n
-f|three|empty|d1 3\n
-n|three|empty|d1 3\n
-n|empty|three|a0 3\na\nb\nc\n
-U1 -L a -L b|empty|three|--- a\n+++ b\n@@ -0,0 +1,3 @@\n+a\n+b\n+c\n
-U1 -L a -L b|three|empty|--- a\n+++ b\n@@ -1,3 +0,0 @@\n-a\n-b\n-c\n
-C1 -L a -L b|empty|three|*** a\n--- b\n***************\n*** 0 ****\n--- 1,3 ----\n+ a\n+ b\n+ c\n
-C1 -L a -L b|three|empty|*** a\n--- b\n***************\n*** 1,3 ****\n- a\n- b\n- c\n--- 0 ----\n
TABLE
  printf '%s\n' 1 2 3 4 5 6 7 8 9 > nine
  sed 5s/5/five/ nine > five
  while IFS='|' read -r opts want; do
    # shellcheck disable=SC2086
    suite diff $opts nine five
    expect_status 1
    expect_escaped stdout "$want" || { echo "case: $opts"; return 1; }
  done <<'TABLE'
|5c5\n< 5\n---\n> five\n
-U0 -L a -L b|--- a\n+++ b\n@@ -5 +5 @@\n-5\n+five\n
-U1 -L a -L b|--- a\n+++ b\n@@ -4,3 +4,3 @@\n 4\n-5\n+five\n 6\n
-C0 -L a -L b|*** a\n--- b\n***************\n*** 5 ****\n! 5\n--- 5 ----\n! five\n
-f|c5\nfive\n.\n
-n|d5 1\na5 1\nfive\n
TABLE
}

@test "changes share a hunk unless more than twice the context apart" {
  seq 1 30 > base
  # Changes at 5 and 12: six unchanged lines between them.
  sed -e 5s/$/x/ -e 12s/$/x/ base > six
  # Changes at 5 and 13: seven unchanged lines between them.
  sed -e 5s/$/x/ -e 13s/$/x/ base > seven
  suite diff -u -L a -L b base six
  expect_status 1
  [[ "$(grep -c '^@@' stdout)" == 1 ]]
  grep -qx '@@ -2,14 +2,14 @@' stdout
  suite diff -u -L a -L b base seven
  expect_status 1
  [[ "$(grep '^@@' stdout)" == $'@@ -2,7 +2,7 @@\n@@ -10,7 +10,7 @@' ]]
  suite diff -c -L a -L b base seven
  expect_status 1
  [[ "$(grep -c '^\*\*\*\*\*\*\*\*' stdout)" == 2 ]]
  suite diff -C 4 -L a -L b base seven
  [[ "$(grep -c '^\*\*\*\*\*\*\*\*' stdout)" == 1 ]]
}

@test "a context hunk with only insertions prints no old lines" {
  printf 'a\nb\nc\n' > f1
  printf 'a\nb\nnew\nc\n' > f2
  suite diff -c -L 1 -L 2 f1 f2
  expect_run 1 $'*** 1\n--- 2\n***************\n*** 1,3 ****\n--- 1,4 ----\n  a\n  b\n+ new\n  c\n' ""
  suite diff -c -L 1 -L 2 f2 f1
  expect_run 1 $'*** 1\n--- 2\n***************\n*** 1,4 ****\n  a\n  b\n- new\n  c\n--- 1,3 ----\n' ""
}

@test "a huge context does not overflow the hunk ranges" {
  suite diff -C 2147483646 -L a -L b old new
  expect_status 1
  [[ "$(sed -n 4p stdout)" == '*** 1,10 ****' ]]
  grep -qx -- '--- 1,11 ----' stdout
  suite diff -U 2147483646 -L a -L b old new
  expect_status 1
  [[ "$(sed -n 3p stdout)" == '@@ -1,10 +1,11 @@' ]]
  suite diff -u2147483647 -L a -L b old new
  expect_status 1
  [[ "$(sed -n 3p stdout)" == '@@ -1,10 +1,11 @@' ]]
}

@test "missing final newline in every style" {
  printf 'a\nb' > no_nl
  printf 'a\nc\n' > nl
  while IFS='|' read -r opts want warn; do
    # shellcheck disable=SC2086
    suite diff $opts no_nl nl
    expect_status 1
    expect_escaped stdout "$want" || { echo "case: $opts"; return 1; }
    expect_escaped stderr "$warn" || { echo "case: $opts"; return 1; }
  done <<'TABLE'
|2c2\n< b\n\\ No newline at end of file\n---\n> c\n|
-U0 -L a -L b|--- a\n+++ b\n@@ -2 +2 @@\n-b\n\\ No newline at end of file\n+c\n|
-C0 -L a -L b|*** a\n--- b\n***************\n*** 2 ****\n! b\n\\ No newline at end of file\n--- 2 ----\n! c\n|
-D X|a\n#ifndef X\nb\n\\ No newline at end of file\n#else /* X */\nc\n#endif /* X */\n|
-e|2c\nc\n.\n|
TABLE
  # The other way round the missing newline is in the new text: ed-like styles warn and still
  # end the line, so that the closing "." stands on a line of its own.
  while IFS='|' read -r opts want warn; do
    # shellcheck disable=SC2086
    suite diff $opts nl no_nl
    expect_status 1
    expect_escaped stdout "$want" || { echo "case: $opts"; return 1; }
    expect_escaped stderr "$warn" || { echo "case: $opts"; return 1; }
  done <<'TABLE'
|2c2\n< c\n---\n> b\n\\ No newline at end of file\n|
-U0 -L a -L b|--- a\n+++ b\n@@ -2 +2 @@\n-c\n+b\n\\ No newline at end of file\n|
-e|2c\nb\n.\n|diff: No newline at end of file\n
-f|c2\nb\n.\n|diff: No newline at end of file\n
-n|d2 1\na2 1\nb\n|diff: No newline at end of file\n
-D X|a\n#ifndef X\nc\n#else /* X */\nb\n\\ No newline at end of file\n#endif /* X */\n|
TABLE
}

@test "the same text with and without its final newline" {
  printf 'a\nb' > no_nl
  printf 'a\nb\n' > nl
  suite diff no_nl nl
  expect_run 1 $'2c2\n< b\n\\ No newline at end of file\n---\n> b\n' ""
  suite diff -b no_nl nl
  expect_run 0 "" ""
  suite diff -w nl no_nl
  expect_run 0 "" ""
}

@test "ed text holding a lone dot" {
  printf 'x\ny\n' > f1
  printf 'x\nA\n.\nB\ny\n' > f2
  suite diff -e f1 f2
  expect_run 1 $'1a\nA\n..\n.\n3s/.//\n3a\nB\n.\n' ""
  printf 'x\n.\n' > f3
  suite diff -e f1 f3
  expect_run 1 $'2c\n..\n.\n2s/.//\n' ""
  # Without its newline the dot still may not close the text.
  printf 'x\n.' > f4
  suite diff -e f1 f4
  expect_run 1 $'2c\n..\n.\n2s/.//\n' "diff: No newline at end of file
"
}

@test "-t expands tabs, -T puts a tab after the mark" {
  printf 'abc\td\n\tx\n' > t1
  printf 'other\n' > t2
  suite diff -t t1 t2
  expect_run 1 $'1,2c1\n< abc     d\n<         x\n---\n> other\n' ""
  suite diff -T t1 t2
  expect_run 1 $'1,2c1\n<\tabc\td\n<\t\tx\n---\n>\tother\n' ""
  suite diff -T -U0 -L a -L b t1 t2
  expect_run 1 $'--- a\n+++ b\n@@ -1,2 +1 @@\n-\tabc\td\n-\t\tx\n+\tother\n' ""
  suite diff -T -C0 -L a -L b t1 t2
  expect_run 1 $'*** a\n--- b\n***************\n*** 1,2 ****\n!\tabc\td\n!\t\tx\n--- 1 ----\n!\tother\n' ""
  # ed text never carries a mark.
  suite diff -T -e t1 t2
  expect_run 1 $'1,2c\nother\n.\n' ""
}

@test "-p shows the function line above each hunk" {
  cat > c1 <<'SRC'
class Shape {
public:
  int a;
  int b;
  int c;
  int d;
  int e;
};
int main(void)
{
  return 0;
}
SRC
  sed -e 's/int d;/int dd;/' -e 's/return 0;/return 1;/' c1 > c2
  suite diff -p -U1 -L a -L b c1 c2
  expect_run 1 "--- a
+++ b
@@ -5,3 +5,3 @@ class Shape { (public)
   int c;
-  int d;
+  int dd;
   int e;
@@ -10,3 +10,3 @@ int main(void)
 {
-  return 0;
+  return 1;
 }
" ""
  suite diff -p -C1 -L a -L b c1 c2
  expect_status 1
  [[ "$(sed -n 3p stdout)" == '*************** class Shape { (public)' ]]
}

@test "-p keeps the function line of the previous hunk and cuts long lines" {
  {
    printf 'function_with_a_really_long_name_that_goes_past_the_cut(int argument)\n{\n'
    seq 1 20
    printf '}\n'
  } > f1
  sed -e 's/^5$/five/' -e 's/^15$/fifteen/' f1 > f2
  suite diff -p -U1 -L a -L b f1 f2
  expect_status 1
  [[ "$(grep '^@@' stdout)" == "@@ -6,3 +6,3 @@ function_with_a_really_long_name_that_goes_past_the_cu
@@ -16,3 +16,3 @@ function_with_a_really_long_name_that_goes_past_the_cu" ]]
  # No line starts with a letter above the hunk: no suffix.
  seq 1 10 > n1
  sed s/^5$/five/ n1 > n2
  suite diff -p -U1 -L a -L b n1 n2
  [[ "$(grep '^@@' stdout)" == "@@ -4,3 +4,3 @@" ]]
}
