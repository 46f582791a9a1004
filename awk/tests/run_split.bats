#!/usr/bin/env bats
# split(): blanks, one character, every byte, regular expressions.
load run_helpers

@test "split rules" {
  awk_cases <<'CASES'
BEGIN { print split("a b\tc\n", a), a[1] a[2] a[3]; print split("   ", a), split("", a, ","), split("", a, //), length(a) }

3 abc\n0 0 0 0\n
--
BEGIN { n = split("a,b,,c,", a, ","); print n, "[" a[3] "]", "[" a[5] "]"; print split("a,b\nc", b, ","), b[3] }

5 [] []\n3 c\n
--
BEGIN { print split("abc", a, ""), a[1], a[3]; split("a1", b, ""); print (b[2] < 10), (b[1] < 10) }

3 a c\n1 0\n
--
BEGIN { print split("a1b22c", a, /[0-9]+/), a[1] a[2] a[3]; print split("a1b2", b, /[0-9]/), "[" b[3] "]"; print split("abc", c, /x/), c[1] }

3 abc\n3 []\n1 abc\n
--
BEGIN { print split("aXXb+c", a, "X+"), a[1], a[2]; print split("abab", b, /^a/), "[" b[1] "]", b[2] }

2 a b+c\n2 [] bab\n
--
BEGIN { a["z"] = 1; n = split("p q", a); print n, length(a), ("z" in a) }

2 2 0\n
--
BEGIN { FS = ","; print split("a,b c", a), a[2] }

2 b c\n
--
BEGIN { split("10 20 abc", a); print (a[1] > 9), (a[2] < 100), (a[3] > 9) }

1 1 1\n
--
{ n = split($0, parts, ":"); print n, parts[n] }
x:y:z
3 z\n
CASES
}
