#!/usr/bin/env bats
# Patterns, ranges, control statements, exit, next and nextfile, and user
# functions with scalar and array parameters.
load run_helpers

@test "exit in BEGIN, the main loop and END" {
  printf 'a\nb\n' >two
  STDIN=two suite awk 'BEGIN { exit 3 } { print "main" } END { print "end", NR }'
  expect_run 3 $'end 0\n' ""
  STDIN=two suite awk '{ exit 4 } END { print NR }'
  expect_run 4 $'1\n' ""
  STDIN=two suite awk 'END { print "a"; exit 5; print "b" }'
  expect_run 5 $'a\n' ""
  STDIN=two suite awk '{ exit 6 } END { exit }'
  expect_run 6 "" ""
  suite awk 'BEGIN { exit } END { print "e" }'
  expect_run 0 $'e\n' ""
  suite awk 'function f() { exit 7 } BEGIN { f(); print "no" } END { print "end" }'
  expect_run 7 $'end\n' ""
  suite awk 'BEGIN { exit -1 }'
  expect_run 255 "" ""
  suite awk 'BEGIN { exit 2.9 }'
  expect_run 2 "" ""
  STDIN=two suite awk 'END { print NR, $0 }'
  expect_run 0 $'2 b\n' ""
}

@test "next and nextfile" {
  printf 'a\nb\nc\n' >f1
  printf 'd\ne\n' >f2
  suite awk 'FNR == 2 { nextfile } { print FILENAME, $0 }' f1 f2
  expect_run 0 $'f1 a\nf2 d\n' ""
  suite awk '{ while (1) { if ($0 == "b") next; print "in", $0; break } print "after", $0 }' f1
  expect_run 0 $'in a\nafter a\nin c\nafter c\n' ""
  suite awk 'NR == 1 { next } { print }' f1
  expect_run 0 $'b\nc\n' ""

  suite awk 'BEGIN { next }'
  expect_run 2 "" $'awk: illegal break, continue, next or nextfile from BEGIN\n source line number 1\n'
  suite awk 'END { next }' /dev/null
  expect_run 2 "" $'awk: illegal break, continue, next or nextfile from END\n source line number 1\n'
}

@test "patterns and ranges" {
  awk_cases <<'CASES'
/b/, /d/
a\nb\nc\nd\ne\n
b\nc\nd\n
--
/a/, /a/ { print NR }
a\nb\na\n
1\n3\n
--
NR == 2, NR == 3
a\nb\nc\nd\n
b\nc\n
--
/c/, /x/ { print }
a\nb\nc\nd\n
c\nd\n
--
NR % 2
1\n2\n3\n
1\n3\n
--
$1 ~ /^[0-9]+$/ { n++ } !/x/ { m++ } END { print n, m }
12\nab\nx1\n7x\n
1 2\n
--
/a/, /b/ { print "r1", $0 } /b/, /c/ { print "r2", $0 }
a\nb\nc\n
r1 a\nr1 b\nr2 b\nr2 c\n
CASES
}

@test "loops, break and continue" {
  awk_cases <<'CASES'
BEGIN { for (i = 0; i < 5; i++) { if (i == 1) continue; if (i == 3) break; printf "%d", i } print "" }

02\n
--
BEGIN { i = 0; while (i < 3) print i++; do print "d" i--; while (i > 1) }

0\n1\n2\nd3\nd2\n
--
BEGIN { do { n++; if (n == 2) break } while (1); print n; for (;;) if (++m > 3) break; print m }

2\n4\n
--
BEGIN { if (0) print "no"; else if (1) print "yes"; else print "no" }

yes\n
--
BEGIN { for (i = 0; i < 3; i++) for (j = 0; j < 3; j++) { if (j == 1) break; print i j } }

00\n10\n20\n
CASES
}

