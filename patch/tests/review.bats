#!/usr/bin/env bats
# patch: behaviours found in review, each once wrong.

load "$SUITE_TESTLIB/common"

setup() {
  common_setup
  export TMPDIR="$BATS_TEST_TMPDIR/tmp"
  mkdir -p "$TMPDIR"
  unset SIMPLE_BACKUP_SUFFIX VERSION_CONTROL PATCH_VERSION_CONTROL POSIXLY_CORRECT
  seq 1 10 >ten
}

# The temporary files of every run are gone when it ends.
teardown() {
  if [[ -d "$TMPDIR" ]] && [[ -n "$(ls -A "$TMPDIR")" ]]; then
    echo "temporary files left: $(ls "$TMPDIR")"
    return 1
  fi
}

unified_ten=$'--- ten.orig\n+++ ten\n@@ -2,3 +2,3 @@\n 2\n-3\n+three\n 4\n'

@test "temporary names are the directory, one slash, the prefix and ten random characters" {
  printf '%s' "$unified_ten" >p
  TMPDIR="$TMPDIR///" suite patch -s -b -x 4 ten p
  expect_status 0
  local moves
  moves=$(grep -c "^Moving $TMPDIR/patcho[A-Za-z0-9]\{10\} to ten\.$" stdout)
  [[ $moves -eq 1 ]] || { cat stdout; return 1; }
  # None of the ten is left unreplaced.
  ! grep -q 'patchoXXXX' stdout
}

@test "with -l a hunk line without its newline still matches only the whole line" {
  # The context line "a" lost its newline: "abc" merely begins with it.
  local p=$'--- k\n+++ k\n@@ -1,2 +1,2 @@\n-keep\n+KEEP\n a\n\\ No newline at end of file\n'
  local input
  for input in $'keep\nabc' $'keep\nabc\nz\n'; do
    printf '%s' "$input" >k
    printf '%s' "$p" >p
    suite patch -s -f -l -F 0 k p
    expect_status 1
    expect_file "$input" k
    rm -f k.rej
  done
  # Runs of white space still compare equal, and trailing blanks are still ignored.
  printf 'keep\na  ' >k
  suite patch -s -f -l -F 0 k p
  expect_run 0 '' ''
  expect_file $'KEEP\na  ' k
}

@test "a hunk without leading context is never placed on lines already written" {
  # Zero-context hunks: the second one's line x stands 5 lines down, and also at line 1, which
  # the first hunk has already written. The search must go on forward, not end the run.
  printf 'x\n1\n2\n3\n4\n5\n6\n7\n8\nx\n' >f
  printf -- '--- f\n+++ f\n@@ -3 +3 @@\n-2\n+TWO\n@@ -5 +5 @@\n-x\n+X\n' >p
  suite patch -F 0 f p
  expect_run 0 $'Hmm...  Looks like a unified diff to me...\nThe text leading up to this was:\n--------------------------\n|--- f\n|+++ f\n--------------------------\nPatching file f using Plan A...\nHunk #1 succeeded at 3.\nHunk #2 succeeded at 10 (offset 5 lines).\ndone\n' ''
  expect_file $'x\n1\nTWO\n3\n4\n5\n6\n7\n8\nX\n' f
  # Leading context may still overlap the lines written, as far as it reaches.
  printf 'a\nb\nc\nd\ne\nf\ng\n' >g
  printf -- '--- g\n+++ g\n@@ -2 +2 @@\n-b\n+B\n@@ -3,2 +3,2 @@\n b\n-c\n+C\n' >q
  suite patch -s g q
  expect_run 0 '' ''
  expect_file $'a\nB\nC\nd\ne\nf\ng\n' g
}

@test "an insertion aimed past the end of the file fails instead of ending the run" {
  seq 1 3 >f
  printf -- '--- f\n+++ f\n@@ -5,0 +6,1 @@\n+x\n' >p
  suite patch -f f p
  expect_run 1 $'Hmm...  Looks like a unified diff to me...\nThe text leading up to this was:\n--------------------------\n|--- f\n|+++ f\n--------------------------\nPatching file f using Plan A...\nEmpty context always matches.\nHunk #1 failed at 6.\n1 out of 1 hunks failed--saving rejects to f.rej\ndone\n' ''
  expect_file "$(seq 1 3)"$'\n' f
  expect_file $'@@ -0,0 +6,1 @@\n+x\n' f.rej
  # Right after the last line is still the end of the file.
  printf -- '--- f\n+++ f\n@@ -3,0 +4,1 @@\n+x\n' >p
  suite patch -s f p
  expect_run 0 '' ''
  expect_file $'1\n2\n3\nx\n' f
}
