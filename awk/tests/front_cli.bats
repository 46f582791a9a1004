#!/usr/bin/env bats
# awk's command line: options, program text and files, ARGV, ENVIRON, -d.
load "$SUITE_TESTLIB/common"
# awk keeps its tables and strings until exit; leak reports say nothing.
export ASAN_OPTIONS=detect_leaks=0

usage=$'usage: awk [-F fs] [-v var=value] [-f progfile | \'prog\'] [file ...]\n'

@test "no arguments at all: the usage line and status 1" {
  suite awk
  expect_run 1 "" "$usage"
  suite_as /some/path/awk awk
  expect_run 1 "" $'usage: /some/path/awk [-F fs] [-v var=value] [-f progfile | \'prog\'] [file ...]\n'
}

@test "-version and --version print the version, even before other arguments" {
  for option in -version --version; do
    suite awk "$option" 'BEGIN { print "not run" }' file
    expect_run 0 $'awk version 20210106\n' ""
  done
  suite awk -safe -version
  expect_run 0 $'awk version 20210106\n' ""
}

@test "a program is required" {
  suite awk -F:
  expect_run 2 "" $'awk: no program given\n'
}

@test "options missing their value are fatal with only the message line" {
  for case in "-f|no program filename" "-F|no field separator" "-v|no variable name"; do
    suite awk "${case%%|*}"
    expect_run 2 "" "awk: ${case#*|}"$'\n'
  done
}

@test "-v assigns before BEGIN, attached or separate, with escapes decoded" {
  suite awk -v x=1 -vy='a\tb' 'BEGIN { print x; print y }'
  expect_run 0 $'1\na\tb\n' ""
}

@test "-v with something that is not an assignment is fatal" {
  for bad in 1x=2 =x 'x y=1' x; do
    suite awk -v "$bad" 'BEGIN { print "ran" }'
    expect_run 2 "" "awk: invalid -v option argument: $bad"$'\n'
  done
}

@test "-F t, -Ft and -F '\\t' all make FS a tab" {
  suite awk -Ft 'BEGIN { printf "<" FS ">" }'
  expect_run 0 $'<\t>' ""
  suite awk -F t 'BEGIN { printf "<" FS ">" }'
  expect_run 0 $'<\t>' ""
  suite awk -F '\t' 'BEGIN { printf "<" FS ">" }'
  expect_run 0 $'<\t>' ""
  suite awk -F tt 'BEGIN { printf "<" FS ">" }'
  expect_run 0 '<tt>' ""
}

@test "-F with an empty value warns and keeps the default FS" {
  suite awk -F '' 'BEGIN { print "<" FS ">" }'
  expect_run 0 $'< >\n' $'awk: field separator FS is empty\n'
}

@test "-F sets FS after parsing, so it overrides -v FS" {
  suite awk -v FS=: -F, 'BEGIN { print FS }'
  expect_run 0 $',\n' ""
  printf 'a:b,c\n' > in
  STDIN=in suite awk -F: '{ print $2 }'
  expect_run 0 $'b,c\n' ""
}

@test "unknown options warn and are ignored; other -s options are silent" {
  suite awk -x -sfoo 'BEGIN { print "ran" }'
  expect_run 0 $'ran\n' $'awk: unknown option -x ignored\n'
  suite awk --long 'BEGIN { print "ran" }'
  expect_run 0 $'ran\n' $'awk: unknown option --long ignored\n'
}

@test "-- ends the options; a lone - is an operand" {
  suite awk -- 'BEGIN { print ARGV[1] }' -v
  expect_run 0 $'-v\n' ""
  printf 'line\n' > in
  STDIN=in suite awk '{ print FILENAME ":" $0 }' -
  expect_run 0 $'-:line\n' ""
}

@test "-f files are read in order as one program; - is standard input" {
  printf 'BEGIN { printf "a" }\n' > a.awk
  printf 'BEGIN { print "b" }\n' > b.awk
  suite awk -f a.awk -f b.awk
  expect_run 0 $'ab\n' ""
  printf 'BEGIN { print "from stdin" }\n' > s.awk
  STDIN=s.awk suite awk -f -
  expect_run 0 $'from stdin\n' ""
  suite awk -fa.awk -f b.awk
  expect_run 0 $'ab\n' ""
}

@test "a missing program file is fatal" {
  suite awk -f nosuch.awk
  expect_status 2
  expect_stderr $'awk: can\'t open file nosuch.awk\n source line number 1 source file nosuch.awk\n'
}

@test "with -f, the first operand is data, not program" {
  printf '{ print "got " $0 }\n' > p.awk
  printf 'x\n' > data
  suite awk -f p.awk data
  expect_run 0 $'got x\n' ""
}

@test "ARGV holds the program name and the operands; ARGC counts them" {
  suite awk 'BEGIN { for (i = 0; i < ARGC; i++) print i " " ARGV[i] }' x 'y z' ''
  expect_run 0 $'0 awk\n1 x\n2 y z\n3 \n' ""
  suite_as ./my-awk awk 'BEGIN { print ARGV[0] "," ARGC }'
  expect_run 0 $'./my-awk,1\n' ""
}

@test "numeric operands are numbers in ARGV" {
  suite awk 'BEGIN { print (ARGV[1] < ARGV[2]) (ARGV[3] < ARGV[4]) }' 10 9 abc abd
  expect_run 0 $'01\n' ""
}

@test "ENVIRON holds the environment, except in safe mode" {
  FOO='bar baz' EMPTY= suite awk 'BEGIN { print ENVIRON["FOO"]; print "[" ENVIRON["EMPTY"] "]"; print ("EMPTY" in ENVIRON) }'
  expect_run 0 $'bar baz\n[]\n1\n' ""
  FOO=bar suite awk -safe 'BEGIN { print ("FOO" in ENVIRON) }'
  expect_run 0 $'0\n' ""
}

@test "-d prints the version; without a program it ends with status 0" {
  suite awk -d
  expect_run 0 $'awk version 20210106\n' ""
  suite awk -d0
  expect_run 0 $'awk version 20210106\n' ""
}

@test "-d traces the program, the arguments and every token" {
  suite awk -d 'BEGIN { x = 1 }' arg
  expect_status 0
  grep -qx 'program = |BEGIN { x = 1 }|' stdout
  grep -qx 'argc=2, argv\[0\]=awk' stdout
  grep -qx 'errorflag=0' stdout
  expect_file $'lex XBEGIN\nlex token 123\nlex VAR\nlex ASGNOP\nlex NUMBER\nlex token 59\nlex token 125\nlex token 0\n' <(grep '^lex ' stdout)
}

@test "the exit status is that of the exit statement" {
  suite awk 'BEGIN { exit 3 }'
  expect_run 3 "" ""
}

@test "a fatal error at run time with -d2 aborts instead of exiting" {
  suite awk -d2 'BEGIN { x[1] = 1; x = 2 }'
  [[ "$status" -gt 128 ]] || { echo "status $status"; return 1; }
  grep -q "can't assign to x; it's an array name." stderr
}

@test "-v cannot make ARGV, ENVIRON or SYMTAB scalars: they are arrays regardless" {
  HOME=/h suite awk -v ARGV=1 -v ENVIRON=2 -v SYMTAB=3 'BEGIN { x = 4; print ARGV[1] ENVIRON["HOME"] SYMTAB["x"] }' a
  expect_run 0 $'a/h4\n' ""
  suite awk -v ENVIRON=1 'BEGIN { print ENVIRON }'
  expect_run 2 "" $'awk: can\'t read value of ENVIRON; it\'s an array name.\n source line number 1\n'
}
