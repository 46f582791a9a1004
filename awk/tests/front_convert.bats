#!/usr/bin/env bats
# Number-to-string conversions under CONVFMT and OFMT, seen from programs.
load "$SUITE_TESTLIB/common"
# awk keeps its tables and strings until exit; leak reports say nothing.
export ASAN_OPTIONS=detect_leaks=0

@test "integral values print as integers, others through OFMT and CONVFMT" {
  suite awk 'BEGIN { x = 1000000; y = 0.1; print x; print y; print 2^53; print 2^64; print -2^63
    CONVFMT = "%.2f"; a = 3.14159; b = 17; print (a "") " " (b "")
    OFMT = "%.3e"; print a }'
  expect_run 0 $'1000000\n0.1\n9007199254740992\n18446744073709551616\n-9223372036854775808\n3.14 17\n3.142e+00\n' ""
}

@test "a value converted under CONVFMT is converted again after CONVFMT changes" {
  suite awk 'BEGIN { x = 2.5; s = x ""; CONVFMT = "%.3f"; t = x ""; print s " " t; print x }'
  expect_run 0 $'2.5 2.500\n2.5\n' ""
}

@test "formats that are not one floating conversion fall back to %.6g" {
  suite awk 'BEGIN { x = 0.123456789
    CONVFMT = "%s"; print (x "")
    CONVFMT = "%n"; print (x "")
    CONVFMT = "%d%d"; print (x "")
    CONVFMT = "%c"; print (x "")
    OFMT = "%s %s"; print x
    OFMT = "%*.*g"; print x
    OFMT = "[%.2f]"; print x }'
  expect_run 0 $'0.123457\n0.123457\n0.123457\n0.123457\n0.123457\n0.123457\n[0.12]\n' ""
}

@test "subscripts are numbers converted with CONVFMT, integers exactly" {
  suite awk 'BEGIN { CONVFMT = "%.2g"; a[0.123] = 1; a[12] = 1; a[1e6] = 1
    for (k in a) n[k] = 1; print ((0.12 "") in n) (("12") in n) (("1000000") in n) }'
  expect_run 0 $'111\n' ""
}

@test "numeric strings: signs, blanks, nan and inf, hexadecimal" {
  suite awk 'BEGIN { print ("+nan" + 0) " " ("-inf" + 0) " " ("+INF" + 0) " " ("0x1A" + 0) " " (" 12 " + 1) " " ("12abc" + 0) " " ("nan" + 0) " " ("inf" + 0) }'
  expect_run 0 $'+nan -inf +inf 0 13 12 0 0\n' ""
  printf ' 12 |12abc|1e999|+inf\n' > in
  suite awk -F'|' '{ print ($1 == 12) ($2 == 12) ($3 == 0) ($4 > 1e308) }' in
  expect_run 0 $'1001\n' ""
}

@test "NF assigned an out-of-range number saturates instead of wrapping" {
  suite awk 'BEGIN { $0 = "a b c"; NF = "+nan" + 0; print "[" $0 "]" }'
  expect_run 0 $'[]\n' ""
  for value in -1e300 '"-inf" + 0' -2147483649; do
    suite awk "BEGIN { NF = $value }"
    expect_run 2 "" $'awk: cannot set NF to a negative value\n source line number 1\n' || { echo "value: $value"; return 1; }
  done
  suite awk 'BEGIN { NF = 1e300 }'
  expect_run 2 "" $'awk: out of space creating 2147483647 fields\n source line number 1\n'
}
