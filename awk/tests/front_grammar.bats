#!/usr/bin/env bats
# The lexer's tokens and the grammar's precedence, newline rules and tree
# shapes, seen through -d traces and through what programs print.
load "$SUITE_TESTLIB/common"
# awk keeps its tables and strings until exit; leak reports say nothing.
export ASAN_OPTIONS=detect_leaks=0

# The token trace of a program, one name per line, without the end token.
tokens() {
  suite awk -d "$1"
  grep '^lex ' stdout | sed 's/^lex //' | grep -vx 'token 0' | tr '\n' ' ' > tokens
}

@test "token sequences" {
  # program @ tokens
  while IFS='@' read -r program want; do
    tokens "BEGIN { $program }"
    expect_file "XBEGIN token 123 $want token 59 token 125 " tokens || { echo "program: $program"; return 1; }
  done <<'EOF'
print@PRINT
a!~b@VAR MATCHOP VAR
a! ~b@VAR NOT MATCHOP VAR
x**=2@VAR ASGNOP NUMBER
x^=2@VAR ASGNOP NUMBER
x**2@VAR POWER NUMBER
x^2@VAR POWER NUMBER
$NF@INDIRECT token 40 VARNF token 41
$x@IVAR
$x[1]@INDIRECT VAR token 91 NUMBER token 93
$1@INDIRECT NUMBER
$(1)@INDIRECT token 40 NUMBER token 41
foo(1)@CALL token 40 NUMBER token 41
foo (1)@VAR token 40 NUMBER token 41
1.2.3@NUMBER NUMBER
1e@NUMBER VAR
1e+5@NUMBER
x++ + ++y@VAR INCR token 43 INCR VAR
a&&b||c@VAR AND VAR BOR VAR
a>=b>>c@VAR GE VAR APPEND VAR
a<=b;c<d@VAR LE VAR token 59 VAR LT VAR
a!=b==c@VAR NE VAR EQ VAR
x%=2-=1*=3/4@VAR ASGNOP NUMBER ASGNOP NUMBER ASGNOP NUMBER token 47 NUMBER
getline line < "f"@GETLINE VAR LT STRING
length@BLTIN
EOF
}

@test "a closing brace is a terminator first; {} is an empty program" {
  tokens '{print}'
  expect_file "token 123 PRINT token 59 token 125 " tokens
  suite awk '{}'
  expect_run 0 "" ""
  suite awk $'\n;\n;;\n'
  expect_run 0 "" ""
  suite awk ''
  expect_run 0 "" ""
}

@test "a backslash before a newline joins lines" {
  suite awk 'BEGIN { x = 1 + \
2; print x }'
  expect_run 0 $'3\n' ""
}

@test "parameters of the function being defined are ARG tokens" {
  tokens 'function f(p, q) { return p[q] } BEGIN { p = 1 }'
  grep -q 'token 123 RETURN ARG token 91 ARG token 93' tokens
  grep -q 'XBEGIN token 123 VAR ASGNOP NUMBER' tokens
}

@test "a sum of 51 terms lexes (signs are taken only after an exponent)" {
  terms=$(printf '1+%.0s' $(seq 50))1
  suite awk "BEGIN { print $terms; print 2-1e+1-1e-1 }"
  expect_run 0 $'51\n-8.1\n' ""
}

@test "string escapes" {
  suite awk 'BEGIN { print "a\tb\"c\\d\/e\qf" }'
  expect_run 0 $'a\tb"c\\d/eqf\n' ""
  suite awk 'BEGIN { print "\101" "\1011" "\60\061" "\n\r\f\b\v\a" }'
  expect_run 0 $'AA101\n\r\f\b\v\a\n' ""
}

@test "hexadecimal escapes keep the low byte of however many digits" {
  suite awk 'BEGIN { print "\x41\x4a\x0000000000000000000000000000000000000000000000000000000000062z" }'
  expect_run 0 $'AJbz\n' ""
  suite awk 'BEGIN { print "\xffff41" "\x" "\xg" }'
  expect_run 0 $'Axxg\n' ""
}

