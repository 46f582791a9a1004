#!/usr/bin/env bats
# The built-in functions by sub-code, and their warnings.
load run_helpers

@test "length, the math functions and int" {
  awk_cases <<'CASES'
{ print length("abc"), length(), length, length($2) }
hello world
3 11 11 5\n
--
length > 3
ab\nabcd\nabc\n
abcd\n
--
BEGIN { a[1]; a[2]; a["x"]; print length(a), length(12345), length(1/4) }

3 5 4\n
--
BEGIN { print sqrt(16), exp(0), log(1), int(-3.7), int(3.99), int("12abc"), int("x") }

4 1 0 -3 3 12 0\n
--
BEGIN { printf "%.5f %.5f %.5f %.5f\n", atan2(0, -1), cos(0), sin(0), atan2(1, 1) * 4 }

3.14159 1.00000 0.00000 3.14159\n
CASES
}

@test "math errors warn and yield 1" {
  suite awk 'BEGIN { print sqrt(-1), exp(1000), log(-1) }'
  expect_run 0 $'1 1 1\n' $'awk: sqrt argument out of domain\n source line number 1\nawk: exp result out of range\n source line number 1\nawk: log argument out of domain\n source line number 1\n'
  suite awk 'BEGIN { print atan2(1) }'
  expect_run 0 $'1\n' $'awk: atan2 requires two arguments; returning 1.0\n source line number 1\n'
}

@test "srand returns the previous seed; equal seeds give equal sequences" {
  awk_cases <<'CASES'
BEGIN { print srand(5), srand(7), srand(7) }

1 5 7\n
--
BEGIN { srand(3); a = rand(); b = rand(); srand(3); c = rand(); d = rand(); print (a == c), (b == d), (a != b), (a >= 0 && a < 1) }

1 1 1 1\n
--
BEGIN { srand(); t = srand(); print (t > 1000000000) }

1\n
--
BEGIN { for (i = 0; i < 1000; i++) { r = rand(); if (r < 0 || r >= 1) bad++ } print bad + 0 }

0\n
CASES
}

@test "toupper and tolower map UTF-8 characters" {
  awk_case '{ print toupper($0); print tolower($0) }' $'abcäé ÀBÇ 1\n' $'ABCÄÉ ÀBÇ 1\nabcäé àbç 1\n'
  printf 'x\377y\n' >bad
  suite awk '{ print toupper($0) }' bad
  expect_run 2 "" $'awk: illegal byte sequence x\377y\n input record number 1, file bad\n source line number 1\n'
}

@test "extra arguments are evaluated after a warning, except for toupper and tolower" {
  suite awk 'BEGIN { x = length("a", y = 5); print x, y; print toupper("a", z = 5), z "|" }'
  expect_run 0 $'1 5\nA |\n' $'awk: warning: function has too many arguments\n source line number 1\n'
}
