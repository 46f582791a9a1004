#!/usr/bin/env bats
# Lines longer than the reader's buffer: matching, re-reading by offset and copying must not
# lose or repeat bytes where a line crosses from one block into the next.
load "$SUITE_TESTLIB/common"

setup() {
  common_setup
  long=$(head -c 70000 /dev/zero | tr '\0' x)
  printf 's\n%sA\nm\n%s\nend' "$long" "$long" > old
  printf 's\n%sB\nm\n%s\nend\n' "$long" "$long" > new
}

@test "long lines across buffer blocks in normal, unified, ifdef and -b output" {
  suite diff old new
  expect_run 1 "2c2
< ${long}A
---
> ${long}B
5c5
< end
\\ No newline at end of file
---
> end
" ""
  suite diff -U1 -L a -L b old new
  expect_run 1 "--- a
+++ b
@@ -1,5 +1,5 @@
 s
-${long}A
+${long}B
 m
 ${long}
-end
\\ No newline at end of file
+end
" ""
  suite diff -D X old new
  expect_run 1 "s
#ifndef X
${long}A
#else /* X */
${long}B
#endif /* X */
m
${long}
#ifndef X
end
\\ No newline at end of file
#else /* X */
end
#endif /* X */
" ""
  # -b compares character by character and takes the missing newline as no difference.
  suite diff -b old new
  expect_run 1 "2c2
< ${long}A
---
> ${long}B
" ""
}
