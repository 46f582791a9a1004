// The order of the line hashes before the classes are formed: by value, then by serial.
//
// No two entries are equal in this order (serials are distinct), so every correct sort gives
// the same array; the Shell sort with the gaps 2^j - 1 that defines the order is kept in
// tests/sort_test.cpp, which checks this sort against it.
#include <algorithm>

#include "diff/diff.h"

void sort_line_hashes(line_hash *lines, int n)
{
  if (n <= 1)
    return;
  std::sort(lines + 1, lines + n + 1, [](const line_hash &x, const line_hash &y) {
    return x.value != y.value ? x.value < y.value : x.serial < y.serial;
  });
}
