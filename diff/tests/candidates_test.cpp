// The candidate search must find the chain that the plain walk finds: every member of a class
// in turn, a binary search over the whole k-list for each, and the cap on replacements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "diff/diff.h"

namespace {

// klass[i] is the index in member where the class of old line i starts, 0 if no new line equals
// it. In member the first line of each class is negated and -1 ends the array: old {5, 7} with new
// {7, 5, 7} gives member -2, -1, 3, -1 and klass 1, 2.
struct classes {
  std::vector<int> klass;   // 1..n
  std::vector<int> member;  // 1..m + 1
};

// Classes of two line sequences, given as small integers standing for their hashes.
classes make_classes(const std::vector<int> &old_lines, const std::vector<int> &new_lines)
{
  int n = int(old_lines.size()), m = int(new_lines.size());
  std::vector<int> order(static_cast<size_t>(m));
  for (int j = 0; j < m; ++j)
    order[size_t(j)] = j + 1;
  std::sort(order.begin(), order.end(), [&](int x, int y) {
    return new_lines[size_t(x - 1)] != new_lines[size_t(y - 1)]
               ? new_lines[size_t(x - 1)] < new_lines[size_t(y - 1)]
               : x < y;
  });
  classes c{std::vector<int>(size_t(n) + 1, 0), std::vector<int>(size_t(m) + 2, 0)};
  std::vector<int> first_of_value;
  for (int j = 1; j <= m; ++j) {
    int line = order[size_t(j - 1)];
    bool first = j == 1 || new_lines[size_t(order[size_t(j - 2)] - 1)] != new_lines[size_t(line - 1)];
    c.member[size_t(j)] = first ? -line : line;
  }
  c.member[size_t(m) + 1] = -1;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= m; ++j)
      if (c.member[size_t(j)] < 0 &&
          new_lines[size_t(-c.member[size_t(j)] - 1)] == old_lines[size_t(i - 1)])
        c.klass[size_t(i)] = j;
  return c;
}

// The plain walk, candidate for candidate.
std::vector<std::pair<int, int>> plain_chain(const classes &c, int n, long bound)
{
  std::vector<candidate> pool{{0, 0, 0}};
  std::vector<int> klist(size_t(n) + 2, 0);
  int k = 0;
  // Returns the length a chain ending at y would have, which is the first l whose entry is not
  // below y. With entries at 0, 2, 5, 9 and y = 4 it returns 2.
  auto search = [&](int y) {
    if (pool[size_t(klist[size_t(k)])].new_line < y)
      return k + 1;
    int low = 0, high = k + 1, middle;
    while ((middle = (low + high) / 2) > low) {
      int t = pool[size_t(klist[size_t(middle)])].new_line;
      if (t > y)
        high = middle;
      else if (t < y)
        low = middle;
      else
        return middle;
    }
    return middle + 1;
  };
  for (int i = 1; i <= n; ++i) {
    int j = c.klass[size_t(i)];
    if (j == 0)
      continue;
    // The head of the class is stored negated; the loop ends at the latest at the next negative
    // entry, which is another head or the closing -1.
    int y = -c.member[size_t(j)];
    int previous_l = 0, previous = klist[0];
    long replacements = 0;
    do {
      // In a do loop, continue jumps to the condition, so j still advances to the next member.
      if (y <= pool[size_t(previous)].new_line)
        continue;
      int l = search(y);
      // If the entry for l - 1 was just replaced by this same old line, previous holds the one it
      // displaced; reading klist there would put one old line into the chain twice.
      if (l != previous_l + 1)
        previous = klist[size_t(l - 1)];
      if (l <= k) {
        if (pool[size_t(klist[size_t(l)])].new_line <= y)
          continue;
        int replaced = klist[size_t(l)];
        pool.push_back({i, y, previous});
        klist[size_t(l)] = int(pool.size()) - 1;
        previous = replaced;
        previous_l = l;
        ++replacements;
      } else {
        pool.push_back({i, y, previous});
        klist[size_t(l)] = int(pool.size()) - 1;
        ++k;
        break;
      }
    } while ((y = c.member[size_t(++j)]) > 0 && replacements < bound);
  }
  std::vector<std::pair<int, int>> chain;
  for (int q = klist[size_t(k)]; pool[size_t(q)].new_line != 0; q = pool[size_t(q)].predecessor)
    chain.emplace_back(pool[size_t(q)].old_line, pool[size_t(q)].new_line);
  return chain;
}

// Lists the pairs from last to first, like plain_chain, so the two compare directly. The pool is
// handed over to the caller and freed here.
std::vector<std::pair<int, int>> found_chain(const classes &c, int n, int m, unsigned flags)
{
  candidate_chain found = find_candidates(c.klass.data(), n, c.member.data(), m, flags);
  std::vector<std::pair<int, int>> chain;
  for (int q = found.last; found.pool[q].new_line != 0; q = found.pool[q].predecessor)
    chain.emplace_back(found.pool[q].old_line, found.pool[q].new_line);
  std::free(found.pool);
  return chain;
}

}

TEST(FindCandidates, SameChainAsThePlainWalk)
{
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20261221);
  for (int round = 0; round < 300; ++round) {
    int n = int(rng() % 400), m = int(rng() % 400);
    int values = 1 + int(rng() % 8);
    std::vector<int> old_lines(static_cast<size_t>(n)), new_lines(static_cast<size_t>(m));
    for (int &v : old_lines)
      v = int(rng() % unsigned(values));
    for (int &v : new_lines)
      v = int(rng() % unsigned(values));
    classes c = make_classes(old_lines, new_lines);
    ASSERT_EQ(plain_chain(c, n, 256), found_chain(c, n, m, 0)) << "round " << round;
    ASSERT_EQ(plain_chain(c, n, 1L << 40), found_chain(c, n, m, OPT_MINIMAL)) << "round " << round;
  }
}

TEST(FindCandidates, TheCapBindsOnManyEqualLines)
{
  // Old: 300 lines A, then 300 lines B; new: AB repeated. The first B line meets a k-list of
  // every odd new line and could replace 299 entries: the cap of 256 stops it, -d does not.
  std::vector<int> old_lines(300, 0), new_lines;
  old_lines.resize(600, 1);
  for (int i = 0; i < 300; ++i) {
    new_lines.push_back(0);
    new_lines.push_back(1);
  }
  classes c = make_classes(old_lines, new_lines);
  int n = int(old_lines.size()), m = int(new_lines.size());
  std::vector<std::pair<int, int>> capped = found_chain(c, n, m, 0);
  std::vector<std::pair<int, int>> minimal = found_chain(c, n, m, OPT_MINIMAL);
  EXPECT_EQ(plain_chain(c, n, 256), capped);
  EXPECT_EQ(plain_chain(c, n, 1L << 40), minimal);
  // Shows that this input really reaches the cap; otherwise the comparisons above would not test
  // it.
  EXPECT_NE(capped, minimal);
  EXPECT_LE(capped.size(), minimal.size());
}
