#!/usr/bin/env bats
# patch: each patch kind, placement, reversed patches, rejects, backups, ed scripts, messages.

load "$SUITE_TESTLIB/common"

setup() {
  common_setup
  export TMPDIR="$BATS_TEST_TMPDIR/tmp"
  mkdir -p "$TMPDIR"
  unset SIMPLE_BACKUP_SUFFIX VERSION_CONTROL PATCH_VERSION_CONTROL
  seq 1 10 >ten
}

# The temporary files of every run are gone when it ends.
teardown() {
  if [[ -d "$TMPDIR" ]] && [[ -n "$(ls -A "$TMPDIR")" ]]; then
    echo "temporary files left: $(ls "$TMPDIR")"
    return 1
  fi
}

# A run with no terminal, so that every question takes its default.
nottyp() {
  local cmd
  cmd=$(suite_cmd patch) || return 1
  # shellcheck disable=SC2086
  setsid -w $cmd "$@" <"${STDIN:-/dev/null}" >stdout 2>stderr && status=0 || status=$?
}

unified_ten=$'--- ten.orig\n+++ ten\n@@ -2,3 +2,4 @@\n 2\n-3\n+three\n+3.5\n 4\n@@ -8,3 +9,2 @@\n 8\n-9\n 10\n'
patched_ten=$'1\n2\nthree\n3.5\n4\n5\n6\n7\n8\n10\n'

@test "a unified patch applies with its notes, and a backup is left" {
  printf '%s' "$unified_ten" >p
  suite patch -i p
  expect_run 0 $'Hmm...  Looks like a unified diff to me...\nThe text leading up to this was:\n--------------------------\n|--- ten.orig\n|+++ ten\n--------------------------\nPatching file ten using Plan A...\nHunk #1 succeeded at 2.\nHunk #2 succeeded at 9.\ndone\n' ''
  expect_file "$patched_ten" ten
  expect_file "$(seq 1 10)"$'\n' ten.orig
}

@test "context, new-style context, normal and ed patches apply" {
  local -A patches
  patches[context]=$'*** ten.orig\n--- ten\n***************\n*** 2,4\n  2\n! 3\n  4\n--- 2,5\n  2\n! three\n! 3.5\n  4\n***************\n*** 8,10\n  8\n- 9\n  10\n--- 9,10\n'
  patches[new-style context]=$'*** ten.orig\n--- ten\n***************\n*** 2,4 ****\n  2\n! 3\n  4\n--- 2,5 ----\n  2\n! three\n! 3.5\n  4\n***************\n*** 8,10 ****\n  8\n- 9\n  10\n--- 9,10 ----\n'
  patches[normal]=$'3c3,4\n< 3\n---\n> three\n> 3.5\n9d9\n< 9\n'
  patches[ed script]=$'9d\n3c\nthree\n3.5\n.\n'
  local kind
  for kind in "${!patches[@]}"; do
    seq 1 10 >ten
    printf '%s' "${patches[$kind]}" >p
    suite patch -s ten p
    expect_run 0 '' '' || { echo "kind: $kind"; return 1; }
    expect_file "$patched_ten" ten || { echo "kind: $kind"; return 1; }
  done
  # The phrase of each kind.
  printf '%s' "${patches[new-style context]}" >p
  seq 1 10 >ten
  suite patch ten p
  [[ "$(head -1 stdout)" == "Hmm...  Looks like a new-style context diff to me..." ]]
}

@test "an old-style context hunk without new lines is filled from its context" {
  # The new half is only its header: the patch deletes line 9.
  printf '*** ten.orig\n--- ten\n***************\n*** 7,10\n  7\n  8\n- 9\n  10\n--- 7,9\n' >p
  suite patch ten p
  expect_status 0
  grep -q 'Fascinating--this is really a new-style context diff' stdout
  expect_file $'1\n2\n3\n4\n5\n6\n7\n8\n10\n' ten
}

@test "offsets carry from one hunk to the next" {
  { printf 'a\nb\nc\n'; seq 1 10; } >ten
  printf '%s' "$unified_ten" >p
  suite patch ten p
  expect_status 0
  grep -qx 'Hunk #1 succeeded at 5 (offset 3 lines).' stdout
  grep -qx 'Hunk #2 succeeded at 12 (offset 3 lines).' stdout
  { printf 'a\nb\nc\n'; seq 1 7; printf 'gap\n'; seq 8 10; } >ten
  suite patch ten p
  expect_status 0
  grep -qx 'Hunk #2 succeeded at 13 (offset 4 lines).' stdout
  expect_file $'a\nb\nc\n1\n2\nthree\n3.5\n4\n5\n6\n7\ngap\n8\n10\n' ten
}

@test "an offset of one line is singular, of minus one plural" {
  { printf 'a\n'; seq 1 10; } >ten
  printf '%s' "$unified_ten" >p
  suite patch ten p
  grep -qx 'Hunk #1 succeeded at 3 (offset 1 line).' stdout
  seq 2 10 >ten
  suite patch ten p
  grep -qx 'Hunk #1 succeeded at 1 (offset -1 lines).' stdout
}

