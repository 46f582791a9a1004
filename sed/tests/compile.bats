#!/usr/bin/env bats
# The script compiler: its messages, and how script text is divided into commands.
load "$SUITE_TESTLIB/common"
load helpers

@test "compile errors: the message of each, status 2" {
  long=$(printf 'x%.0s' {1..33})
  while IFS='|' read -r script message; do
    script=$(printf '%b' "$script")
    message=$(printf '%b' "$message")
    sed_fails 2 "$message"$'\n' -e "$script" || return 1
  done <<'TABLE'
p x|sed: command garbled: p x
p |sed: command garbled: p 
p ;p|sed: command garbled: p ;p
1,p|sed: command garbled: 1,p
/x|sed: command garbled: /x
s/a/b|sed: command garbled: s/a/b
s/a/\\1/|sed: command garbled: s/a/\\1/
s/\\(a\\)/\\2/|sed: command garbled: s/\\(a\\)/\\2/
s/a/b/ |sed: command garbled: s/a/b/ 
s/a/b/32768|sed: command garbled: s/a/b/32768
s/a/b/65535|sed: command garbled: s/a/b/65535
s/a/b/99999999999|sed: command garbled: s/a/b/99999999999
s|sed: command garbled: s
y/abc/xy/|sed: command garbled: y/abc/xy/
y/ab/xyz/|sed: command garbled: y/ab/xyz/
y/abc|sed: command garbled: y/abc
a text|sed: command garbled: a text
dp|sed: command garbled: dp
1:a|No addresses allowed: 1:a
/x/}|No addresses allowed: /x/}
1,2=|Only one address allowed: 1,2=
1,2q|Only one address allowed: 1,2q
1,2r f|Only one address allowed: 1,2r f
1,2a\\\nx|Only one address allowed: 1,2a\\\nx
1,2i\\\nx|Only one address allowed: 1,2i\\\nx
k|Unrecognized command: k
1! p|Unrecognized command: 1! p
s//x/|First RE may not be null
//p|First RE may not be null
:a\n:a|Duplicate labels: :a
}|Too many }'s
{|Too many {'s
1{p|Too many {'s
b nowhere|Undefined label: nowhere
TABLE
  sed_fails 2 "Label too long: :$long"$'\n' ":$long"
  sed_fails 2 "Label too long: b $long"$'\n' "b $long"
}

@test "files named by the script that cannot be opened" {
  sed_fails 2 $'Cannot open pattern-file: missing.sed\n' -f missing.sed
  mkdir dir.sed
  sed_fails 2 $'Cannot open pattern-file: dir.sed\n' -f dir.sed
  sed_fails 2 $'Cannot create no/such/dir\n' 'w no/such/dir'
  sed_fails 2 $'Cannot create no/such/dir\n' 's/a/b/w no/such/dir'
  # An r file is only read at run time, and a missing one is skipped.
  sed_case $'a\n' $'a\n' 'r no/such/file'
}

@test "an invalid multibyte sequence in the script is fatal" {
  sed_fails 2 $'invalid multibyte character: \xff/x/\n' $'s/\xff/x/'
  sed_fails 2 $'invalid multibyte character: \xc3/\n' $'y/a\xc3/'
}

@test "a label longer than 32 bytes is refused, 32 is accepted" {
  label=$(printf 'x%.0s' {1..32})
  sed_case $'a\n' $'a\n' -n "b $label"$'\np\n'":$label"$'\np'
}

@test "commands are separated by ';' or a newline, nothing else" {
  sed_case $'a\n' $'a\na\na\n' 'p;p'
  sed_case $'a\n' $'a\na\na\n' $'p\np'
  sed_case $'a\n' $'a\na\n' '  ;; p;;'
  sed_case $'a\n' $'a\na\n' $'p;# comment\n#another'
}

@test "'1,3p' and '1;3p' are the same range" {
  sed_case $'1\n2\n3\n4\n' $'1\n2\n3\n' -n '1,3p'
  sed_case $'1\n2\n3\n4\n' $'1\n2\n3\n' -n '1;3p'
}

@test "text after a closing brace is ignored" {
  sed_case $'x\ny\n' $'x\n' -n '/x/{p;}'
  sed_case $'x\ny\n' $'x\n' -n '/x/{p};p'
  sed_case $'x\ny\n' $'x\n' -n '/x/{p}'
}

@test "a label runs to the end of the line, blanks and ';' included" {
  sed_case $'a\n' $'a\n' $'b end; p\np\n:end; p'
  sed_fails 2 $'Undefined label: end; p\n' $'b end; p\n:end'
  # Spaces before the label are skipped.
  sed_case $'a\n' $'a\n' $'b    end\np\n:   end'
}

@test "a, i and c take the text after a backslash-newline; text keeps quoted bytes" {
  sed_case $'a\n' $'a\ntext\n' $'a\\\ntext'
  sed_case $'a\n' $'one\ntwo\na\n' $'i\\\none\\\ntwo'
  sed_case $'a\n' $'  lead\\x\na\n' $'i\\\n  lead\\\\\\x'
  printf '1a\\\nfirst\\\nsecond\n$c\\\nlast\n' > f.sed
  sed_case $'a\nb\n' $'a\nfirst\nsecond\nlast\n' -f f.sed
}

@test "y takes pairs of characters with \\n and quoted delimiters" {
  sed_case $'a/b\n' $'x|y\n' 'y/a\/b/x|y/'
  sed_case $'a\\b\n' $'a-b\n' 'y/\\/-/'
  sed_case $'a\nb\n' $'aXb\n' 'N;y/\n/X/'
  sed_case $'a\nb\n' $'x\ny\n' 'N;y/a\nb/x\ny/'
  sed_case $'abc\n' $'cbc\n' 'y/aa/bc/'
  sed_case $'abc\n' $'xyz\n' 'y,abc,xyz,'
}

@test "w files: one stream per name, created even when never written" {
  printf 'a\nb\n' > f
  suite sed -n -e '1w out' -e '2w out' -e '/zzz/w never' f
  expect_run 0 "" ""
  expect_file $'a\nb\n' out
  expect_file "" never
}
