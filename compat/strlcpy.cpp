/*
 * Bounded copy and append that return the length wanted, so a result of at least size means
 * truncation.
 */
#include "compat/bsd.h"

#include <cstring>

namespace compat {

size_t strlcpy(char *dst, const char *src, size_t size)
{
  size_t length = std::strlen(src);
  if (size != 0) {
    size_t n = length < size ? length : size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
  }
  return length;
}

size_t strlcat(char *dst, const char *src, size_t size)
{
  size_t used = strnlen(dst, size);
  // No terminator within size: dst stays unchanged.
  if (used == size)
    return size + std::strlen(src);
  return used + strlcpy(dst + used, src, size - used);
}

}
