#!/usr/bin/env bats
# Directory comparison: merged listings, one-sided names, subdirectories, -N, -P, -S, -x, -X.
load "$SUITE_TESTLIB/common"

setup() {
  common_setup
  mkdir -p t1/sub t2/sub
  printf 'a\n' > t1/same
  cp t1/same t2/same
  printf 'x\n' > t1/diff
  printf 'y\n' > t2/diff
  printf 'o\n' > t1/only1
  printf 'p\n' > t2/only2
  printf 's\n' > t1/sub/f
  printf 't\n' > t2/sub/f
}

@test "names on one side, differing files and common subdirectories" {
  suite diff t1 t2
  expect_run 1 "diff t1/diff t2/diff
1c1
< x
---
> y
Only in t1: only1
Only in t2: only2
Common subdirectories: t1/sub and t2/sub
" ""
  # A trailing slash on an operand is not doubled.
  suite diff -s t1/ t2
  expect_run 1 "diff -s t1/diff t2/diff
1c1
< x
---
> y
Only in t1: only1
Only in t2: only2
Files t1/same and t2/same are identical
Common subdirectories: t1/sub and t2/sub
" ""
}

@test "-r enters subdirectories; the header line names the options, also under -q" {
  suite diff -r t1 t2
  expect_run 1 "diff -r t1/diff t2/diff
1c1
< x
---
> y
Only in t1: only1
Only in t2: only2
diff -r t1/sub/f t2/sub/f
1c1
< s
---
> t
" ""
  suite diff t1 -q --recursive -- t2
  expect_run 1 "diff -q --recursive t1/diff t2/diff
Files t1/diff and t2/diff differ
Only in t1: only1
Only in t2: only2
diff -q --recursive t1/sub/f t2/sub/f
Files t1/sub/f and t2/sub/f differ
" ""
  rm t1/diff t2/diff t1/only1 t2/only2 t2/sub/f
  cp t1/sub/f t2/sub/f
  suite diff -r t1 t2
  expect_run 0 "" ""
}

@test "-N compares a one-sided file with an empty one, -P only when it is on the second side" {
  suite diff -N -u -L a -L b t1 t2
  expect_status 1
  expect_stdout "diff -N -u -L a -L b t1/diff t2/diff
--- a
+++ b
@@ -1 +1 @@
-x
+y
diff -N -u -L a -L b t1/only1 t2/only1
--- a
+++ b
@@ -1 +0,0 @@
-o
diff -N -u -L a -L b t1/only2 t2/only2
--- a
+++ b
@@ -0,0 +1 @@
+p
Common subdirectories: t1/sub and t2/sub
"
  suite diff -P t1 t2
  expect_run 1 "diff -P t1/diff t2/diff
1c1
< x
---
> y
Only in t1: only1
diff -P t1/only2 t2/only2
0a1
> p
Common subdirectories: t1/sub and t2/sub
" ""
}

@test "an absent file under -N shows time 0 in its header" {
  rm -r t1/sub t2/sub t1/diff t2/diff t1/only1
  suite diff -N -u t1 t2
  expect_status 1
  [[ "$(sed -n 2p stdout)" == $'--- t1/only2\tThu Jan  1 00:00:00 1970' ]]
}

@test "-r with -N walks a one-sided subdirectory against an empty one" {
  mkdir -p t1/deep/er
  printf 'd\n' > t1/deep/er/file
  rm t1/only1 t2/only2
  suite diff -rN t1 t2
  expect_run 1 "diff -rN t1/deep/er/file t2/deep/er/file
1d0
< d
diff -rN t1/diff t2/diff
1c1
< x
---
> y
diff -rN t1/sub/f t2/sub/f
1c1
< s
---
> t
" ""
  suite diff -r t1 t2
  expect_status 1
  grep -qx 'Only in t1: deep' stdout
  suite diff -N t1 t2
  expect_status 1
  grep -qx 'Common subdirectories: t1/deep and t2/deep' stdout
  # -P takes an absent first side only.
  suite diff -rP t2 t1
  expect_status 1
  grep -qx 'diff -rP t2/deep/er/file t1/deep/er/file' stdout
}

