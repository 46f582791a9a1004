#!/usr/bin/env bats
# sub() and gsub(): matches, empty matches, "&" and the backslash rule.
load run_helpers

@test "sub and gsub replace and count" {
  awk_cases <<'CASES'
BEGIN { s = "abc"; print sub(/b/, "[&]", s), s }

1 a[b]c\n
--
BEGIN { s = "abc"; print sub(/z/, "y", s), s }

0 abc\n
--
BEGIN { s = "abc"; n = gsub(/x*/, "-", s); print n, s }

4 -a-b-c-\n
--
BEGIN { s = "abc"; n = gsub(/b*/, "-", s); print n, s }

3 -a-c-\n
--
BEGIN { s = "aaa"; n = gsub(/^a/, "X", s); print n, s }

1 Xaa\n
--
BEGIN { s = "foo"; n = gsub(/o/, "&&", s); print n, s }

2 foooo\n
--
BEGIN { s = "a.b.c"; n = gsub("[.]", "!", s); print n, s; t = "abc"; print gsub("", "-", t), t }

2 a!b!c\n4 -a-b-c-\n
--
BEGIN { x = 12345; sub(/3/, "x", x); print x; y = "aaa"; print gsub(/a/, "bb", y), y }

12x45\n3 bbbbbb\n
--
BEGIN { s = "hello"; r = "l+"; print gsub(r, "L", s), s }

1 heLo\n
CASES
}

@test "sub and gsub on fields and the record" {
  awk_cases <<'CASES'
{ sub(/b/, "X", $2); print; print NF }
a b c
a X c\n3\n
--
{ n = gsub(/ /, ":"); print n, $1, NF }
a b c
2 a:b:c 1\n
--
{ gsub(/o/, "0"); print }
foo boo
f00 b00\n
--
{ print gsub(/z/, "y"), $0 }
a b
0 a b\n
CASES
}

@test "backslashes in the replacement" {
  # Each replacement is read from the input, so that it holds exactly these bytes.
  local -a repl=('\&'  '\\&'  '\\\&' '\\x'  '\q'  'x\'  '&\'  '[\\\\&]')
  local -a want=('a&c' 'a\bc' 'a\&c' 'a\\xc' 'a\qc' 'ax\c' 'ab\c' 'a[\\\b]c')
  local i
  for i in "${!repl[@]}"; do
    awk_case '{ s = "abc"; sub(/b/, $0, s); print s }' "${repl[i]}"$'\n' "${want[i]}"$'\n'
  done
}

@test "POSIXLY_CORRECT makes a doubled backslash one" {
  printf '%s\n' '\\x' '\\&' '\&' >repl
  POSIXLY_CORRECT=1 suite awk '{ s = "abc"; sub(/b/, $0, s); print s }' repl
  expect_run 0 $'a\\xc\na\\bc\na&c\n' ""
  suite awk '{ s = "abc"; gsub(/b/, $0, s); print s }' repl
  expect_run 0 $'a\\\\xc\na\\bc\na&c\n' ""
}

@test "the target and pattern stay valid while later operands change them" {
  local z
  z=$(printf 'z%.0s' {1..40})
  awk_case 'BEGIN { s = "aaa"; n = gsub(/a/, (s = "'"$z"'") "b", s); print n, s }' "" "3 ${z}b${z}b${z}b"$'\n'
  awk_case 'BEGIN { s = "abc"; r = "b"; print sub(r, (r = "'"$z"'") "", s), s }' "" "1 a${z}c"$'\n'
  awk_case 'BEGIN { s = "abc"; print (s ~ (s = "x")), match(s = "hello", (s = "l+")), RSTART, RLENGTH }' "" $'0 3 3 2\n'
  awk_case 'BEGIN { s = "hello"; print substr(s, (s = "zz") ? 2 : 2); t = "xyz"; print index(t, substr(t = "qqq", 1, 0) "z") }' "" $'ello\n3\n'
}

@test "a long record read by getline while an operand holds the old one" {
  { printf 'abcdef\n'; head -c 100000 /dev/zero | tr '\0' 'q'; printf '\n'; } >data
  suite awk '{ print substr($0, (getline) ? 1 : 1, 3); x = $0; print index($0, (getline) ? "q" : "q") }' data
  expect_run 0 $'abc\n1\n' ""
}

@test "a dynamic pattern survives a replacement that fills the cache of automata" {
  # churn() compiles 200 new patterns while gsub's own pattern is pending.
  awk_case 'function churn(   i, n) { for (i = 0; i < 200; i++) n += ("a" ~ ("b" i)); return n }
BEGIN { s = "xyzy"; p = "y"; print gsub(p, churn() "Y", s), s; t = "aXb"; q = "X"; print sub(q, churn(), t), t }' "" $'2 x0Yz0Y
1 a0b
'
}

@test "many dynamic patterns: automata evicted between uses stay usable" {
  awk_case 'BEGIN { for (i = 0; i < 300; i++) { s = "x" i "y"; n += gsub("x" i, "(" (("z" i) ~ ("z" (i + 500))) ")", s) } print n, s }' "" $'300 (0)y\n'
}
