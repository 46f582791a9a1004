#!/usr/bin/env bats
# The s command: matching, occurrences, the replacement, flags and output.
load "$SUITE_TESTLIB/common"
load helpers

@test "s: occurrences, empty matches and anchors" {
  while IFS='|' read -r input script want; do
    sed_case "$input"$'\n' "$want"$'\n' "$script" || return 1
  done <<'TABLE'
abc|s/b/X/|aXc
abcb|s/b/X/g|aXcX
abc|s/x*/-/g|-a-b-c-
abc|s/b*/-/g|-a--c-
aaa|s/^a/b/g|baa
aaaa|s/a/b/3|aaba
aa|s/a/b/3|aa
aaa|s/a/b/2g|bbb
aaa|s/a/b/g2|aba
aaa|s/a/b/0|baa
aaa|s/a/b/1|baa
aa|s/a/b/32767|aa
abab|s/\(a\)\(b\)/\2\1/2|abba
hello|s/l*/<&>/g|<>h<>e<ll><>o<>
xay|s/a*$/!/g|xay!
TABLE
}

@test "s: the replacement text" {
  while IFS='|' read -r input script want; do
    sed_case "$input"$'\n' "$want"$'\n' "$script" || return 1
  done <<'TABLE'
abc|s/b/[&]/|a[b]c
abc|s/b/[\&]/|a[&]c
abc|s/b/\\/|a\c
abc|s/b/\//|a/c
abc|s/b/\n/|anc
abcd|s/\(b\)\(c\)/\2\1/|acbd
a|s/\(a\)\(b\)*/[\2]/|[]
abcabc|s/\(a\)\(b\)\(c\)/\3\2\1\3\2\1/|cbacbaabc
abc|s/\(b\)/\1\1/|abbc
TABLE
  sed_case $'a/b/c\n' $'a|b/c\n' 's/\//|/'
  sed_case $'a/b/c\n' $'a|b|c\n' 's|/|\||g'
  # A backslash-newline in the replacement is a newline.
  sed_case $'abc\n' $'a\nc\n' $'s/b/\\\n/'
}

@test "s: delimiters, quoted delimiters and brackets" {
  sed_case $'a/b\n' $'axb\n' 's/[/]/x/'
  sed_case $'a]b/\n' $'axbx\n' 's/[]/]/x/g'
  sed_case $'a1/\n' $'axx\n' 's/[[:digit:]/]/x/g'
  sed_case $'a.b\n' $'axb\n' 's.a\.b.axb.'
  sed_case $'a\n' $'b\n' 's€a€b€'
  sed_case $'a€c\n' $'a-c\n' 's/\€/-/'
}

@test "a continued search sees the text before it" {
  sed_case $'a a\n' $'XX\n' 's/\<a */X/g'
  sed_case $'aaa\n' $'Xaa\n' 's/\<a/X/g'
  sed_case $'ab cd\n' $'XX\n' 's/\<[a-z]* */X/g'
  sed_case $'ab,cd\n' $'ab,X\n' 's/\<[a-z]*,*/X/2'
  sed_case $'né é\n' $'XX\n' 's/\<[[:alpha:]]* */X/g'
  sed_case $'éé\n' $'Xé\n' 's/\<é/X/g'
  sed_case $'a b\n' $'XX bX\n' 's/a*\>/X/g'
  sed_case $'a. .b\n' $'a. .X\n' 's/\<./X/2'
}

@test "an empty expression is the last one given, across commands and sources" {
  sed_case $'abc\n' $'aXc\n' '/b/s//X/'
  sed_case $'bb\n' $'XY\n' 's/b/X/;s//Y/'
  sed_case $'ab\n' $'aX\n' -n -e '/b/!d' -e 's//X/p'
  sed_case $'abab\n' $'abba\n' 's/\(a\)\(b\)/&/2;s//\2\1/2'
  # As a second address it repeats the first address, not the last expression.
  sed_case $'a\nx\nb\na\nc\n' $'a\nx\nb\na\n' -n -e '/x/h' -e '/a/,//p'
}

@test "s flags p, P and w print only when a replacement was made" {
  sed_case $'a\nb\n' $'x\nx\nb\n' 's/a/x/p'
  sed_case $'a\nb\n' $'x\n' -n 'N;s/a/x/P'
  sed_case $'aa\n' "" -n 's/a/b/3p'
  sed_case $'aa\nb\n' $'bb\n' -n 's/a/b/2gp'
  printf 'a\nb\naa\n' > in
  STDIN=in suite sed -n 's/a/x/2w out'
  expect_run 0 "" ""
  expect_file $'ax\n' out
  # The w flag with P writes the whole pattern space to the file.
  STDIN=in suite sed -n 'N;s/a/x/Pw out'
  expect_run 0 $'x\n' ""
  expect_file $'x\nb\n' out
}

@test "t branches after any replacement since the last line was read" {
  sed_case $'aa\n' $'aa no\n' $'s/a/b/3\ntyes\ns/$/ no/\nb\n:yes\ns/$/ yes/'
  sed_case $'aa\n' $'ba yes\n' $'s/a/b/\ns/a/b/3\ntyes\ns/$/ no/\nb\n:yes\ns/$/ yes/'
}

@test "multibyte characters: '.', brackets and empty matches step whole characters" {
  sed_case $'é€a\n' $'XXX\n' 's/./X/g'
  sed_case $'café\n' $'cafe\n' 's/[é]/e/'
  sed_case $'aéb\n' $'a--\n' 's/[^a]/-/g'
  sed_case $'é\n' $'-é-\n' 's/x*/-/g'
  sed_case $'日本語\n' $'日[本]語\n' 's/本/[&]/'
  sed_case $'日本語\n' $'語\n' 's/^..//'
}

@test "newlines in the pattern space and NUL bytes" {
  sed_case $'a\nb\n' $'a-b\n' 'N;s/\n/-/'
  sed_case $'a\nb\n' $'a\nb\n' 'N;s/a$//'
  # A search ends at a NUL; the bytes after it are kept.
  printf 'a\0a\n' > in
  STDIN=in suite sed 's/a/X/g'
  expect_status 0
  cmp stdout <(printf 'X\0a\n')
}

@test "back-references in the expression" {
  sed_case $'aaa\n' $'Xa\n' 's/\(a\)\1/X/'
  sed_case $'abab cdcd\n' $'<ab> <cd>\n' 's/\([a-z][a-z]\)\1/<\1>/g'
}

@test "long lines: every match of a 300000-byte line is replaced" {
  head -c 300000 /dev/zero | tr '\0' a > in
  printf '\n' >> in
  STDIN=in suite sed 's/a/bc/g'
  expect_status 0
  [[ $(wc -c < stdout) -eq 600001 ]]
  [[ $(tr -d 'bc\n' < stdout | wc -c) -eq 0 ]]
  STDIN=in suite sed 's/\(a*\)/[\1]/'
  [[ $(wc -c < stdout) -eq 300003 ]]
}

@test "a search that runs out of memory is fatal, not a failed match" {
  printf 'a\n' > in
  for script in 's/a/b/' '/a/d' '/x/,/y/p' 's/a/b/2'; do
    STDIN=in suite_as sed sed-espace-test "$script"
    expect_run 2 "" $'Cannot malloc space\n' || { echo "case: $script"; return 1; }
  done
}