@test "equal distance above and below: the place below wins" {
  printf 'x\nk\nx\nk\nx\n' >f
  printf -- '--- f\n+++ f\n@@ -3 +3 @@\n-k\n+K\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'x\nk\nx\nK\nx\n' f
}

@test "fuzz ignores changed outer context lines, and -F 0 refuses them" {
  printf -- '--- f\n+++ f\n@@ -1,7 +1,7 @@\n 1\n 2\n 3\n-4\n+four\n 5\n 6\n 7\n' >p
  printf '1x\n2\n3\n4\n5\n6\n7\n' >f
  suite patch f p
  expect_status 0
  grep -qx 'Hunk #1 succeeded at 1 with fuzz 1.' stdout
  expect_file $'1x\n2\n3\nfour\n5\n6\n7\n' f
  printf '1x\n2\n3\n4\n5\n6\n7\n' >f
  suite patch -F 0 -f f p
  expect_status 1
  grep -qx 'Hunk #1 failed at 1.' stdout
}

@test "fuzz never skips a changed line, so a small hunk cannot match anywhere" {
  printf 'x\ny\n' >f
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  suite patch -f f p
  expect_status 1
  expect_file $'x\ny\n' f
  printf -- '--- f\n+++ f\n@@ -1,3 +1,3 @@\n x\n-a\n+b\n y\n' >p
  printf 'x\nq\ny\n' >f
  suite patch -f f p
  expect_status 1
  expect_file $'x\nq\ny\n' f
}

@test "a hunk line without its newline matches only the whole last line" {
  printf 'abc\n' >f
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-ab\n\\ No newline at end of file\n+new\n' >p
  suite patch -f f p
  expect_status 1
  expect_file $'abc\n' f
  printf 'ab' >f
  suite patch -s f p
  expect_status 0
  expect_file $'new\n' f
}

@test "the last line's missing newline is kept and must match" {
  printf 'a\nb\nc' >f
  printf -- '--- f\n+++ f\n@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n\\ No newline at end of file\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'A\nb\nc' f
  # A hunk whose last line has a newline does not match a last line without one.
  printf 'a\nb\nc' >f
  printf -- '--- f\n+++ f\n@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n' >p
  suite patch -f -F 0 f p
  expect_status 1
}

@test "an already applied patch is reversed when the question takes its default" {
  printf '%s' "$patched_ten" >ten
  printf '%s' "$unified_ten" >p
  nottyp ten p
  expect_status 0
  grep -q '^Reversed (or previously applied) patch detected!  Assume -R? \[y\] $' stdout
  expect_file "$(seq 1 10)"$'\n' ten
}

@test "-N ignores an applied patch and rejects its hunks" {
  printf '%s' "$patched_ten" >ten
  printf '%s' "$unified_ten" >p
  suite patch -s -N ten p
  expect_run 1 $'Ignoring previously applied (or reversed) patch.\n2 out of 2 hunks ignored--saving rejects to ten.rej\n' ''
  expect_file "$patched_ten" ten
  expect_file $'@@ -2,3 +2,4 @@\n 2\n-3\n+three\n+3.5\n 4\n@@ -8,3 +9,2 @@\n 8\n-9\n 10\n' ten.rej
}

@test "-t assumes -R and notes it on the line of the first hunk" {
  printf '%s' "$patched_ten" >ten
  printf '%s' "$unified_ten" >p
  suite patch -t ten p
  expect_status 0
  grep -qx 'Reversed (or previously applied) patch detected!  Assuming -R.Hunk #1 succeeded at 2.' stdout
  expect_file "$(seq 1 10)"$'\n' ten
}

@test "-R with a patch that is not reversed offers to ignore -R" {
  printf '%s' "$unified_ten" >p
  suite patch -t -R ten p
  expect_status 0
  grep -q 'Unreversed (or previously applied) patch detected!  Ignoring -R.' stdout
  expect_file "$patched_ten" ten
  printf '%s' "$unified_ten" >p
  suite patch -s -R ten p
  expect_status 0
  expect_file "$(seq 1 10)"$'\n' ten
}

@test "-f applies without the reversed test: the hunks fail" {
  printf '%s' "$patched_ten" >ten
  printf '%s' "$unified_ten" >p
  suite patch -f ten p
  expect_status 1
  grep -qx 'Hunk #1 failed at 2.' stdout
  grep -qx '2 out of 2 hunks failed--saving rejects to ten.rej' stdout
}

@test "unified rejects carry the offset and the no-newline marker" {
  { printf 'a\nb\n'; seq 1 10; } >ten
  printf -- '--- ten\n+++ ten\n@@ -2,3 +2,3 @@\n 2\n-3\n+three\n 4\n@@ -8,3 +8,3 @@\n 8\n-nine\n+9\n 10\n\\ No newline at end of file\n' >p
  suite patch -s ten p
  expect_run 1 $'1 out of 2 hunks failed--saving rejects to ten.rej\n' ''
  expect_file $'@@ -10,3 +10,3 @@\n 8\n-nine\n+9\n 10\n\\ No newline at end of file\n' ten.rej
}

