#!/usr/bin/env bats
# Output redirections, pipes, close(), fflush(), system(), the special file
# names and write errors.
load run_helpers

@test "> truncates once per open, >> appends, close reopens" {
  awk_case 'BEGIN { print "a" > "out"; print "b" > "out"; print "c" >> "out" }' "" ""
  expect_file $'a\nb\nc\n' out

  printf 'old\n' >app
  awk_case 'BEGIN { print "new" >> "app"; printf "%s\n", "more" >> "app" }' "" ""
  expect_file $'old\nnew\nmore\n' app

  awk_case 'BEGIN { print "a" > "out2"; print close("out2"); print "b" > "out2"; print close("never") }' "" $'0\n-1\n'
  expect_file $'b\n' out2
}

@test "special names and a file named -" {
  suite awk 'BEGIN { print "to err" > "/dev/stderr"; print "to out" > "/dev/stdout"; print "dash" > "-" }'
  expect_run 0 $'to out\n' $'to err\n'
  expect_file $'dash\n' ./-

  suite awk 'BEGIN { print "x" | "cat 1>&2" }'
  expect_run 0 "" $'x\n'

  suite awk 'BEGIN { print "a"; close("/dev/stdout"); print "b"; print "c" > "/dev/stderr" }'
  expect_run 0 $'a\n' $'c\n'
}

@test "pipes: output is sorted by the command and waited for" {
  awk_case '{ print | "sort" } END { close("sort"); print "done" }' $'c\na\nb\n' $'a\nb\nc\ndone\n'
  awk_case 'BEGIN { print "z" | "sleep 0.2; cat > piped" }' "" ""
  expect_file $'z\n' piped
  awk_case 'BEGIN { print "x" | "cat"; print "y" | "cat" }' "" $'x\ny\n'
}

@test "system() returns the exit status or 256 plus the signal" {
  awk_cases <<'CASES'
BEGIN { print system("exit 3"), system("true"), system("kill -9 $$") }

3 0 265\n
--
BEGIN { printf "a"; system("printf b"); print "c" }

abc\n
CASES
}

@test "fflush() of everything, of one stream and of an unknown name" {
  awk_case 'BEGIN { print "a" > "f"; print fflush("f"), fflush(), fflush(""), fflush("nonesuch"); system("cat f") }' "" $'0 0 0 -1\na\n'
}

@test "write errors are reported, never taken for success" {
  # ./stdout leads to a full device.
  ln -s /dev/full stdout
  suite awk 'BEGIN { print "x" }'
  expect_status 2
  expect_stderr $'awk: i/o error occurred while closing /dev/stdout\n source line number 1\n'

  suite awk 'BEGIN { for (i = 0; i < 100000; i++) print "xxxxxxxxxx" }'
  expect_status 2
  grep -q '^awk: write error on /dev/stdout$' stderr

  suite awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%s\n", "xxxxxxxxxx" }'
  expect_status 2
  grep -q '^awk: write error on stdout$' stderr

  rm stdout
  suite awk 'BEGIN { print "x" > "/dev/full" }'
  expect_status 2
  expect_stderr $'awk: write error on /dev/full\n source line number 1\n'
}

@test "print writes each item before the next one is evaluated" {
  awk_case 'function f() { print "inner"; return "r" } BEGIN { print "outer", f(), "end" }' "" $'outer inner
r end
'
  awk_case 'BEGIN { printf "a"; print "b", system("printf c") }' "" $'ab c0
'
  awk_case 'BEGIN { OFS = 1; ORS = 2; print "a", "b"; ORS = "\n"; print "" }' "" $'a1b2
'
  suite awk 'BEGIN { x = "abc"; print "before", $x }'
  expect_run 2 'before ' $'awk: illegal field $(abc), name "x"
 source line number 1
'
  suite awk 'BEGIN { a[1]; print "before", a }'
  expect_run 2 'before ' $'awk: can\'t read value of a; it\'s an array name.\n source line number 1\n'
}

@test "a stream in an error state is fatal when it is closed" {
  mkdir dir
  suite awk 'BEGIN { print (getline x < "dir"); close("dir"); print "not reached" }'
  expect_run 2 $'0\n' $'awk: i/o error occurred on dir\n source line number 1\n'
  suite awk 'BEGIN { getline x < "dir" }'
  expect_run 2 "" $'awk: i/o error occurred on dir\n source line number 1\n'
}

@test "an output file that cannot be opened is fatal" {
  suite awk 'BEGIN { print "x" > "nodir/f" }'
  expect_run 2 "" $'awk: can\'t open file nodir/f\n source line number 1\n'
  suite awk 'BEGIN { print "x" > "" }'
  expect_run 2 "" $'awk: null file name in print or getline\n source line number 1\n'
}
