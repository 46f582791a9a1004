#!/usr/bin/env bats
# The l command: escapes, octal, and folding by bytes and by display columns.
load "$SUITE_TESTLIB/common"
load helpers

repeat() { local i out=""; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }

@test "escapes and octal" {
  sed_case $'\a\b\f\v\r\\\t\n' $'\\a\\b\\f\\v\\r\\\\\\t$\n' -n l
  sed_case $'\001\177\xff\n' $'\\001\\177\\377$\n' -n l
  sed_case $'\n' $'$\n' -n l
  printf 'a\0b\n' > in
  STDIN=in suite sed -n l
  expect_run 0 $'a\\000b$\n' ""
  sed_case $'a\nb\n' $'a\\012b$\n' -n 'N;l'
}

@test "printable multibyte characters stay; others are octal bytes" {
  sed_case $'café 日本\n' $'café 日本$\n' -n l
  sed_case $'\xc2\x85\n' $'\\302\\205$\n' -n l
  sed_case $'\xc3(\n' $'\\303($\n' -n l
}

@test "a line of 100 letters folds after 70" {
  sed_case "$(repeat a 100)"$'\n' "$(repeat a 70)"$'\\\n'"$(repeat a 30)"$'$\n' -n l
  sed_case "$(repeat a 70)"$'\n' "$(repeat a 70)"$'$\n' -n l
}

@test "escapes fold by bytes after 71 and may be split" {
  want="$(repeat '\t' 35)"'\'$'\\\n''t'"$(repeat '\t' 35)"$'\\\n'"$(repeat '\t' 29)"$'$\n'
  sed_case "$(repeat $'\t' 100)"$'\n' "$want" -n l
  sed_case "$(repeat a 70)"$'\t\n' "$(repeat a 70)"'\'$'\\\nt$\n' -n l
  sed_case "$(repeat a 69)"$'\001\n' "$(repeat a 69)"'\0'$'\\\n01$\n' -n l
}

@test "wide characters fold by display columns, never split" {
  sed_case "$(repeat 中 40)"$'\n' "$(repeat 中 35)"$'\\\n'"$(repeat 中 5)"$'$\n' -n l
  sed_case "$(repeat a 69)中"$'\n' "$(repeat a 69)"$'\\\n中$\n' -n l
}
