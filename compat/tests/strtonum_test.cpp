/*
 * Runs strtonum over a table of values at, inside and beyond their limits, malformed text, a
 * reversed range, and numbers too big for long long.
 */
#include "compat/bsd.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(Strtonum, RangesAndMessages)
{
  struct Case {
    const char *text;
    long long min, max, value;
    const char *error;
  } cases[] = {
    {"42", 0, 100, 42, nullptr},
    {"-5", -10, 10, -5, nullptr},
    {"0", 1, 10, 0, "too small"},
    {"11", 1, 10, 0, "too large"},
    {"", 0, 10, 0, "invalid"},
    {"12x", 0, 100, 0, "invalid"},
    {"abc", 0, 100, 0, "invalid"},
    {"5", 10, 1, 0, "invalid"},
    {"99999999999999999999", 0, LLONG_MAX, 0, "too large"},
    {"-99999999999999999999", LLONG_MIN, 0, 0, "too small"},
    {"9223372036854775807", 0, LLONG_MAX, LLONG_MAX, nullptr},
  };
  for (const Case &c : cases) {
    // A non-null start value shows that success really stores a null pointer.
    const char *error = "unset";
    EXPECT_EQ(compat::strtonum(c.text, c.min, c.max, &error), c.value) << c.text;
    if (c.error)
      EXPECT_STREQ(error, c.error) << c.text;
    else
      EXPECT_EQ(error, nullptr) << c.text;
  }
}
