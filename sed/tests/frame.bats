#!/usr/bin/env bats
# Command line, script sources, exit statuses and output errors.
load "$SUITE_TESTLIB/common"
load helpers

@test "no arguments: status 0 without reading input" {
  printf 'a\n' > in
  STDIN=in suite sed
  expect_run 0 "" ""
}

@test "-n without a script reads the input and prints nothing" {
  sed_case $'a\nb\n' "" -n
}

@test "a missing input is a warning: the others are processed, status 1" {
  printf 'a\nb\n' > f
  suite sed p missing f
  expect_run 1 $'a\na\nb\nb\n' $'Can\'t open missing\n'
  suite sed -n '$p' f missing
  expect_run 1 "" $'Can\'t open missing\n'
}

@test "options go through the platform parser: its messages behind argv[0]" {
  sed_fails 2 $'sed: illegal option -- k\n' -k p
  sed_fails 2 $'sed: option requires an argument -- e\n' -e
  sed_fails 2 $'sed: option requires an argument -- f\n' -n -f
  suite_as ./tools/sed sed -x
  expect_run 2 "" $'./tools/sed: illegal option -- x\n'
}

@test "prefixed messages carry the base name of argv[0]" {
  suite_as /usr/local/bin/sed sed 'p x'
  expect_run 2 "" $'sed: command garbled: p x\n'
  suite_as ./ed2 sed 'p x'
  expect_run 2 "" $'ed2: command garbled: p x\n'
}

@test "options stop at the first operand" {
  printf 'a\n' > f
  suite sed p f -n
  expect_run 1 $'a\na\n' $'Can\'t open -n\n'
}

@test "-e and -f sources compile in the order given, as one script" {
  printf 'a\n' > in
  printf 'y/b/c/\n' > mid.sed
  STDIN=in suite sed -e 'y/a/b/' -f mid.sed -e 'y/c/d/'
  expect_run 0 $'d\n' ""
  printf '=\n' > num.sed
  STDIN=in suite sed -f num.sed -e p
  expect_run 0 $'1\na\na\n' ""
  # A block may open in one source and close in another.
  STDIN=in suite sed -n -e '1{' -e p -e '}'
  expect_run 0 $'a\n' ""
}

@test "the first operand is the script only when no -e or -f was given" {
  printf 'a\n' > p
  suite sed -e = p
  expect_run 0 $'1\na\n' ""
  suite sed = p
  expect_run 0 $'1\na\n' ""
}

@test "#n on the first line of any source turns off automatic printing" {
  printf '#n\np\n' > n.sed
  sed_case $'a\n' $'a\n' -f n.sed
  sed_case $'a\n' $'a\n' $'#n\np'
  sed_case $'a\n' $'a\n' -e '#n' -e p
  sed_case $'a\n' $'a\n' -e p -e '#n'
  # Only on the first line, and "#" elsewhere is a plain comment.
  sed_case $'a\n' $'a\na\n' $'p\n#n'
  sed_case $'a\n' $'a\na\n' $'# n\np'
}

@test "a script file's last line without a newline is not compiled" {
  printf 'p\n=' > f.sed
  sed_case $'a\n' $'a\na\n' -f f.sed
}

@test "a string ending in a backslash drops its last line" {
  sed_case $'a\n' $'a\n1\na\n' -e p -e '='$'\n''a\'
}

@test "-g makes every s command global" {
  sed_case $'aaa\n' $'bbb\n' -g 's/a/b/'
  sed_case $'aaa\n' $'bbb\n' -g 's/a/b/2'
}

@test "q keeps the status that earlier warnings set" {
  printf 'a\nb\n' > f
  suite sed q missing f
  expect_run 1 $'a\n' $'Can\'t open missing\n'
  suite sed q f
  expect_run 0 $'a\n' ""
}

@test "q leaves a seekable input just after the line it read" {
  printf 'a\nb\nc\n' > f
  local sed
  sed=$(sed_command)
  { $sed 2q; cat; } < f > out
  expect_file $'a\nb\nc\n' out
  # The same when a "$" address made sed read ahead.
  { $sed -n '$p;1q'; cat; } < f > out
  expect_file $'b\nc\n' out
}

@test "write errors on standard output and on w files are reported, status 2" {
  printf 'a\n' > f
  local sed
  sed=$(sed_command)
  status=0
  $sed p f > /dev/full 2> stderr || status=$?
  expect_status 2
  expect_stderr $'sed: standard output: No space left on device\n'
  status=0
  $sed -n 'w /dev/full' f > stdout 2> stderr || status=$?
  expect_run 2 "" $'sed: /dev/full: No space left on device\n'
  # The error after q as well.
  status=0
  $sed q f > /dev/full 2> stderr || status=$?
  expect_status 2
  expect_stderr $'sed: standard output: No space left on device\n'
}

@test "an input that cannot be read is a warning, not a silent end" {
  mkdir d
  printf 'a\n' > f
  suite sed p d f
  expect_run 1 $'a\na\n' $'sed: d: Is a directory\n'
}

@test "the identification string is in the binary" {
  suite what "$SUITE_BIN/sed"
  expect_status 0
  grep -qxF $'\tsed_su3.sl\t2.34 (quillon) 6/26/05' stdout
}

@test "memory running out while a buffer grows: the message of each, status 2" {
  # Address-space limits stop an emulator or a sanitizer runtime before sed itself.
  [[ -z ${SUITE_EMULATOR:-} && -z ${ASAN_OPTIONS:-} ]] || skip "needs a native build without sanitizers"
  head -c 12000000 /dev/zero | tr '\0' a > big
  printf '\n' >> big
  local sed
  sed=$(sed_command)
  while IFS='|' read -r script message; do
    status=0
    (ulimit -v 30000; exec $sed -n "$script" big big) > stdout 2> stderr || status=$?
    expect_run 2 "" "$message"$'\n' || { echo "case: $script"; return 1; }
  done <<'TABLE'
H|sed: hold space overflow !
y/a/é/|output line too long.
s/a/bb/g|output line too long.
s/a*/&&/|Output line too long.
N|Cannot malloc space
TABLE
  # A script line too long for memory, even a comment.
  { printf '#'; head -c 20000000 /dev/zero | tr '\0' x; printf '\n'; } > big.sed
  status=0
  (ulimit -v 30000; exec $sed -f big.sed) < /dev/null > stdout 2> stderr || status=$?
  expect_run 2 "" $'line too long\n'
}