@test "context rejects: old-style and new-style headers, and -r names the file" {
  printf '*** ten\n--- ten\n***************\n*** 2,3\n  2\n! x\n--- 2,3\n  2\n! y\n' >p
  suite patch -s -f -r out.rej ten p
  expect_status 1
  expect_file $'***************\n*** 2,3\n  2\n! x\n--- 2,3 -----\n  2\n! y\n' out.rej
  printf '*** ten\n--- ten\n***************\n*** 2,3 ****\n  2\n! x\n--- 2,3 ----\n  2\n! y\n' >p
  suite patch -s -f ten p
  expect_status 1
  expect_file $'***************\n*** 2,3 ****\n  2\n! x\n--- 2,3 ----\n  2\n! y\n' ten.rej
  printf '5c5\n< five\n\\ No newline at end of file\n---\n> 5\n' >p
  suite patch -s -f ten p
  expect_status 1
  # A line without its newline still ends its reject line.
  expect_file $'***************\n*** 5\n- five\n\\ No newline at end of file\n--- 5 -----\n+ 5\n' ten.rej
}

@test "-C reports failures without writing anything" {
  printf -- '--- ten\n+++ ten\n@@ -2,3 +2,3 @@\n 2\n-3\n+three\n 4\n@@ -8 +8 @@\n-nine\n+9\n' >p
  suite patch -C ten p
  expect_status 1
  grep -qx '1 out of 2 hunks failed' stdout
  expect_file "$(seq 1 10)"$'\n' ten
  [[ ! -e ten.rej && ! -e ten.orig ]]
}

@test "backups: simple, numbered when numbered ones exist, -V t, -z, -B, the variables" {
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  printf 'a\n' >f; suite patch -s f p; expect_status 0; expect_file $'a\n' f.orig
  rm f.orig; printf 'a\n' >f; : >f.~3~; suite patch -s f p; expect_file $'a\n' f.~4~
  rm f.~*; printf 'a\n' >f; suite patch -s -V t f p; expect_file $'a\n' f.~1~
  rm f.~*; printf 'a\n' >f; suite patch -s -V numbered f p; expect_file $'a\n' f.~1~
  rm f.~*; printf 'a\n' >f; suite patch -s -z .old f p; expect_file $'a\n' f.old
  rm f.old; printf 'a\n' >f; mkdir bak; suite patch -s -B bak/ f p; expect_file $'a\n' bak/f
  rm bak/f; printf 'a\n' >f; suite patch -s -B pre- -V t f p; expect_file $'a\n' pre-f
  rm pre-f; printf 'a\n' >f; SIMPLE_BACKUP_SUFFIX=.sav suite patch -s f p; expect_file $'a\n' f.sav
  rm f.sav; printf 'a\n' >f; VERSION_CONTROL=t suite patch -s f p; expect_file $'a\n' f.~1~
  rm f.~*; printf 'a\n' >f; PATCH_VERSION_CONTROL=simple VERSION_CONTROL=t suite patch -s f p; expect_file $'a\n' f.orig
  rm f.orig; printf 'a\n' >f; POSIXLY_CORRECT=1 suite patch -s f p; expect_status 0
  [[ "$(ls)" == $'bak\nf\np\nstderr\nstdout\nten\ntmp' ]]
  printf 'a\n' >f; POSIXLY_CORRECT=1 suite patch -s -b f p; expect_file $'a\n' f.orig
}

@test "a bad version-control word ends the run with status 2" {
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  printf 'a\n' >f
  suite patch -V n f p
  expect_run 2 '' $'patch: ambiguous version control type `n\'\n'
  suite patch -V x f p
  expect_run 2 '' $'patch: invalid version control type `x\'\n'
  VERSION_CONTROL=bogus suite patch f p
  expect_run 2 '' $'patch: invalid version control type `bogus\'\n'
  expect_file $'a\n' f
}

@test "-b with a suffix warns that -z replaces it" {
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  printf 'a\n' >f
  POSIXLY_CORRECT=1 suite patch -b.old f p
  expect_status 0
  grep -qx "Warning, the \`\`-b suffix'' option has been obsoleted by the -z option." stdout
  expect_file $'a\n' f.old
}

@test "files are created with their directories, and -E removes an emptied file" {
  printf -- '--- /dev/null\n+++ sub/dir/new\n@@ -0,0 +1,2 @@\n+x\n+y\n' >p
  suite patch -p0 -i p
  expect_status 0
  grep -qx '(Creating file sub/dir/new...)' stdout
  expect_file $'x\ny\n' sub/dir/new
  printf -- '--- sub/dir/new\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-x\n-y\n' >p
  suite patch -E -p0 -i p
  expect_status 0
  grep -qx 'Removing sub/dir/new (empty after patching).' stdout
  [[ ! -e sub/dir/new ]]
  # -C creates nothing.
  printf -- '--- /dev/null\n+++ other\n@@ -0,0 +1 @@\n+x\n' >p
  suite patch -C -p0 -i p
  expect_status 0
  [[ ! -e other ]]
}

