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
