// The engine's sort must leave the line hashes exactly as the Shell sort with the gaps 2^j - 1
// does: by value, then serial, entries 1..n.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "diff/diff.h"

namespace {

void shell_sort(line_hash *a, int n)
{
  if (n <= 1)
    return;
  long gap = 0;
  for (long j = 1; j <= n; j *= 2)
    gap = 2 * j - 1;
  // For n = 7 the loop above ends with gap 7, which halves to 3 and then 1, so each pass uses a
  // gap of the form 2^j - 1 below n.
  for (gap /= 2; gap != 0; gap /= 2) {
    for (long p = 1; p <= n - gap; ++p) {
      // q must be signed, since stepping down by gap can take it below 0.
      for (long q = p; q >= 1; q -= gap) {
        line_hash &low = a[q], &high = a[q + gap];
        if (high.value > low.value || (high.value == low.value && high.serial > low.serial))
          break;
        std::swap(low, high);
      }
    }
  }
}

std::vector<line_hash> random_lines(std::mt19937 &rng, int n, int distinct)
{
  // Values of both signs, as the hashes stored in an int have.
  std::uniform_int_distribution<int> pick(-(distinct / 2), distinct - distinct / 2);
  // Slot 0 and the two slots after n stay zero.
  std::vector<line_hash> lines(size_t(n) + 3, line_hash{0, 0});
  for (int i = 1; i <= n; ++i)
    lines[size_t(i)] = {i, pick(rng)};
  return lines;
}

}

TEST(SortLineHashes, MatchesTheShellSort)
{
  std::mt19937 rng(20261221);
  // Sizes sit on both sides of powers of two, where the first gap used changes: 511 for 1023, but
  // 1023 for 1024.
  for (int n : {0, 1, 2, 3, 7, 8, 9, 100, 1023, 1024, 1025, 5000}) {
    for (int distinct : {1, 3, 1000, 1 << 30}) {
      std::vector<line_hash> expected = random_lines(rng, n, distinct);
      std::vector<line_hash> got = expected;
      shell_sort(expected.data(), n);
      sort_line_hashes(got.data(), n);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(expected[size_t(i)].value, got[size_t(i)].value) << "n " << n << " at " << i;
        ASSERT_EQ(expected[size_t(i)].serial, got[size_t(i)].serial) << "n " << n << " at " << i;
      }
    }
  }
}

TEST(SortLineHashes, SerialsBreakTiesAndEntriesOutsideStayPut)
{
  // The entries are {serial, value}. Entry 0 has the largest value and would move if the sort took
  // it in; entries 1..4 come out as serials 2, 4, 1, 3.
  std::vector<line_hash> lines = {{9, 9}, {1, 5}, {2, -3}, {3, 5}, {4, -3}, {7, 7}};
  sort_line_hashes(lines.data(), 4);
  std::vector<std::pair<int, int>> order;
  for (const line_hash &l : lines)
    order.emplace_back(l.serial, l.value);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{9, 9}, {2, -3}, {4, -3}, {1, 5}, {3, 5}, {7, 7}}));
}