@test "for-in survives deleting any element or the whole array" {
  awk_cases <<'CASES'
BEGIN { for (i = 0; i < 100; i++) a[i]; for (k in a) delete a[k]; print length(a) }

0\n
--
BEGIN { for (i = 0; i < 50; i++) a[i]; for (k in a) { n++; delete a } print n, length(a) }

1 0\n
--
BEGIN { for (i = 0; i < 50; i++) a[i]; for (k in a) { n++; for (j in a) if (j != k) delete a[j] } print n, length(a) }

1 1\n
--
BEGIN { a[1]; a[2]; a[3]; for (k in a) { s += k; if (k == 2) break } print (s >= 2) }

1\n
--
BEGIN { for (i = 0; i < 20; i++) a[i] = i; for (k in a) { n++; a[k "x"] = 1 } print n, length(a) }

20 40\n
CASES
}

@test "functions: recursion, scalars by value, arrays by reference" {
  awk_cases <<'CASES'
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } BEGIN { print fib(20) }

6765\n
--
function fill(arr, n,   i) { for (i = 1; i <= n; i++) arr[i] = i * i } BEGIN { fill(sq, 3); print sq[1], sq[2], sq[3], length(sq) }

1 4 9 3\n
--
function f(a) { a["k"] = 1 } BEGIN { f(x); print length(x), x["k"] }

1 1\n
--
function g(v) { v = 5; return v } BEGIN { w = 1; print g(w), w }

5 1\n
--
function h(n,   loc) { loc[n] = n; return length(loc) } BEGIN { print h(1), h(2), h(3) }

1 1 1\n
--
function g(b) { b[1] = "v" } function f(   a) { g(a); return a[1] } BEGIN { print f() }

v\n
--
function g(b) { b["x"] = 2 } function f(arr) { g(arr); return arr["x"] } BEGIN { z["y"] = 1; print f(z), length(z) }

2 2\n
--
function g(b) { b[1] = 1 } function f(   loc) { loc["a"] = 1; g(loc); g(loc); return length(loc) } BEGIN { print f(), f() }

2 2\n
--
function f(x) { delete arr; x[1] = 1; return 5 } BEGIN { arr["k"]; print f(arr["k"]), length(arr) }

5 0\n
--
function r() { return "s" } function n() { } BEGIN { x = r(); print x, length(r()), "[" n() "]", n() + 0 }

s 1 [] 0\n
--
function f(x) { x[1] = 1; return 7 } BEGIN { print f(1); print 1 }

7\n1\n
--
function f(x) { x[1] = 1 } { f($1); f($1 ""); print $1, NF }
abc
abc 1\n
--
function f(p) { return p "" } { print f($1) f($2) }
a b
ab\n
--
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) } BEGIN { print depth(1000) }

1000\n
CASES
}

@test "function call messages" {
  suite awk 'function f(a, b) { return a + b } BEGIN { print f(1, 2, 3) }'
  expect_run 0 $'3\n' $'awk: function f called with 3 args, uses only 2\n source line number 1\n'

  suite awk 'function f(p1,p2,p3,p4,p5,p6,p7,p8,p9,p10,p11,p12,p13,p14,p15,p16,p17,p18,p19,p20,p21,p22,p23,p24,p25,p26,p27,p28,p29,p30) { }
BEGIN { f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21) }'
  expect_run 2 "" $'awk: function f has 51 arguments, limit 50\n source line number 2\n'

  suite awk 'function f(a) { return a } BEGIN { f(f) }'
  expect_run 2 "" $'awk: can\'t use function f as argument in f\n source line number 1\n'

  suite awk 'BEGIN { nosuch(1) }'
  expect_run 2 "" $'awk: calling undefined function nosuch\n source line number 1\n'

  # Runaway recursion ends with a message, not a crash.
  suite awk 'function f(n) { return f(n + 1) } BEGIN { f(1) }'
  expect_run 2 "" $'awk: out of space for stack frames in f\n source line number 1\n'
}
