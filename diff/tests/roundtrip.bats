#!/usr/bin/env bats
# Generated pairs: every output is checked against the two inputs by the test's own appliers.
load "$SUITE_TESTLIB/common"

@test "normal, unified, context, ed and rcs outputs rebuild the second file" {
  command -v python3 >/dev/null || skip "python3 is needed for the checker"
  # shellcheck disable=SC2046
  run python3 "$BATS_TEST_DIRNAME/roundtrip.py" "$PWD" $(suite_cmd diff)
  echo "$output"
  [[ "$status" == 0 ]]
}
