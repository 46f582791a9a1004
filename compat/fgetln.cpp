#include "compat/bsd.h"

#include <cstdlib>

namespace compat {

namespace {
// One line buffer per stream, as the platform keeps one inside each FILE.
struct LineBuffer {
  FILE *stream = nullptr;
  char *data = nullptr;
  size_t capacity = 0;
};
constexpr int max_streams = 64;
LineBuffer buffers[max_streams];

LineBuffer &buffer_for(FILE *fp)
{
  LineBuffer *free_slot = nullptr;
  for (LineBuffer &b : buffers) {
    if (b.stream == fp)
      return b;
    if (b.stream == nullptr && free_slot == nullptr)
      free_slot = &b;
  }
  // All slots taken: reuse the first (streams are rarely read this many at once).
  LineBuffer &b = free_slot ? *free_slot : buffers[0];
  b.stream = fp;
  return b;
}
}

char *fgetln(FILE *fp, size_t *len)
{
  LineBuffer &b = buffer_for(fp);
  ssize_t n = getline(&b.data, &b.capacity, fp);
  if (n <= 0) {
    *len = 0;
    return nullptr;
  }
  *len = size_t(n);
  return b.data;
}

}
