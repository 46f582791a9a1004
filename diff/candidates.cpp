// The candidate search: the longest chain of matched line pairs through the equivalence
// classes, with a cap on the replacements each old line may make (none with -d).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diff/diff.h"

namespace {

candidate *pool;  // the candidates found so far
int pool_count, pool_capacity;

int add_candidate(int old_line, int new_line, int predecessor)
{
  if (pool_count == pool_capacity) {
    pool_capacity = pool_capacity * 11 / 10;
    pool = xresize(pool, size_t(pool_capacity));
  }
  pool[pool_count] = {old_line, new_line, predecessor};
  return pool_count++;
}

// Newton's iteration from 1, until two successive values differ by at most 1.
long integer_square_root(long n)
{
  if (n == 0)
    return 0;
  long x = 1, y;
  do {
    y = x;
    x = (n / x + x) / 2;
  } while (x - y > 1 || x - y < -1);
  return x;
}

// Where y belongs in the k-list: the first entry whose new line is not below y, or k + 1 past
// the end. The new lines of the entries rise strictly, and within one walk y rises, so the
// search gallops forward from above the previous answer; the answer is the one a plain binary
// search over the whole list gives.
int search(const int *klist_new, int k, int y, int above)
{
  if (klist_new[k] < y)
    return k + 1;
  int low = above, step = 1, high = low + 1;
  while (high <= k && klist_new[high] < y) {
    low = high;
    step *= 2;
    high = low + step;
  }
  if (high > k + 1)
    high = k + 1;
  // klist_new[low] < y <= klist_new[high] (or high is k + 1).
  while (high - low > 1) {
    int middle = low + (high - low) / 2;
    if (klist_new[middle] < y)
      low = middle;
    else
      high = middle;
  }
  return high;
}

// Which members of the classes end a k-list entry: a bit per index of the member array.
class present_members {
public:
  present_members(const int *member, int m)
  {
    words_ = xresize<uint64_t>(nullptr, size_t(m) / 64 + 2);
    std::memset(words_, 0, (size_t(m) / 64 + 2) * sizeof(uint64_t));
    index_of_ = xresize<int>(nullptr, size_t(m) + 1);
    for (int j = 1; j <= m; ++j)
      index_of_[member[j] < 0 ? -member[j] : member[j]] = j;
  }
  ~present_members()
  {
    std::free(words_);
    std::free(index_of_);
  }
  void set(int line) { words_[index_of_[line] >> 6] |= uint64_t(1) << (index_of_[line] & 63); }
  void clear(int line) { words_[index_of_[line] >> 6] &= ~(uint64_t(1) << (index_of_[line] & 63)); }
  // The first index from `from` on whose member is not present, or `end` if none comes first.
  int next_absent(int from, int end) const
  {
    int word = from >> 6;
    uint64_t bits = ~words_[word] & (~uint64_t(0) << (from & 63));
    while (bits == 0) {
      if ((++word << 6) >= end)
        return end;
      bits = ~words_[word];
    }
    int found = (word << 6) + __builtin_ctzll(bits);
    return found < end ? found : end;
  }

private:
  uint64_t *words_;
  int *index_of_;  // the member index of each new line
};

// The first index in [from, end) whose member's line is above line, or end: the members of a
// class rise.
int first_member_above(const int *member, int from, int end, int line)
{
  int low = from - 1, step = 1, high = from;
  while (high < end && member[high] <= line) {
    low = high;
    step *= 2;
    high = low + step;
  }
  if (high > end)
    high = end;
  while (high - low > 1) {
    int middle = low + (high - low) / 2;
    if (member[middle] <= line)
      low = middle;
    else
      high = middle;
  }
  return high;
}

}

// The longest chain of candidates through the classes.
//
// The walk over a class takes its members in order. Most of them change nothing, and in runs:
// members at or below the new line of the remembered predecessor are passed over, and so is a
// member that already ends a k-list entry, except that the last of a run of those sets the
// predecessor. Such runs are stepped over whole; the members that remain are the replacements
// and the final append, so the cap on replacements bounds the work of each line.
candidate_chain find_candidates(const int *klass, int n, const int *member, int m, unsigned flags)
{
  pool_capacity = 100;
  pool_count = 0;
  pool = xresize<candidate>(nullptr, size_t(pool_capacity));
  int *klist = xresize<int>(nullptr, size_t(n) + 2);
  int k = 0;
  klist[0] = add_candidate(0, 0, 0);
  if (n == 0) {
    std::free(klist);
    return {pool, 0};
  }
  // The new line of each k-list entry, kept beside it, and for each new line the entry that
  // ends with it, or -1: the new lines of the entries rise strictly, so an entry holding y is
  // where the search for y would end.
  int *klist_new = xresize<int>(nullptr, size_t(n) + 2);
  int *entry_of = xresize<int>(nullptr, size_t(m) + 2);
  for (int y = 0; y <= m + 1; ++y)
    entry_of[y] = -1;
  klist_new[0] = 0;
  entry_of[0] = 0;
  present_members present(member, m);
  // For each member index, the index that ends its class (the next entry that is not positive).
  int *class_end = xresize<int>(nullptr, size_t(m) + 2);
  for (int j = m, next = m + 1; j >= 1; --j) {
    class_end[j] = next;
    if (member[j] < 0)
      next = j;
  }
  long bound = LONG_MAX;
  if (!(flags & OPT_MINIMAL))
    bound = std::max(256L, integer_square_root(n));
  for (int i = 1; i <= n; ++i) {
    int j = klass[i];
    if (j == 0)
      continue;
    int end = class_end[j];
    int y = -member[j];
    int previous_l = 0;
    int previous = klist[0];
    int previous_new = 0;  // pool[previous].new_line
    int searched = 0;      // a k-list index below the next search's answer
    long replacements = 0;
    for (;;) {
      if (y <= previous_new) {
        j = first_member_above(member, j + 1, end, previous_new);
        if (j == end)
          break;
        y = member[j];
        continue;
      }
      int l = entry_of[y];
      if (l >= 0) {
        // Already the end of entry l; only the last of a run of such members counts.
        int last = present.next_absent(j + 1, end) - 1;
        if (last > j) {
          j = last;
          l = entry_of[member[j]];
        }
        searched = l - 1;
        if (l != previous_l + 1) {
          previous = klist[l - 1];
          previous_new = klist_new[l - 1];
        }
      } else {
        l = search(klist_new, k, y, searched);
        searched = l - 1;
        if (l != previous_l + 1) {
          previous = klist[l - 1];
          previous_new = klist_new[l - 1];
        }
        if (l > k) {
          klist[l] = add_candidate(i, y, previous);
          entry_of[y] = l;
          present.set(y);
          klist_new[l] = y;
          ++k;
          break;
        }
        // Entry l ends above y: y replaces it.
        int replaced = klist[l];
        int replaced_new = klist_new[l];
        klist[l] = add_candidate(i, y, previous);
        entry_of[replaced_new] = -1;
        present.clear(replaced_new);
        entry_of[y] = l;
        present.set(y);
        klist_new[l] = y;
        previous = replaced;
        previous_new = replaced_new;
        previous_l = l;
        if (++replacements >= bound)
          break;
      }
      if (++j >= end)
        break;
      y = member[j];
    }
  }
  std::free(klist_new);
  std::free(entry_of);
  std::free(class_end);
  candidate_chain chain{pool, klist[k]};
  std::free(klist);
  pool = nullptr;
  return chain;
}