@test "several patches in one file, with -o and -r for the first only" {
  printf 'a\n' >f
  printf 'b\n' >g
  printf 'Some mail text\n--- f\n+++ f\n@@ -1 +1 @@\n-a\n+A\nbetween\n--- g\n+++ g\n@@ -1 +1 @@\n-x\n+X\n' >p
  suite patch -o out -r first.rej -i p
  expect_status 1
  expect_stdout $'Hmm...  Looks like a unified diff to me...\nThe text leading up to this was:\n--------------------------\n|Some mail text\n|--- f\n|+++ f\n--------------------------\nPatching file f using Plan A...\nHunk #1 succeeded at 1.\nHmm...  The next patch looks like a unified diff to me...\nThe text leading up to this was:\n--------------------------\n|between\n|--- g\n|+++ g\n--------------------------\nPatching file g using Plan A...\nHunk #1 failed at 1.\n1 out of 1 hunks failed--saving rejects to g.rej\ndone\n'
  expect_file $'A\n' out
  expect_file $'a\n' f
  expect_file $'b\n' g
  [[ -e g.rej && ! -e first.rej ]]
}

@test "trailing text after the last patch is ignored" {
  printf 'a\n' >f
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+A\n-- \nsignature\n' >p
  suite patch -i p
  expect_status 0
  [[ "$(tail -2 stdout)" == $'Hmm...  Ignoring the trailing garbage.\ndone' ]]
}

@test "indented patches: a tab counts 8 columns, X and blank one each" {
  printf '\t3c3\n\t< 3\n\t---\n\t> three\n' >p
  suite patch ten p
  expect_status 0
  grep -qx '(Patch is indented 8 spaces.)' stdout
  grep -qx 'three' ten
  printf 'X @@ -1 +1 @@\nX -1\nX +one\n' >p
  suite patch -u ten p
  expect_status 0
  grep -qx '(Patch is indented 2 spaces.)' stdout
  expect_file $'one\n2\nthree\n4\n5\n6\n7\n8\n9\n10\n' ten
}

@test "an indented patch has its no-newline markers indented too" {
  printf 'a\nb' >f
  printf '    --- f\n    +++ f\n    @@ -1,2 +1,2 @@\n     a\n    -b\n    \\ No newline at end of file\n    +B\n    \\ No newline at end of file\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'a\nB' f
}

@test "-x 8 forces Plan B with the same results, long lines included" {
  long=$(printf '%05000d' 0)
  { seq 1 500; echo "$long"; seq 501 1000; } >f
  printf -- '--- f\n+++ f\n@@ -2,3 +2,3 @@\n 2\n-3\n+three\n 4\n@@ -997,3 +997,3 @@\n 997\n-998\n+nine\n 999\n' >p
  cp f g
  suite patch -x 8 f p
  expect_status 0
  grep -qx 'Patching file f using Plan B...' stdout
  grep -qx 'Hunk #2 succeeded at 998 (offset 1 line).' stdout
  suite patch -s g p
  cmp f g
}

@test "Plan A and Plan B keep NUL bytes and lines without a final newline" {
  printf 'a\0b\nc\nd' >f
  cp f g
  printf -- '--- f\n+++ f\n@@ -2 +2 @@\n-c\n+C\n' >p
  suite patch -s f p
  expect_status 0
  suite patch -s -x 8 g p
  expect_status 0
  printf 'a\0b\nC\nd' >want
  cmp want f
  cmp want g
}

@test "ed scripts: insert at the top, delete a range, and a dot line" {
  seq 1 10 >f
  printf '3,7d\n0a\ntop\n.\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'top\n1\n2\n8\n9\n10\n' f
  seq 1 3 >f
  printf '2a\n..\n.\n3s/.//\n3a\nafter\n.\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'1\n2\n.\nafter\n3\n' f
  printf '2a\nlast\n.\n1i\nfirst\nsecond\n.\n' >p
  seq 1 2 >f
  suite patch -s f p
  expect_file $'first\nsecond\n1\n2\nlast\n' f
}

@test "an ed script's result always ends with a newline" {
  printf 'a\nb' >f
  printf '1c\nA\n.\n' >p
  suite patch -s -e f p
  expect_status 0
  expect_file $'A\nb\n' f
}

@test "ed script errors are fatal; other commands end the script" {
  seq 1 3 >f
  local -a cases=(
    $'9d\n'        $'patch: **** invalid address at line 1: 9d\n'
    $'1,2a\nx\n.\n' $'patch: **** invalid address at line 1: 1,2a\n'
    $'3d\n1,2s/.//\n'  $'patch: **** unsupported address range at line 2: 1,2s/.//\n'
    $'3d\n2s/a/b/\n'   $'patch: **** unsupported substitution at line 2: 2s/a/b/\n'
  )
  local i
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    printf '%s' "${cases[i]}" >p
    suite patch -s -e f p
    expect_run 2 '' "${cases[i + 1]}" || { echo "case: ${cases[i]}"; return 1; }
    expect_file $'1\n2\n3\n' f
  done
  printf '2d\nw\nq\n' >p
  suite patch -e f p
  expect_status 0
  expect_file $'1\n3\n' f
}

