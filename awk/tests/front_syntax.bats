#!/usr/bin/env bats
# Syntax errors and parse-time messages: text, location, context, status,
# and a program with errors never runs.
load "$SUITE_TESTLIB/common"
# awk keeps its tables and strings until exit; leak reports say nothing.
export ASAN_OPTIONS=detect_leaks=0

@test "a syntax error: message, source line, context excerpt, recovery, status 2" {
  suite awk 'BEGIN { print "ran" } BEGIN { print 1 +* 2 }'
  expect_run 2 "" 'awk: syntax error at source line 1
 context is
	BEGIN { print "ran" } BEGIN { print 1 >>>  +* <<<  2 }
awk: illegal statement at source line 1
'
}

@test "program files: the line restarts in each file and the file is named" {
  printf 'BEGIN { x = 1 }\n\n' > a.awk
  printf '# first\nBEGIN { y = 2 +* 3 }\n' > b.awk
  suite awk -f a.awk -f b.awk
  expect_run 2 "" 'awk: syntax error at source line 2 source file b.awk
 context is
	BEGIN { y = 2 >>>  +* <<<  3 }
awk: illegal statement at source line 2 source file b.awk
'
}

@test "line numbers stay right after lines ending in names, numbers and comments" {
  printf 'BEGIN {\n  x = 1\n  y = x\n  # note\n  z = "a\\\nb"\n  w = +\n}\n' > p.awk
  suite awk -f p.awk
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: syntax error at source line 7 source file p.awk\n' first
}

@test "an error inside a function names the function" {
  suite awk 'function f(x) { return x +* 1 }'
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: syntax error at source line 1 in function f\n' first
}

@test "only the first three syntax errors are printed, the context only once" {
  printf 'BEGIN { break }\nBEGIN { break }\nBEGIN { break }\nBEGIN { break }\nBEGIN { print "ran" }\n' > r.awk
  suite awk -f r.awk
  expect_run 2 "" 'awk: break illegal outside of loops at source line 1 source file r.awk
 context is
	BEGIN { break >>>  } <<< 
awk: break illegal outside of loops at source line 2 source file r.awk
awk: break illegal outside of loops at source line 3 source file r.awk
'
}

@test "the context of a check's error is shown without taking the line from the parser" {
  suite awk 'function f(a, a) { return a }'
  expect_run 2 "" 'awk: duplicate argument a at source line 1 in function f
 context is
	function f(a, >>>  a <<< ) { return a }
'
  suite awk 'BEGIN { break; x = 1; y = 2 }'
  expect_run 2 "" 'awk: break illegal outside of loops at source line 1
 context is
	BEGIN { break; >>>  x <<<  = 1; y = 2 }
'
}

@test "unbalanced braces, brackets and parentheses are reported after a failed parse" {
  suite awk 'BEGIN { if (1) { x = 1'
  expect_status 2
  tail -1 stderr > last
  expect_file $'\t2 missing }\'s\n' last
  suite awk 'BEGIN { x = a[1 }'
  expect_status 2
  grep -qx $'\tmissing ]' stderr
  suite awk '{ print $1 ) }'
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: extra ) at source line 1\n' first
  tail -1 stderr > last
  expect_file $'\textra )\n' last
  suite awk 'BEGIN { x = 1 } }}'
  expect_status 2
  grep -qx $'\t2 extra }\'s' stderr
}

@test "an error the parser cannot recover from bails out" {
  suite awk 'BEGIN { x = 1 } &&'
  expect_run 2 "" 'awk: syntax error at source line 1
 context is
	BEGIN { x = 1 } >>>  && <<< 
awk: bailing out at source line 1
'
}

