#!/usr/bin/env bats
# printf and sprintf: every conversion, its argument conversion and its messages.
load run_helpers

@test "integer conversions truncate and saturate" {
  awk_cases <<'CASES'
BEGIN { printf "%d %d %i %x %X %o %u\n", 3.9, -3.9, 42, 255, 255, 8, 7 }

3 -3 42 ff FF 10 7\n
--
BEGIN { printf "%x %u %u %d %d\n", -1, 2^70, -5, 1e30, -1e30 }

0 18446744073709551615 0 9223372036854775807 -9223372036854775808\n
--
BEGIN { printf "%ld %hd %lld %jd %zd|%05d|%-3d|%+d|% d\n", 5, 6, 7, 8, 9, 42, 5, 5, 5 }

5 6 7 8 9|00042|5  |+5| 5\n
--
BEGIN { printf "%d %d\n", "0x1A", "12abc" }

0 12\n
CASES
}

@test "floating, string and character conversions" {
  awk_cases <<'CASES'
BEGIN { printf "%5.2f|%e|%g|%G|%.3e\n", 3.14159, 1234.5, 0.0001, 1e-10, 1 }

 3.14|1.234500e+03|0.0001|1E-10|1.000e+00\n
--
BEGIN { printf "%-5s|%5s|%.3s|%s|%s\n", "ab", "ab", "abcdef", 3.0, 0.1 + 0.2 }

ab   |   ab|abc|3|0.3\n
--
BEGIN { printf "%c%c%c|%3c|%c\n", 65, "hello", 256 + 66, "x", "" }

AhB|  x|\n
--
BEGIN { printf "%*d|%*d|%-*d|%.*f\n", 4, 7, -4, 7, 3, 1, 2, 3.14159 }

   7|7   |1  |3.14\n
--
BEGIN { printf "100%%|%a\n", 42 }

100%|0x1.5p+5\n
--
{ printf "%s-%d\n", $1, $2 }
abc 12\n
abc-12\n
CASES
}

@test "%c of 0 writes a NUL byte; sprintf's string ends there" {
  suite awk 'BEGIN { printf "a%cb\n", 0; s = sprintf("x%cy", 0); print length(s), s }'
  expect_status 0
  cmp stdout <(printf 'a\0b\n1 x\n')
  expect_stderr ""
}

@test "long conversions grow the buffer" {
  awk_case 'BEGIN { s = sprintf("%.100f", 1); print length(s), substr(s, 1, 4), substr(s, 100) }' "" $'102 1.00 000\n'
  awk_case 'BEGIN { s = sprintf("%f", 1e300); print length(s) }' "" $'308\n'
  awk_case 'BEGIN { s = sprintf("%10000d|", 7); print length(s), substr(s, 9998) }' "" $'10001   7|\n'
  awk_case 'BEGIN { x = sprintf("%s%s", sprintf("%5000s", "a"), sprintf("%-5000s", "b")); print length(x) }' "" $'10000\n'
}

@test "printf messages" {
  suite awk 'BEGIN { printf "%5$d\n", 1 }'
  expect_run 2 "" $'awk: \'$\' not permitted in awk formats\n source line number 1\n'

  suite awk 'BEGIN { printf "%d %d", 1 }'
  expect_run 2 "" $'awk: not enough args in printf(%d %d)\n source line number 1\n'

  suite awk 'BEGIN { printf "%*d", 1 }'
  expect_run 2 "" $'awk: not enough args in printf(%*d)\n source line number 1\n'

  suite awk 'BEGIN { printf "%F|%p|\n", 3, "s" }'
  expect_run 0 $'%F3|%ps|\n' $'awk: weird printf conversion %F\n source line number 1\nawk: weird printf conversion %p\n source line number 1\n'

  suite awk 'BEGIN { printf "%99999999999d", 1 }'
  expect_run 2 "" $'awk: width or precision too large in printf(%99999999999d)\n source line number 1\n'

  suite awk 'BEGIN { printf "%.99999999999f", 1 }'
  expect_run 2 "" $'awk: width or precision too large in printf(%.99999999999f)\n source line number 1\n'

  suite awk 'BEGIN { printf "%*d", 1e12, 1 }'
  expect_run 2 "" $'awk: width or precision too large in printf(%*d)\n source line number 1\n'
}

@test "a printf inside the arguments of another writes first" {
  awk_case 'function f() { printf "x"; return "y" } BEGIN { printf "%s-%s\n", "a", f(); printf "%s\n", "b" }' "" $'xa-y\nb\n'
  suite awk 'function f() { printf "in"; exit 3 } BEGIN { printf "%s %s\n", "a", f() } END { printf "%s|\n", "end" }'
  expect_run 3 'inend|'$'\n' ""
}

@test "arguments beyond the format are still evaluated" {
  awk_case 'BEGIN { s = sprintf("x", y = 5); print s, y; printf "z\n", w = 3; print w }' "" $'x 5\nz\n3\n'
}

@test "the format and arguments stay valid while later arguments change them" {
  awk_case 'BEGIN { f = "%s-%s"; print sprintf(f, (f = "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"), 1) }' "" \
    $'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz-1\n'
  awk_case '{ printf $0, (getline); print "" }' $'%s|\nnext\n' $'1|\n'
}
