#!/usr/bin/env bats
# Conversions, comparisons, uninitialised values, arithmetic and assignment.
load run_helpers

@test "numbers and strings convert by CONVFMT and OFMT" {
  awk_cases <<'CASES'
BEGIN { x = 1000000; y = 0.1; print x, y, 1e6, 100/3 }

1000000 0.1 1000000 33.3333\n
--
BEGIN { CONVFMT = "%.2f"; a = 3.14159; b = a ""; c = 17 ""; print b, c }

3.14 17\n
--
BEGIN { OFMT = "%.2f"; x = 3.14159; print x; print x "" }

3.14\n3.14159\n
--
BEGIN { x = 0.5; CONVFMT = "%.1f"; a = x ""; CONVFMT = "%.3f"; b = x ""; print a, b }

0.5 0.500\n
--
BEGIN { print -3 "", 2^53, -0 "" }

-3 9007199254740992 0\n
--
BEGIN { x = "3x"; print x + 1, +"  12  ", +".5e1", +"0x1A", +"nan", -"-inf" }

4 12 5 0 0 +inf\n
CASES
}

@test "comparisons are numeric only between numbers and numeric strings" {
  awk_cases <<'CASES'
BEGIN { print ("10" < "9"), (10 < 9), ("abc" < "abd"), (2 < 10) }

1 0 1 1\n
--
{ print ($1 < $2), ($1 < "9"), ($3 == 1) }
10 9 1.0
0 1 1\n
--
{ x = $1; print (x < 9) }
10
0\n
--
{ print ($1 == $2) }
 +1  1e0
1\n
--
{ print ($1 < $2) }
12abc 9
1\n
--
BEGIN { "echo 42" | getline v; print (v == 42.0) }

1\n
--
BEGIN { n = split("10 20", a); print (a[1] > 9) }

1\n
--
{ print $1 + 0, ($1 == 123), $2 + 1, ($3 < 2), $4 % 7, 7.5 % 2, -7.5 % 2 }
0123 12345678901234567 1.5e0 1e400x
123 1 12345678901234568 1 0 1.5 -1.5\n
CASES
}

@test "uninitialised values are both 0 and the empty string" {
  awk_cases <<'CASES'
BEGIN { print x + 0, "[" x "]", length(x), (x == 0), (x == ""), (u < 1) }

0 [] 0 1 1 1\n
--
BEGIN { a[1]; print length(a), (1 in a), (2 in a), length(a) }

1 1 0 1\n
--
END { print NR, "[" $0 "]", NF }

0 [] 0\n
CASES
}

@test "arithmetic operators" {
  awk_cases <<'CASES'
BEGIN { print -7 % 3, 7 % -3, 2 ^ 10, 2 ^ -1, 2 ^ 0.5, -2 ^ 2, 2 ^ 3 ^ 2 }

-1 1 1024 0.5 1.41421 -4 512\n
--
BEGIN { x = 5; x += 2; print x; x -= 1; print x; x *= 3; print x; x /= 4; print x; x %= 4; print x; x ^= 2; print x }

7\n6\n18\n4.5\n0.5\n0.25\n
--
BEGIN { x = "abc"; print x++; print x; y = 5; print y--, y, ++y, --y }

0\n1\n5 4 5 4\n
--
BEGIN { print 1/4, int(-3.7), int("12abc"), 1 - 1 }

0.25 -3 12 0\n
CASES
}

@test "assignment keeps a field's string and number together" {
  awk_cases <<'CASES'
{ x = $1; y = $2; print (x < y), x, y }
10 9.0
0 10 9.0\n
--
BEGIN { s = "abc"; s = s; print s; t = s = "q"; print s, t }

abc\nq q\n
--
{ $1 = $1; print }
  a   b  
a b\n
CASES
}

@test "concatenation, conditional, substr and index" {
  awk_cases <<'CASES'
BEGIN { print 1 " " 2, 1 2 3, (1 < 2) ? "y" : "n" }

1 2 123 y\n
--
BEGIN { s = "hello"; print substr(s, 0, 2), substr(s, 2), substr(s, 4, 10), substr(s, -1), "[" substr("", 1) "]", substr(s, 2, -1) "|" }

he ello lo hello [] |\n
--
BEGIN { print substr("hello", 1.5, 2.7), substr("hello", 10) "|" }

he |\n
--
BEGIN { print index("abc", ""), index("", ""), index("abcbc", "bc"), index("abc", "d") }

1 0 2 0\n
--
BEGIN { print match("xabbc", /b+/), RSTART, RLENGTH; print match("xyz", /b/), RSTART, RLENGTH }

3 3 2\n0 0 -1\n
--
BEGIN { r = "b+"; print match("abbb", r), RLENGTH, ("abbb" ~ r), ("abbb" !~ r) }

2 3 1 0\n
CASES
}

@test "arrays: subscripts, in, delete and SUBSEP" {
  awk_cases <<'CASES'
BEGIN { a[1, 2] = 3; for (k in a) { split(k, p, SUBSEP); print p[1], p[2], length(k) } }

1 2 3\n
--
BEGIN { a["x"] = 1; if ("y" in a) print "bad"; print length(a); x = a["y"]; print length(a) }

1\n2\n
--
BEGIN { a[1]; a[2]; a[3]; delete a[2]; print length(a), (2 in a); delete a; print length(a) }

2 0\n0\n
--
BEGIN { a[01] = "x"; print a[1], ("01" in a); a[0.1 + 0.2] = 1; for (k in a) if (k != 1) print k }

x 0\n0.3\n
--
BEGIN { SYMTAB["v"] = 5; print v }

5\n
CASES
}

@test "runtime errors name the input record and the source line" {
  printf 'a\nb\n' >data
  suite awk 'NR == 2 { print 1 / 0 }' data
  expect_run 2 "" $'awk: division by zero\n input record number 2, file data\n source line number 1\n'

  STDIN=data suite awk '{ x = $1 % 0 }'
  expect_run 2 "" $'awk: division by zero in mod\n input record number 1, file \n source line number 1\n'

  suite awk 'BEGIN {
    x = 1
    x /= 0 }'
  expect_run 2 "" $'awk: division by zero in /=\n source line number 3\n'

  suite awk 'BEGIN { x %= 0 }'
  expect_run 2 "" $'awk: division by zero in %=\n source line number 1\n'

  suite awk 'BEGIN { print $(-1) }'
  expect_run 2 "" $'awk: trying to access out of range field -1\n source line number 1\n'

  suite awk 'BEGIN { print $(2^31) }'
  expect_run 2 "" $'awk: trying to access out of range field 2147483648\n source line number 1\n'

  suite awk 'BEGIN { x[1]; x = 2 }'
  expect_run 2 "" $'awk: can\'t assign to x; it\'s an array name.\n source line number 1\n'

  suite awk 'BEGIN { x = "abc"; print $x }'
  expect_run 2 "" $'awk: illegal field $(abc), name "x"\n source line number 1\n'

  suite awk 'BEGIN { NF = -1 }'
  expect_run 2 "" $'awk: cannot set NF to a negative value\n source line number 1\n'

  suite awk 'BEGIN { delete SYMTAB }'
  expect_run 2 "" $'awk: cannot delete SYMTAB or its elements\n source line number 1\n'
}
