/*
 * Checks truncation and returned lengths of the bounded string functions, and the growth and
 * overflow handling of recallocarray.
 */
#include "compat/bsd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(Strlcpy, TruncatesAndReportsTheWantedLength)
{
  char buf[5];
  EXPECT_EQ(compat::strlcpy(buf, "abcdefg", sizeof buf), 7u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(compat::strlcpy(buf, "ab", sizeof buf), 2u);
  EXPECT_STREQ(buf, "ab");
  // "ab" plus "cdef" needs 6 characters; four fit beside the terminator.
  EXPECT_EQ(compat::strlcat(buf, "cdef", sizeof buf), 6u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(compat::strlcpy(buf, "xyz", 0), 3u);
}

TEST(Recallocarray, ZeroesWhatItAdds)
{
  auto *p = static_cast<unsigned char *>(std::malloc(4));
  std::memset(p, 0xff, 4);
  p = static_cast<unsigned char *>(compat::recallocarray(p, 4, 8, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[3], 0xff);
  for (int i = 4; i < 8; ++i)
    EXPECT_EQ(p[i], 0);
  // The size overflows, so p remains allocated and is freed below.
  EXPECT_EQ(compat::recallocarray(p, 8, SIZE_MAX, 2), nullptr);
  std::free(p);
}
