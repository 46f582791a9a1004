#!/usr/bin/env bats
# Programs and inputs at the edge of what the interpreter can hold: long
# operator chains and absurd field numbers end with a message, never a crash
# or a hang.
load run_helpers

# chain OP N: the terms 1 OP 1 OP ... with N terms.
chain() {
  yes "1$1" | head -n "$(($2 - 1))" | tr -d '\n'
  printf 1
}

@test "a chain too long to evaluate ends with a message and status 2" {
  local op
  for op in '+' '&&' ' '; do
    printf 'BEGIN { print %s }\n' "$(chain "$op" 100000)" >prog
    suite awk -f prog
    expect_run 2 "" $'awk: out of space for stack frames in nested expression\n source line number 1\n'
  done
}

@test "a long chain that fits is evaluated" {
  printf 'BEGIN { print %s }\n' "$(chain '+' 2000)" >prog
  suite awk -f prog
  expect_run 0 $'2000\n' ""
  printf 'BEGIN { x = %s; print length(x) }\n' "$(chain ' ' 2000)" >prog
  suite awk -f prog
  expect_run 0 $'2000\n' ""
}

@test "a field number beyond an int names the number, or the variable holding it" {
  printf 'a b\n' >in
  local context=$' input record number 1, file \n source line number 1\n'
  STDIN=in suite awk '{ print $(2^31) }'
  expect_run 2 "" "awk: trying to access out of range field 2147483648"$'\n'"$context"
  STDIN=in suite awk '{ print $(-(-1e10)) }'
  expect_run 2 "" "awk: trying to access out of range field 10000000000"$'\n'"$context"
  STDIN=in suite awk '{ x = 2^31; print $x }'
  expect_run 2 "" "awk: trying to access out of range field x"$'\n'"$context"
}

@test "an absurd field number or NF is refused at once" {
  printf 'a b\n' >in
  local context=$' input record number 1, file \n source line number 1\n'
  STDIN=in suite awk '{ NF = 2e9; print }'
  expect_run 2 "" "awk: out of space creating 2000000000 fields"$'\n'"$context"
  STDIN=in suite awk '{ NF = 1e10 }'
  expect_run 2 "" "awk: out of space creating 2147483647 fields"$'\n'"$context"
  STDIN=in suite awk '{ $2000000000 = 1 }'
  expect_run 2 "" "awk: trying to access out of range field 2000000000"$'\n'"$context"
  STDIN=in suite awk '{ print $2000000000 }'
  expect_run 2 "" "awk: trying to access out of range field 2000000000"$'\n'"$context"
}

@test "many fields beyond the record, or a record with more fields than that, still work" {
  printf 'a b\n' >in
  STDIN=in suite awk '{ NF = 1000002; print NF, length($0) }'
  expect_run 0 $'1000002 1000003\n' ""
  STDIN=in suite awk '{ $1000002 = "x"; print NF, $1000002, $2 }'
  expect_run 0 $'1000002 x b\n' ""
  # The second record's own fields count before it is split.
  { echo a; yes y | head -n 1200000 | tr '\n' ' '; echo; } >big
  STDIN=big suite awk 'NR == 2 { print $1100000, $(NF + 5) "."; NF += 10; print NF }'
  expect_run 0 $'y .\n1200010\n' ""
}