@test "-D keeps both versions under conditionals" {
  printf '1\n2\n3\n4\n5\n' >f
  printf -- '--- f\n+++ f\n@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n-4\n 5\n+6\n' >p
  suite patch -s -D NEW f p
  expect_status 0
  expect_file $'1\n#ifndef NEW\n2\n#else\ntwo\n#endif /* NEW */\n3\n#ifndef NEW\n4\n#endif /* NEW */\n5\n#ifdef NEW\n6\n#endif /* NEW */\n' f
  suite patch -D 9x f p
  expect_run 2 '' $'patch: **** argument to -D is not an identifier\n'
}

@test "-l matches runs of white space, never white space against none" {
  printf 'a  b   \nc\n' >f
  printf -- '--- f\n+++ f\n@@ -1,2 +1,2 @@\n-a b\n+x\n c\n' >p
  suite patch -s -l f p
  expect_status 0
  expect_file $'x\nc\n' f
  printf 'ab\nc\n' >f
  suite patch -s -l -f f p
  expect_status 1
}

@test "Prereq: a word of the file is accepted, a missing one aborts with -t" {
  printf 'version 1.2 here\nx\n' >f
  printf 'Prereq: 1.2\n--- f\n+++ f\n@@ -2 +2 @@\n-x\n+y\n' >p
  suite patch f p
  expect_status 0
  grep -qx 'Good.  This file appears to be the 1.2 version.' stdout
  printf 'Prereq: 1.3\n--- f\n+++ f\n@@ -2 +2 @@\n-y\n+z\n' >p
  suite patch -t f p
  expect_status 2
  expect_stderr $'patch: **** this file doesn\'t appear to be the 1.3 version--aborting.\n'
  suite patch -f f p
  expect_status 0
  grep -qx "Warning: this file doesn't appear to be the 1.3 version--patching anyway." stdout
  # A word inside a longer word does not count.
  printf 'version 1.23\nz\n' >f
  printf 'Prereq: 1.2\n--- f\n+++ f\n@@ -2 +2 @@\n-z\n+w\n' >p
  nottyp f p
  expect_status 2
  grep -q 'patch anyway? \[n\]' stdout
}

@test "names from the header: strip counts, the git form, the best of several" {
  mkdir -p a/b
  printf 'x\n' >a/b/c
  printf -- '--- a/b/c\n+++ a/b/c\n@@ -1 +1 @@\n-x\n+y\n' >p
  mkdir b
  nottyp -s -p1 -i p
  expect_status 1
  [[ -e b/c.rej ]]
  suite patch -s -p0 -i p
  expect_status 0
  expect_file $'y\n' a/b/c
  printf 'y\n' >c
  printf -- '--- q/r/c\n+++ q/r/c\n@@ -1 +1 @@\n-y\n+z\n' >p
  suite patch -s -i p
  expect_status 0
  expect_file $'z\n' c
  printf 'x\n' >g
  printf 'diff --git a/g b/g\n--- a/g\n+++ b/g\n@@ -1 +1 @@\n-x\n+y\n' >p
  suite patch -s -i p
  expect_status 0
  expect_file $'y\n' g
  # Of two names alike in components and length, the old one is taken.
  mkdir -p a b
  printf 'y\n' >a/g
  printf 'y\n' >b/g
  printf -- '--- a/g\n+++ b/g\n@@ -1 +1 @@\n-y\n+z\n' >p
  suite patch -s -p0 -i p
  expect_status 0
  expect_file $'z\n' a/g
  expect_file $'y\n' b/g
}

@test "names that climb out of the working directory are not used" {
  mkdir work
  printf 'x\n' >outside
  printf -- '--- ../outside\n+++ ../outside\n@@ -1 +1 @@\n-x\n+y\n' >work/p
  cd work
  nottyp -p0 -i p
  expect_status 1
  grep -qx 'Ignoring potentially dangerous file name ../outside' stdout
  grep -qx 'No file found--skip this patch? \[y\] ' stdout || grep -q 'skip this patch' stdout
  cd ..
  expect_file $'x\n' outside
  printf -- '--- /dev/null\n+++ %s/made\n@@ -0,0 +1 @@\n+x\n' "$PWD" >work/p
  cd work
  nottyp -p0 -i p
  cd ..
  [[ ! -e made ]]
}

