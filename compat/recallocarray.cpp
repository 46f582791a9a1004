/*
 * Resizes by allocating afresh, copying and wiping the old block before freeing it, so no old
 * contents linger in the heap.
 */
#include "compat/bsd.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace compat {

void *recallocarray(void *ptr, size_t oldnmemb, size_t nmemb, size_t size)
{
  if (ptr == nullptr)
    return std::calloc(nmemb, size);
  // On failure the old block is untouched and still the caller's.
  if (size != 0 && (nmemb > SIZE_MAX / size || oldnmemb > SIZE_MAX / size)) {
    errno = ENOMEM;
    return nullptr;
  }
  size_t old_size = oldnmemb * size;
  size_t new_size = nmemb * size;
  // Zero bytes still yields a non-null pointer.
  void *fresh = std::malloc(new_size ? new_size : 1);
  if (fresh == nullptr)
    return nullptr;
  if (new_size > old_size) {
    std::memcpy(fresh, ptr, old_size);
    std::memset(static_cast<char *>(fresh) + old_size, 0, new_size - old_size);
  } else {
    std::memcpy(fresh, ptr, new_size);
  }
  explicit_bzero(ptr, old_size);
  std::free(ptr);
  return fresh;
}

}