@test "a slash escaped in a regular-expression literal stays in it" {
  suite awk 'BEGIN { if ("a/b" ~ /a\/b/) print "match" }'
  expect_run 0 $'match\n' ""
}

@test "number constants are named by their spelling; equal strings share a cell" {
  suite awk 'BEGIN { print 1.0 " " 1e3 " " 0.1e1 " " 010 }'
  expect_run 0 $'1 1000 1 10\n' ""
  tokens 'BEGIN { x = 1.0; y = 1; z = "s"; w = "s" }'
  grep -q '^setsymtab set .*: n=1.0 s="1.0" f=1 t=11$' stdout
  grep -q '^setsymtab set .*: n=1 s="1" f=1 t=11$' stdout
  grep -q '^setsymtab set .*: n=s  s="s" f=0 t=16$' stdout
  grep -q '^setsymtab found .*: n=s  s="s" f=0 t=16$' stdout
}

@test "precedence and associativity" {
  # program (printed with ORS) @ output
  while IFS='@' read -r program want; do
    suite awk "BEGIN { a = 5; b = 2; $program }"
    expect_run 0 "$want"$'\n' "" || { echo "program: $program"; return 1; }
  done <<'EOF'
print -2^2@-4
print 2^3^2@512
print 2**3**2@512
print !a + 1@1
print !x + 1@2
print a - 1@4
print a " " -1@5-1
print a " " (-1)@5 -1
print 1 2 3@123
print 1 + 2 " " 3 * 4@3 12
print 10 % 4 * 3@6
print 20 / 2 / 5@2
x = y = 3; print x y@33
x = 1 == 1; print x@1
print (1 < 2) (2 < 1)@10
print (a b == "52")@1
print 1 ? 2 : 3 ? 4 : 5@2
print 0 ? 2 : 0 ? 4 : 5@5
print 0 || 1 && 0@0
print (a ~ 5) (a ~ /6/) (!a ~ 0)@101
x = 3; x ^= 2; print x@9
x = 3; x **= 2; print x@9
x = 7; x /= 2; print x@3.5
x = 7; x %= 4; print x@3
print -a^2 + +b@-23
print - - a@5
print a++ + ++a " " a@12 7
EOF
}

@test "fields and increments: \$i++ increments the field, \$a[1]++ and \$p++ the index" {
  suite awk 'BEGIN { $0 = "3 4"; $1++; i = 2; $i++; print }'
  expect_run 0 $'4 5\n' ""
  suite awk 'BEGIN { a[1] = 2; $0 = "7 8 9"; $a[1]++; print a[1] "|" $0 }'
  expect_run 0 $'3|7 8 9\n' ""
  suite awk 'function f(p) { $p++; return p } BEGIN { $0 = "1 2 3"; print f(1) "|" $0 }'
  expect_run 0 $'2|1 2 3\n' ""
  suite awk 'BEGIN { $0 = "a b c"; print $NF $(NF-1) }'
  expect_run 0 $'cb\n' ""
}

@test "comparisons do not chain and need parentheses in a print list" {
  for program in 'BEGIN { x = 1 < 2 < 3 }' 'BEGIN { print 1 == 1 }' 'BEGIN { x = 1 ~ 1 ~ 1 }'; do
    suite awk "$program"
    expect_status 2 || { echo "program: $program"; return 1; }
    head -1 stderr > first
    expect_file $'awk: syntax error at source line 1\n' first || { echo "program: $program"; return 1; }
  done
  suite awk 'BEGIN { print (1 == 1) }'
  expect_run 0 $'1\n' ""
}

@test "a redirection target is a single term" {
  suite awk 'BEGIN { b = "out"; print "x" > b c }'
  expect_status 2
  [[ ! -e out ]]
  suite awk 'BEGIN { b = "out"; print "x" > b; close(b); getline y < b; print y }'
  expect_run 0 $'x\n' ""
  suite awk 'BEGIN { print "x" > "o" "ut"; close("out"); getline y < "out"; print y }'
  expect_run 0 $'x\n' ""
}