@test "context errors are reported and the program does not run" {
  # program | the first message
  while IFS='|' read -r program message; do
    suite awk "$program; BEGIN { print \"ran\" }"
    expect_status 2 || { echo "program: $program"; return 1; }
    expect_stdout "" || { echo "program: $program"; return 1; }
    head -1 stderr > first
    expect_file "awk: $message"$'\n' first || { echo "program: $program"; return 1; }
  done <<'EOF'
BEGIN { break }|break illegal outside of loops at source line 1
BEGIN { continue }|continue illegal outside of loops at source line 1
BEGIN { while (1) { if (1) break }; continue }|continue illegal outside of loops at source line 1
function f() { next }|next is illegal inside a function at source line 1 in function f
function f() { nextfile }|nextfile is illegal inside a function at source line 1 in function f
BEGIN { return 1 }|return not in function at source line 1
function f() { function g() { return 1 } }|illegal nested function at source line 1 in function f
BEGIN { print index("abc", /b/) }|index() doesn't permit regular expressions at source line 1
function f(a, b, a) { return 1 }|duplicate argument a at source line 1 in function f
function f(f) { return 1 }|`f' is both function name and argument name at source line 1
BEGIN { f[1] = 1 } function f() { return 1 }|f is an array, not a function at source line 1
function f() { return 1 } BEGIN { f[1] = 1 }|f is a function, not an array at source line 1
function f() { return 1 } function f() { return 2 }|you can't define function f more than once at source line 1
function OFMT() { return 1 }|`OFMT' is a built-in variable and a function name at source line 1
function NR(x) { return x }|`NR' is a built-in variable and a function name at source line 1
BEGIN { OFMT[1] = 1 }|OFMT is a built-in variable, not an array at source line 1
BEGIN { split("a b", FS) }|FS is a built-in variable, not an array at source line 1
BEGIN { for (k in SUBSEP) n++ }|SUBSEP is a built-in variable, not an array at source line 1
BEGIN { x = 1 & 2 }|syntax error at source line 1
BEGIN { x = 1 \ 2 }|syntax error at source line 1
BEGIN { x = . }|syntax error at source line 1
EOF
}

@test "a newline ends a string literal with a message, and the string goes on" {
  suite awk 'BEGIN { x = "ab
cd"; print "ran" }'
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: non-terminated string ab... at source line 1\n' first
  [[ $(grep -c '^awk:' stderr) == 1 ]] || { cat stderr; return 1; }
}

@test "a newline in a regular expression ends it with a message" {
  suite awk 'BEGIN { x = /ab
c/ }'
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: newline in regular expression ab... at source line 1\n' first
}

@test "a string literal open at the end of the program gives up" {
  suite awk 'BEGIN { x = "abc'
  expect_run 2 "" 'awk: non-terminated string abc... at source line 1
 context is
	BEGIN { x = >>>  "abc <<< 
awk: giving up
 source line number 1
'
}

@test "\$ at the end of the program" {
  suite awk 'BEGIN { x = $'
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: unexpected end of input after $ at source line 1\n' first
}

@test "the 51st range pattern is an error; 50 are accepted" {
  fifty=$(for i in $(seq 50); do printf 'NR==%d,NR==%d\n' "$i" "$i"; done)
  printf '%s\n' "$fifty" > ok.awk
  printf 'a\n' > in
  suite awk -f ok.awk in
  expect_run 0 $'a\n' ""
  printf '%s\nNR==51,NR==51\n' "$fifty" > bad.awk
  suite awk -f bad.awk in
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: limited to 50 pat,pat statements at source line 51 source file bad.awk\n' first
}

@test "safe mode rejects system, redirections and command pipes at parse time" {
  while IFS='@' read -r program message; do
    suite awk -safe "$program"
    expect_status 2 || { echo "program: $program"; return 1; }
    expect_stdout "" || { echo "program: $program"; return 1; }
    head -1 stderr > first
    expect_file "awk: $message at source line 1"$'\n' first || { echo "program: $program"; return 1; }
  done <<'EOF'
BEGIN { print "x" > "out" }@print > is unsafe
BEGIN { print "x" >> "out" }@print >> is unsafe
BEGIN { print "x" | "cat" }@print | is unsafe
BEGIN { printf "x" > "out" }@print > is unsafe
BEGIN { "date" | getline }@cmd | getline is unsafe
BEGIN { "date" | getline line }@cmd | getline is unsafe
BEGIN { system("true") }@system is unsafe
EOF
  [[ ! -e out ]]
}

@test "nesting deeper than the parser's stack ends with memory exhausted" {
  deep=$(printf '(%.0s' $(seq 12000))1$(printf ')%.0s' $(seq 12000))
  suite awk "BEGIN { x = $deep; print \"ran\" }"
  expect_status 2
  expect_stdout ""
  head -1 stderr > first
  expect_file $'awk: memory exhausted at source line 1\n' first
  within=$(printf '(%.0s' $(seq 4000))1$(printf ')%.0s' $(seq 4000))
  suite awk "BEGIN { x = $within; print \"ran\" }"
  expect_run 0 $'ran\n' ""
}

@test "a long name after \$ overflows the push-back stack" {
  name=$(printf 'a%.0s' $(seq 101))
  suite awk "BEGIN { \$$name[1] = 1 }"
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: pushed back too much: [aaaaaaaaaaaaaaaaaaa...\n' first
}
