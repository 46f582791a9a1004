#!/usr/bin/env bats
# Every form of getline: what it reads and which of $0, NF, NR and FNR it sets.
load run_helpers

setup() {
  common_setup
  printf 'p q r\n' >other
  printf '1\n2\n' >two
}

@test "each getline form sets what it should" {
  awk_cases <<'CASES'
NR == 1 { getline; print $0, NF, NR, FNR }
a b\nc d e\nf\n
c d e 3 2 2\n
--
NR == 1 { getline x; print x, $0, NF, NR, FNR }
a b\nc d e\nf\n
c d e a b 2 2 2\n
--
NR == 1 { getline < "other"; print $0, NF, NR, FNR }
a b\nc d e\n
p q r 3 1 1\n
--
NR == 1 { getline x < "other"; print x, $0, NF, NR, FNR }
a b\nc d e\n
p q r a b 2 1 1\n
--
NR == 1 { "echo p q r" | getline; print $0, NF, NR, FNR }
a b\nc d e\n
p q r 3 1 1\n
--
NR == 1 { "echo p q r" | getline x; print x, $0, NF, NR }
a b\n
p q r a b 2 1\n
--
NR == 1 { getline a["k"] < "other"; getline $2 < "two"; print a["k"]; print; print NF }
a b c\n
p q r\na 1 c\n3\n
CASES
}

@test "getline results: 1, 0 at the end, -1 when it cannot open" {
  awk_cases <<'CASES'
BEGIN { x = "keep"; r = (getline x < "nonesuch"); print r, x }

-1 keep\n
--
BEGIN { while ((getline line < "two") > 0) n++; print n, (getline line < "two"), (getline line < "two"); close("two"); print (getline line < "two"), line }

2 0 0\n1 1\n
--
{ while ((getline) > 0) last = $0 } END { print last, NR }
a\nb\nc
c 3\n
--
BEGIN { getline; print "got", $0, NR }
x\ny\n
got x 1\n
--
BEGIN { while (("echo a; echo b" | getline l) > 0) s = s l; print s }

ab\n
--
BEGIN { getline x < "-"; print x }
hi\n
hi\n
--
BEGIN { "printf 7" | getline v; print v + 1, (v == 7.0) }

8 1\n
CASES
}

@test "getline reads records by RS" {
  printf 'a;b;c' >semi
  awk_case 'BEGIN { RS = ";"; while ((getline x < "semi") > 0) printf "[%s]", x; print "" }' "" $'[a][b][c]\n'
  printf 'one\n\ntwo\nlines\n\n\nthree\n' >paras
  awk_case 'BEGIN { RS = ""; while ((getline < "paras") > 0) print NF ":" $1 }' "" $'1:one\n2:two\n1:three\n'
}

@test "standard output is flushed before a command starts" {
  awk_case 'BEGIN { print "1"; print "2" | "cat"; close("cat"); print "3"; system("echo 4"); print "5" }' "" $'1\n2\n3\n4\n5\n'
  awk_case 'BEGIN { printf "a"; "echo b" | getline x; system(""); printf "%s\n", x }' "" $'ab\n'
}

@test "getline with an empty file name is fatal" {
  suite awk 'BEGIN { getline x < "" }'
  expect_run 2 "" $'awk: null file name in print or getline\n source line number 1\n'
}