@test "with no file named and no terminal, the patch is skipped once" {
  printf -- '@@ -1 +1 @@\n-x\n+y\n' >p
  nottyp -i p
  expect_status 1
  expect_stdout $'Hmm...  Looks like a unified diff to me...\nFile to patch: \nNo file found--skip this patch? [y] \nSkipping patch...\nHunk #1 ignored at 1.\n1 out of 1 hunks ignored--saving rejects to Oops.rej\ndone\n'
  # A name that does not exist is a guess whose default is not to skip: asked only once.
  printf -- '--- nothere\n+++ nothere\n@@ -1 +1 @@\n-x\n+y\n' >p
  local cmd
  cmd=$(suite_cmd patch)
  # shellcheck disable=SC2086
  timeout 60 setsid -w $cmd -i p </dev/null >stdout 2>stderr && status=0 || status=$?
  expect_status 1
  grep -qx 'No file found--skip this patch? \[n\] ' stdout
  grep -qx '1 out of 1 hunks ignored--saving rejects to nothere.rej' stdout
  printf -- '--- nothere\n+++ nothere\n@@ -1 +1 @@\n-x\n+y\n' >p
  suite patch -f -i p
  expect_status 1
  grep -qx 'No file to patch.  Skipping...' stdout
}

@test "-o - writes the result on standard output" {
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  printf 'a\n' >f
  suite patch -s -o - f p
  expect_run 0 $'b\n' ''
  expect_file $'a\n' f
}

@test "the result is copied when the temporary directory is on another file system" {
  [[ -d /dev/shm && -w /dev/shm ]] || skip "no /dev/shm"
  export TMPDIR=$(mktemp -d /dev/shm/patchtest.XXXXXX)
  printf '%s' "$unified_ten" >p
  suite patch -s ten p
  expect_status 0
  expect_file "$patched_ten" ten
  expect_file "$(seq 1 10)"$'\n' ten.orig
  [[ -z "$(ls -A "$TMPDIR")" ]]
  rmdir "$TMPDIR"
  export TMPDIR="$BATS_TEST_TMPDIR/tmp"
}

@test "a hang-up removes the temporary files and ends with status 2" {
  mkfifo fifo
  sleep 60 >fifo &
  local writer=$!
  local cmd
  cmd=$(suite_cmd patch)
  # shellcheck disable=SC2086
  $cmd ten <fifo >stdout 2>stderr &
  local pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(ls "$TMPDIR" | wc -l) -eq 4 ]] && break
    sleep 0.1
  done
  kill -HUP "$pid"
  wait "$pid" && status=0 || status=$?
  kill "$writer"
  expect_status 2
}

@test "messages and statuses of bad runs" {
  printf 'just some mail\n' >p
  suite patch -i p
  expect_run 2 $'Hmm...  I can\'t seem to find a patch in there anywhere.\n' ''
  suite patch -i missing
  expect_run 2 '' $'patch: **** patch file missing not found: No such file or directory\n'
  suite patch a b c
  expect_run 2 '' $'patch: **** too many file arguments\n'
  suite patch -i p -i q
  expect_run 2 '' $'patch: **** too many file arguments\n'
  suite patch -k
  expect_status 2
  expect_stderr $'patch: invalid option -- k\nusage: patch [-bCcEeflNnRstuv] [-B backup-prefix] [-D symbol] [-d directory]\n             [-F max-fuzz] [-i patchfile] [-o out-file] [-p strip-count]\n             [-r rej-name] [-V t | nil | never] [-x number] [-z backup-ext]\n             [--posix] [origfile [patchfile]]\n       patch <patchfile\n'
  suite patch -v -k
  expect_run 0 '' $'Patch version 2.0-12u8-Nodreth\n'
  suite patch -r "$(printf '%04096d' 0)"
  expect_run 2 '' $'patch: **** argument for -r is too long\n'
  suite patch -d nowhere
  expect_run 2 '' $'patch: **** can\'t cd to nowhere: No such file or directory\n'
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  suite patch -s nothere p
  expect_run 2 '' $'patch: **** can\'t find nothere\n'
  mkdir dir
  suite patch -s dir p
  expect_run 2 '' $'patch: **** dir is not a normal file--can\'t patch\n'
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n?b\n' >p
  printf 'a\n' >f
  suite patch -s f p
  expect_run 2 '' $'patch: **** malformed patch at line 5: ?b\n'
  printf '1c1\n< a\n> b\n' >p
  suite patch -s f p
  expect_run 2 '' $'patch: **** --- expected at line 3 of patch\n'
  expect_file $'a\n' f
}

@test "standard input is read as the patch" {
  printf '%s' "$unified_ten" >p
  STDIN=p suite patch -s
  expect_run 0 '' ''
  expect_file "$patched_ten" ten
}

@test "a missing new-half header is fatal" {
  printf '*** f\n--- f\n***************\n*** 1,2 ****\n  a\n- b\n***************\n' >p
  printf 'a\nb\n' >f
  suite patch -s f p
  expect_run 2 '' $'patch: **** no --- found in patch at line 4\n'
}

@test "misordered hunks are fatal" {
  printf -- '--- ten\n+++ ten\n@@ -8 +8 @@\n-8\n+eight\n@@ -2 +2 @@\n-2\n+two\n' >p
  suite patch -s ten p
  expect_run 2 '' $'patch: **** misordered hunks! output would be garbled\n'
  expect_file "$(seq 1 10)"$'\n' ten
}

