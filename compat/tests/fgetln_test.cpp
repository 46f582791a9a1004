/*
 * Checks fgetln on in-memory streams: what counts as a line, and that two open streams don't
 * disturb each other.
 */
#include "compat/bsd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

static std::vector<std::string> read_lines(const std::string &content)
{
  FILE *fp = fmemopen(const_cast<char *>(content.data()), content.size(), "r");
  std::vector<std::string> lines;
  size_t len;
  // The line is built from its length, because it may contain NUL bytes.
  while (char *line = compat::fgetln(fp, &len))
    lines.emplace_back(line, len);
  std::fclose(fp);
  return lines;
}

TEST(Fgetln, KeepsNulBytesAndAMissingFinalNewline)
{
  using namespace std::string_literals;
  EXPECT_EQ(read_lines("a\0b\nlast"s), (std::vector<std::string>{"a\0b\n"s, "last"}));
  EXPECT_EQ(read_lines("\n\n"), (std::vector<std::string>{"\n", "\n"}));
  EXPECT_TRUE(read_lines("").empty());
}

TEST(Fgetln, StreamsKeepTheirOwnLines)
{
  std::string a = "one\ntwo\n", b = "three\n";
  FILE *fa = fmemopen(a.data(), a.size(), "r");
  FILE *fb = fmemopen(b.data(), b.size(), "r");
  size_t la, lb;
  char *first = compat::fgetln(fa, &la);
  char *other = compat::fgetln(fb, &lb);
  // Checked only after the second stream was read: with one shared buffer, the first line would
  // have been overwritten by then.
  EXPECT_EQ(std::string(first, la), "one\n");
  EXPECT_EQ(std::string(other, lb), "three\n");
  std::fclose(fa);
  std::fclose(fb);
}
