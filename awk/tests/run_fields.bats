#!/usr/bin/env bats
# Records and fields: RS and FS in their forms, NF and $0 rebuilding,
# NR, FNR, FILENAME and the ARGV operands.
load run_helpers

@test "FS as a blank, a character, empty and a regular expression" {
  awk_cases <<'CASES'
{ print NF, "[" $1 "]", "[" $NF "]" }
  a b\t\tc  
3 [a] [c]\n
--
BEGIN { FS = ":" } { print NF; for (i = 1; i <= NF; i++) printf "[%s]", $i; print "" }
a:b:\n\n::
3\n[a][b][]\n0\n\n3\n[][][]\n
--
BEGIN { FS = "" } { print NF, $1, $3 }
abc
3 a c\n
--
BEGIN { FS = "[0-9]+" } { print NF; for (i = 1; i <= NF; i++) printf "[%s]", $i; print "" }
a1b22c3
4\n[a][b][c][]\n
--
BEGIN { FS = "|" } { print $2 }
a|b|c
b\n
--
BEGIN { FS = "\\|" } { print $2 }
a|b|c
b\n
--
BEGIN { FS = "^x" } { print NF, $2 }
xaxb
2 axb\n
--
{ FS = ":"; print $1 }
a:b c\nd:e f
a:b\nd\n
CASES
  awk_case '{ print $2 }' $'a\tb c\n' $'b c\n' -F '\t'
  awk_case '{ print $2 }' $'a\tb c\n' $'b c\n' -Ft
  awk_case '{ print $2 }' $'a:b\n' $'b\n' -F:
}

@test "RS as a character, paragraphs and a regular expression" {
  awk_cases <<'CASES'
BEGIN { RS = ";" } { print NR ": [" $0 "]" }
a;b\n;;c
1: [a]\n2: [b\n]\n3: []\n4: [c]\n
--
BEGIN { RS = "" } { print NR ": " $1 "/" $NF " " NF }
\n\n\na b\nc\n\n\n\nd e\n
1: a/c 3\n2: d/e 2\n
--
BEGIN { RS = ""; FS = ":" } { print NF; print $2 }
a:b\nc:d\n\ne
4\nb\n1\n\n
--
BEGIN { RS = "ab+" } { print NR ": [" $0 "]" }
xxabyyabbbzz\n
1: [xx]\n2: [yy]\n3: [zz\n]\n
--
BEGIN { RS = "^x" } { print "[" $0 "]" }
xaxb
[]\n[axb]\n
--
END { print NR, "[" $0 "]" }
a\nb\nlast
3 [last]\n
CASES
}

@test "assigning a field or NF rebuilds the record with OFS" {
  awk_cases <<'CASES'
{ $5 = "x"; print; print NF; print "[" $3 "]" }
a b
a b   x\n5\n[]\n
--
{ NF = 1; print; print NF, $2 "|" }
a b c
a\n1 |\n
--
BEGIN { OFS = "-" } { $2 = "X"; print; OFS = ":"; print; $1 = $1; print }
a b c
a-X-c\na-X-c\na:X:c\n
--
{ NF = 4; print; $0 = "p q"; print NF, $2 }
a b
a b  \n2 q\n
--
{ $0 = "x y z"; print NF; $3 = ""; print; print NF }
a
3\nx y \n3\n
--
{ $2 = ""; print }
a b c
a  c\n
--
{ print $(1+1), $NF, $(NF-1) }
a b c
b c b\n
--
{ n = NF; $(n + 2) = "e"; print NF; print }
a b
4\na b  e\n
CASES
}

@test "the record is rebuilt right whatever rule split the fields" {
  awk_cases <<'CASES'
NR == 1 { $1 = $1; print; FS = "[,]+" } NR == 2 { $1 = $1; print; FS = "," } NR == 3 { $1 = $1; print; FS = "" } NR == 4 { $1 = $1; print }
aaaa bbbb\na,,b\ncc,d\nxyz
aaaa bbbb\na b\ncc d\nx y z\n
--
{ NF = 1; $3 = "c"; print; $0 = "p q r s"; $2 = "Q"; print }
a b c d e f
a  c\np Q r s\n
CASES
}

@test "fields that look like numbers compare as numbers" {
  awk_cases <<'CASES'
{ print ($1 < $2), ($1 == 1e1), ($0 == 10) }
10 9
0 1 0\n
--
{ print ($0 < 9) }
10
0\n
--
{ print ($1 < $2) }
abc 9
0\n
CASES
}

@test "NR, FNR and FILENAME over several files" {
  printf 'a\nb\n' >f1
  printf 'c\n' >f2
  suite awk 'BEGIN { print "[" FILENAME "]" } { print FILENAME, NR, FNR, $0 } END { print FILENAME, NR }' f1 f2
  expect_run 0 $'[]\nf1 1 1 a\nf1 2 2 b\nf2 3 1 c\nf2 3\n' ""

  STDIN=f1 suite awk '{ print "[" FILENAME "]", NR }'
  expect_run 0 $'[] 1\n[] 2\n' ""

  STDIN=f2 suite awk '{ print FILENAME, $0 }' f1 - f1
  expect_run 0 $'f1 a\nf1 b\n- c\nf1 a\nf1 b\n' ""
}

@test "operands assign variables between files and ARGV can be changed" {
  printf 'a\n' >f1
  printf 'b\n' >f2
  suite awk '{ print x, $0 } END { print ARGV[1], ARGV[3] }' x=1 f1 x=2 f2
  expect_run 0 $'1 a\n2 b\nx x\n' ""

  suite awk 'BEGIN { print x } END { print x }' x=5 </dev/null
  expect_run 0 $'\n5\n' ""

  suite awk 'BEGIN { ARGV[1] = ""; ARGV[2] = "f2"; ARGC = 3 } { print FILENAME, $0 }' nonesuch
  expect_run 0 $'f2 b\n' ""

  suite awk -v 'v=a\tb' 'BEGIN { print v; print (w == "") }'
  expect_run 0 $'a\tb\n1\n' ""

  suite awk '{ print }' missing
  expect_run 2 "" $'awk: can\'t open file missing\n source line number 1\n'
}

@test "FILENAME keeps its own copy when ARGV changes" {
  printf 'a\nb\n' >data
  suite awk '{ delete ARGV; ARGV[1] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"; print FILENAME }' data
  expect_run 0 $'data\ndata\n' ""

  suite awk '{ ARGV[1] = ""; print FILENAME }' data
  expect_run 0 $'data\ndata\n' ""
}

@test "long records and many fields" {
  head -c 100000 /dev/zero | tr '\0' 'x' >long
  printf '\n' >>long
  suite awk '{ print length($0), NF, length($1) }' long
  expect_run 0 $'100000 1 100000\n' ""

  awk_case '{ $0 = $0 " " $0; print NF }' $'a b c d e f g h i j\n' $'20\n'
  # A record of every length near the buffer's size, split into one-byte fields.
  for n in 8190 8191 8192 8193 16384; do
    head -c "$n" /dev/zero | tr '\0' 'y' | sed 's/y/y /g' >row
    printf '\n' >>row
    suite awk '{ print NF; $1 = "z"; print length($0) }' row
    expect_run 0 "$n"$'\n'$((2 * n - 1))$'\n' ""
  done
}