@test "round trip: the suite's diff in each format, then patch, gives the new file; -R the old" {
  [[ -x "$SUITE_BIN/diff" ]] || skip "diff is not built"
  # The loop runs outside bats, whose tracing makes long loops slow.
  bash "$BATS_TEST_DIRNAME/roundtrip.bash" "$(suite_cmd diff)" "$(suite_cmd patch)" 100
}

@test "a result that cannot be put in place is kept and named, and the run fails" {
  [[ -w /dev/full ]] || skip "no /dev/full"
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n' >p
  printf 'a\n' >f
  # No backup in posix mode, so nothing but the copy touches the device.
  POSIXLY_CORRECT=1 suite patch -s -o /dev/full f p
  expect_status 1
  local kept
  kept=$(ls "$TMPDIR"/patcho*)
  expect_stdout "Can't create /dev/full, output is in $kept: No space left on device"$'\n'
  expect_file $'b\n' "$kept"
  rm "$kept"
}

@test "hunk size limits of normal hunks" {
  { echo 1,50000c1,50000; seq 1 50000 | sed 's/^/< /'; echo ---; seq 1 50000 | sed 's/^/> x/'; } >p
  seq 1 50000 >f
  suite patch -s f p
  expect_run 2 '' $'patch: **** hunk too large (100001 lines) at line 1: 1,50000c1,50000\n'
  { echo 1,50000c1,49999; seq 1 50000 | sed 's/^/< /'; echo ---; seq 1 49999 | sed 's/^/> x/'; } >p
  suite patch -s f p
  expect_status 0
  [[ "$(sed -n '49999p' f)" == x49999 && $(wc -l <f) == 49999 ]]
}

@test "lines of 65536 bytes and more are matched and written whole" {
  local long
  long=$(head -c 70000 /dev/zero | tr '\0' 'y')
  printf '1\n%s\n3\n' "$long" >f
  printf -- '--- f\n+++ f\n@@ -1,3 +1,3 @@\n 1\n-%s\n+%sz\n 3\n' "$long" "$long" >p
  suite patch -s f p
  expect_status 0
  [[ "$(sed -n 2p f)" == "${long}z" ]]
  printf '1\n%s\n3\n' "${long}x" >f
  suite patch -s -f f p
  expect_status 1
}

@test "long options, -d and option order" {
  mkdir sub
  seq 1 10 >sub/ten
  printf '%s' "$unified_ten" >p
  suite patch --dry-run --silent -d sub -i ../p
  expect_run 0 '' ''
  expect_file "$(seq 1 10)"$'\n' sub/ten
  # A relative temporary directory still works after -d.
  mkdir reltmp
  TMPDIR=reltmp suite patch -i ../p --directory=sub --quiet
  expect_status 0
  expect_file "$patched_ten" sub/ten
  [[ -z "$(ls -A reltmp)" ]]
  # With POSIXLY_CORRECT, options after an operand are operands.
  POSIXLY_CORRECT=1 suite patch ten p -s
  expect_run 2 '' $'patch: **** too many file arguments\n'
  suite patch --bogus
  expect_status 2
  [[ "$(head -1 stderr)" == 'patch: unknown option -- bogus' ]]
}

@test "Prereq at the end of a line: found by Plan A only" {
  printf 'release 4.0\n' >f
  printf 'Prereq: 4.0\n--- f\n+++ f\n@@ -1 +1 @@\n-release 4.0\n+release 4.1\n' >p
  cp f g
  suite patch f p
  expect_status 0
  grep -qx 'Good.  This file appears to be the 4.0 version.' stdout
  suite patch -f -x 8 g p
  expect_status 0
  grep -qx "Warning: this file doesn't appear to be the 4.0 version--patching anyway." stdout
}

@test "two of five hunks fail: the summary and the reject file" {
  seq 1 30 >f
  {
    printf -- '--- f\n+++ f\n'
    local at
    for at in 2 8 14 20 26; do
      local want=$at
      ((at == 8 || at == 20)) && want=nope
      printf '@@ -%d,3 +%d,3 @@\n %d\n-%s\n+X%d\n %d\n' $((at - 1)) $((at - 1)) $((at - 1)) "$want" "$at" $((at + 1))
    done
  } >p
  suite patch -f f p
  expect_status 1
  grep -qx '2 out of 5 hunks failed--saving rejects to f.rej' stdout
  [[ $(grep -c '^@@' f.rej) == 2 ]]
  grep -qx -- '-nope' f.rej
  [[ "$(sed -n '2p;14p;26p' f | tr '\n' ' ')" == 'X2 X14 X26 ' ]]
}

@test "-x 1 notes offset changes, -x 256 the line counts" {
  { printf 'a\nb\n'; seq 1 10; } >ten
  printf '%s' "$unified_ten" >p
  suite patch -x 257 ten p
  expect_status 0
  grep -qx 'Offset changing from 0 to 2' stdout
  grep -qx 'il=12 lfl=11' stdout
}

