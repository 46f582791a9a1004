#!/usr/bin/env bats
# awk's regular expressions through the program: the messages of bad
# expressions, the cache of dynamic patterns, and the matchers' callers.

load "$SUITE_TESTLIB/common"

# A bad dynamic pattern is fatal at run time: the message, the source line.
@test "bad dynamic patterns are fatal with their messages" {
    while IFS='%' read -r pattern message; do
        suite awk -v "re=$pattern" 'BEGIN { if ("x" ~ re) print "matched" }'
        expect_run 2 "" "awk: $message
 source line number 1
" || { echo "pattern: $pattern"; return 1; }
    done <<'EOF'
a(%syntax error in regular expression a( at 
(a%syntax error in regular expression (a at 
a^b%syntax error in regular expression a^b at b
*x%illegal primary in regular expression *x at x
a||b%illegal primary in regular expression a||b at b
{2}%illegal primary in regular expression {2} at {2}
[abc%nonterminated character class [abc
[abcdefghijklmnopqrstuvwxyz%nonterminated character class [abcdefghijklmnopqrs
[[.a%nonterminated character class [[.a
a{2%nonterminated character class a{2
a{3,1}%illegal repetition expression: class a{3,1}
a{1,2,3}%illegal repetition expression: class a{1,2,3}
a{1x}%illegal repetition expression: class a{1x}
a{3000000000}%out of space in reg expr a{30000000..
EOF
}

@test "a backslash ending a bracket expression is cut with dots" {
    suite awk 'BEGIN { re = "[x\\"; if ("x" ~ re) print "matched" }'
    expect_run 2 "" 'awk: nonterminated character class [x\...
 source line number 1
'
}

@test "a bad pattern while reading a record names the record" {
    STDIN=<(printf 'one\n') suite awk '{ re = "("; if ($0 ~ re) print }'
    expect_run 2 "" 'awk: syntax error in regular expression ( at 
 input record number 1, file 
 source line number 1
'
}

@test "a bad regular-expression literal stops the parse with status 2" {
    suite awk '/a{2/'
    expect_status 2
    [[ "$(head -n 1 stderr)" == "awk: nonterminated character class a{2" ]]
}

@test "more than 128 dynamic patterns: evicted automata are rebuilt correctly" {
    suite awk 'BEGIN {
        for (i = 0; i < 300; i++) p[i] = "^k" i "(x|y)+$"
        for (round = 0; round < 3; round++)
            for (i = 0; i < 300; i++) {
                j = (i * 7 + round) % 300
                if (("k" j "xyx") ~ p[j]) n++
                if (("k" j "z") ~ p[j]) bad++
                if (("k" j "0x") ~ p[j] && j != 0) bad++
            }
        print n, bad + 0
    }'
    expect_run 0 "900 0
" ""
}

@test "patterns cycling just past the cache size keep matching, in every caller" {
    suite awk 'BEGIN {
        for (i = 0; i < 129; i++) { p[i] = "[" i % 10 "]+-" i; s[i] = "a" i % 10 i % 10 "-" i "z" }
        for (round = 0; round < 4; round++)
            for (i = 0; i < 129; i++) {
                if (match(s[i], p[i]) == 2 && RLENGTH == length(i) + 3) m++
                t = s[i]; g += gsub(p[i], "#", t)
                if (t == "a#z") ok++
                if (split(s[i], parts, p[i]) == 2 && parts[1] == "a" && parts[2] == "z") sp++
            }
        print m, g, ok, sp
    }'
    expect_run 0 "516 516 516 516
" ""
}

@test "a regular-expression RS splits records as they are read" {
    printf 'a12b345c\n\n\nd' >in
    STDIN=in suite awk 'BEGIN { RS = "[0-9]+|\n+" } { print NR ": " $0 }'
    expect_run 0 "1: a
2: b
3: c
4: d
" ""
}

@test "a regular-expression FS gives leftmost-longest separators" {
    STDIN=<(printf 'a--b-c---d\n') suite awk -F '-+' '{ print NF, $1 $2 $3 $4 }'
    expect_run 0 "4 abcd
" ""
}

@test "escapes that decode to NUL or above 255 match nothing and hide nothing" {
    suite awk 'BEGIN {
        print ("xy" ~ "x[\\0a]y"), ("xay" ~ "x[\\0a]y"), ("b" ~ "[a\\0b]")
        print ("a" ~ "\\405a"), ("a" ~ "^a"), ("xa" ~ "\\405|a")
    }'
    expect_run 0 "0 1 1
0 1 1
" ""
}