@test "getline forms: the pipe compares its result, < takes one term" {
  printf 'line1\n' > f
  suite awk 'BEGIN { if (("echo hi" | getline) > 0) print $0 }'
  expect_run 0 $'hi\n' ""
  suite awk 'BEGIN { "echo hi" | getline > 0; print $0 }'
  expect_run 0 $'hi\n' ""
  suite awk 'BEGIN { "echo 5" | getline x; print x }'
  expect_run 0 $'5\n' ""
  suite awk 'BEGIN { y = "Y"; print getline x < "f" y; print x }'
  expect_run 0 $'1Y\nline1\n' ""
}

@test "newlines: where they may stand and where they end the item" {
  # Allowed after && || , { else do and the ) of if, while and for.
  suite awk 'BEGIN { if (1 &&
  1 ||
  0) printf "a"
  printf substr("xbc",
    2,
    2)
  if (0) x = 1; else
    printf "d"
  do
    i++
  while (i < 2)
  for (j = 0;
       j < 1;
       j++)
    printf "e"
  while (k++ < 1)
    printf "f"
  print ""
}'
  expect_run 0 $'abcdef\n' ""
}

@test "a newline before && or after BEGIN is a syntax error" {
  suite awk 'BEGIN { if (1
&& 1) print "x" }'
  expect_status 2
  head -1 stderr > first
  expect_file $'awk: syntax error at source line 1\n' first
  suite awk 'BEGIN
{ print "x" }'
  expect_status 2
  expect_stdout ""
}

@test "a pattern followed by a newline is an item of its own" {
  printf 'a\nb\n' > in
  suite awk '/a/
{ print "all:" $0 }' in
  expect_run 0 $'a\nall:a\nall:b\n' ""
}

@test "patterns: a bare pattern prints the record; ranges; regex and negation" {
  printf '1\n2\n3\n4\n5\n' > in
  suite awk 'NR == 2' in
  expect_run 0 $'2\n' ""
  suite awk '$1 % 2' in
  expect_run 0 $'1\n3\n5\n' ""
  suite awk 'NR==2,
NR==3' in
  expect_run 0 $'2\n3\n' ""
  suite awk '/4/,/9/ { print $0 ";" }' in
  expect_run 0 $'4;\n5;\n' ""
  suite awk '!/[1-3]/' in
  expect_run 0 $'4\n5\n' ""
  suite awk '! ! /3/' in
  expect_run 0 $'3\n' ""
}

@test "BEGIN and END blocks run in the order written" {
  printf 'x\n' > in
  suite awk 'END { printf "e1 " } BEGIN { printf "b1 " } { printf "main " } BEGIN { printf "b2 " } END { print "e2" }' in
  expect_run 0 $'b1 b2 main e1 e2\n' ""
}

@test "regular expressions: literals and constants are compiled at parse time, others at run time" {
  suite awk 'BEGIN { s = "xaay"; r = "a+"
    printf match(s, /a+/) match(s, "a+") match(s, r)
    printf (s ~ "aa") (s ~ r)
    t = s; n = gsub(/a/, "b", t); u = s; m = sub(r, "c", u)
    printf " " t n " " u m
    print " " split("a:b:c", parts, /:/) split("a1b", parts, "[0-9]") }'
  expect_run 0 $'22211 xbby2 xcy1 32\n' ""
}

@test "membership tests, for-in, delete and parenthesised subscript lists" {
  suite awk 'BEGIN { a[1, 2] = 3; a["k"] = 1
    printf ((1, 2) in a) ("k" in a) ("z" in a)
    delete a["k"]; n = 0; for (k in a) n++; printf n
    delete a; n = 0; for (k in a) n++; print n }'
  expect_run 0 $'11010\n' ""
}

@test "functions: definitions, calls, recursion, array parameters" {
  suite awk 'function fact(n) { return n <= 1 ? 1 : n * fact(n - 1) }
func fill(arr,   i) { for (i = 1; i <= 3; i++) arr[i] = i * i }
BEGIN { sq[0]; fill(sq); print fact(5) "-" sq[3] }'
  expect_run 0 $'120-9\n' ""
}

@test "adjacent string literals are one constant" {
  suite awk 'BEGIN { x = "ab" "cd" "ef"; print x }'
  expect_run 0 $'abcdef\n' ""
}