@test "a directory against a file is a difference; special files are skipped" {
  rm t1/diff t2/diff t1/only1 t2/only2 t2/sub/f
  cp t1/sub/f t2/sub/f
  mkdir t1/dvf
  printf 'z\n' > t2/dvf
  suite diff t1 t2
  expect_run 1 "File t1/dvf is a directory while file t2/dvf is a regular file
Common subdirectories: t1/sub and t2/sub
" ""
  suite diff t2 t1
  expect_run 1 "File t2/dvf is a regular file while file t1/dvf is a directory
Common subdirectories: t2/sub and t1/sub
" ""
  rm -r t1/dvf t2/dvf
  mkfifo t1/pipe
  printf 'q\n' > t2/pipe
  suite diff t1 t2
  expect_run 0 "File t1/pipe is not a regular file or directory and was skipped
Common subdirectories: t1/sub and t2/sub
" ""
  suite diff t2 t1
  expect_run 0 "File t1/pipe is not a regular file or directory and was skipped
Common subdirectories: t2/sub and t1/sub
" ""
}

@test "-S skips names sorting before the start name at every level" {
  for d in t1 t2 t1/sub t2/sub; do
    for n in a l m z; do printf '%s %s\n' "$d" "$n" > "$d/$n"; done
  done
  suite diff -r -q -S m t1 t2
  expect_run 1 "diff -r -q -S m t1/m t2/m
Files t1/m and t2/m differ
Only in t1: only1
Only in t2: only2
diff -r -q -S m t1/sub/m t2/sub/m
Files t1/sub/m and t2/sub/m differ
diff -r -q -S m t1/sub/z t2/sub/z
Files t1/sub/z and t2/sub/z differ
diff -r -q -S m t1/z t2/z
Files t1/z and t2/z differ
" ""
}

@test "-x and -X exclude names on both sides" {
  printf 'c\n' > t1/skip.o
  printf 'd\n' > t2/skip.o
  printf 'e\n' > t2/sub/extra.o
  suite diff -r -q -x '*.o' -x 'only*' t1 t2
  expect_run 1 "diff -r -q -x *.o -x only* t1/diff t2/diff
Files t1/diff and t2/diff differ
diff -r -q -x *.o -x only* t1/sub/f t2/sub/f
Files t1/sub/f and t2/sub/f differ
" ""
  printf '*.o\nonly1\ndiff' > patterns
  suite diff -r -X patterns t1 t2
  expect_run 1 "Only in t2: only2
diff -r -X patterns t1/sub/f t2/sub/f
1c1
< s
---
> t
" ""
  printf 'sub\nonly*\n' > patterns2
  STDIN=patterns2 suite diff -r -q --exclude-from=- -x '*.o' t1 t2
  expect_run 1 "diff -r -q --exclude-from=- -x *.o t1/diff t2/diff
Files t1/diff and t2/diff differ
" ""
  suite diff -X missing t1 t2
  expect_run 2 "" "diff: missing: No such file or directory
"
}

@test "an unreadable entry is trouble; with differences the status is 3" {
  ln -s nowhere t1/dangling
  ln -s nowhere t2/dangling
  suite diff t1 t2
  expect_status 3
  expect_stderr "diff: t1/dangling: No such file or directory
"
  rm t1/diff t2/diff t1/only1 t2/only2
  suite diff t1 t2
  expect_run 2 "Common subdirectories: t1/sub and t2/sub
" "diff: t1/dangling: No such file or directory
"
  # A link loop is trouble even where -N lets absent files read as empty.
  rm t1/dangling t2/dangling
  ln -s loop t1/loop
  ln -s loop t2/loop
  suite diff -N t1 t2
  expect_run 2 "Common subdirectories: t1/sub and t2/sub
" "diff: t1/loop: Too many levels of symbolic links
"
}

@test "a path too long for its buffer is an error, not a shortened name" {
  name=$(printf 'n%.0s' $(seq 1 200))
  for side in t1 t2; do
    (
      cd "$side" || exit 1
      for _ in $(seq 1 22); do mkdir "$name" && cd "$name" || exit 1; done
      printf 'leaf\n' > file
    ) || return 1
  done
  suite diff -r t1 t2
  expect_status 3
  grep -q 'File name too long$' stderr
  [[ "$(grep -c . stderr)" == 1 ]]
}