# Runs patch on a pseudo-terminal, typing the lines of $ANSWERS.
on_terminal() {
  command -v script >/dev/null || skip "no script(1) for a pseudo-terminal"
  local cmd
  cmd="$(suite_cmd patch) $*"
  printf '%s' "$ANSWERS" | script -qec "$cmd" /dev/null >stdout 2>stderr && status=0 || status=$?
}

@test "on a terminal: answering n twice ignores an applied patch" {
  printf '%s' "$patched_ten" >ten
  printf '%s' "$unified_ten" >p
  ANSWERS=$'n\nn\n' on_terminal -s ten p
  expect_status 1
  grep -q 'Assume -R? \[y\] Apply anyway? \[n\] 2 out of 2 hunks ignored--saving rejects to ten.rej' stdout
  expect_file "$patched_ten" ten
}

@test "on a terminal: a name that is not there is asked for again" {
  printf -- '@@ -2,3 +2,4 @@\n 2\n-3\n+three\n+3.5\n 4\n' >p
  ANSWERS=$'nothere\nn\nten\n' on_terminal -s -i p
  expect_status 0
  grep -q 'File to patch: No file found--skip this patch? \[n\] File to patch: ' stdout
  [[ "$(sed -n 3p ten)" == three ]]
}

@test "-D with a last line lacking its newline keeps the directives on their own lines" {
  printf 'a\nb' >f
  printf -- '--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n' >p
  suite patch -s -D X f p
  expect_status 0
  expect_file $'a\n#ifndef X\nb\n#else\nB\n#endif /* X */\n' f
}

@test "an ed script that ends at its first line is not found again forever" {
  seq 1 3 >f
  printf '2,3d--- 3,4 ----\n0a\ntop\n.\n' >p
  # The search goes on after that line and finds the next script, which names no file.
  timeout 60 setsid -w $(suite_cmd patch) f p </dev/null >stdout 2>stderr && status=0 || status=$?
  expect_status 0
  grep -qx 'Hmm...  The next patch looks like an ed script to me...' stdout
  grep -qx 'Skipping patch...' stdout
  expect_file $'1\n2\n3\n' f
}

@test "an out-of-sync hunk stops the run with status 2 and leaves the file" {
  printf 'a\nb\n' >f
  printf '*** f\n--- f\n***************\n*** 1,2 ****\n! a\n  b\n--- 1,2 ----\n  a\n! B\n' >p
  suite patch -s f p
  expect_run 2 $'Out-of-sync patch, lines 5,8--mangled text or line numbers, maybe?\noldchar = \'!\', newchar = \' \'\n' ''
  expect_file $'a\nb\n' f
}

@test "the Index name counts only in posix mode when header names are given" {
  printf 'x\n' >g
  printf 'Index: g\n--- old/g\n+++ new/g\n@@ -1 +1 @@\n-x\n+y\n' >p
  mkdir old new  # where the rejects of the skipped patch go
  nottyp -p0 -i p
  expect_status 1
  grep -qx 'Skipping patch...' stdout
  expect_file $'x\n' g
  nottyp --posix -s -p0 -i p
  expect_status 0
  expect_file $'y\n' g
}

@test "a context hunk whose line counts do not fit its lines is fatal" {
  printf 'a\nb\nc\n' >f
  printf '*** f\n--- f\n***************\n*** 1,3 ****\n  a\n! b\n--- 1,3 ----\n  a\n! B\n  c\n' >p
  suite patch -s f p
  expect_run 2 '' $'patch: **** Premature "---" at line 7--check line numbers at line 4\n'
  printf '*** f\n--- f\n***************\n*** 1,2 ****\n  a\n! b\n  c\n--- 1,3 ----\n  a\n! B\n  c\n' >p
  suite patch -s f p
  expect_run 2 '' $'patch: **** Overdue "---" at line 8--check line numbers at line 4\n'
  printf -- '--- f\n+++ f\n@@ -1 +1 @@\n-a\n-b\n+B\n' >p
  suite patch -s f p
  expect_run 2 '' $'patch: **** malformed patch at line 5: -b\n'
  expect_file $'a\nb\nc\n' f
}

@test "a hunk line that is only its mark keeps its newline" {
  printf 'a\n\nb\n' >f
  # Mailers strip the blank after the mark of an empty line.
  printf '*** f\n--- f\n***************\n*** 1,3 ****\n  a\n!\n  b\n--- 1,3 ----\n  a\n! x\n  b\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'a\nx\nb\n' f
  printf -- '--- f\n+++ f\n@@ -1,2 +1,3 @@\n a\n+\n x\n' >p
  suite patch -s f p
  expect_status 0
  expect_file $'a\n\nx\nb\n' f
}

@test "-x 8 creates a missing file the patch may create" {
  printf -- '--- /dev/null\n+++ made\n@@ -0,0 +1 @@\n+x\n' >p
  suite patch -x 8 -i p
  expect_status 0
  grep -qx 'Patching file made using Plan B...' stdout
  expect_file $'x\n' made
}
