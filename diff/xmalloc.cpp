// Checked allocation: every failure ends the program with status 2.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compat/err.h"
#include "diff/diff.h"

// Wraps the C allocation calls so that callers can use the result without testing it for failure.
// The memory comes from the C heap and belongs to the caller.
void *xmalloc(size_t size)
{
  // malloc(0) may return null without having failed, which the test below could not tell from a
  // lack of memory.
  if (size == 0)
    compat::errx(2, "xmalloc: zero size");
  void *pointer = std::malloc(size);
  if (pointer == nullptr)
    compat::err(2, "xmalloc: allocating %zu bytes", size);
  return pointer;
}

void *xcalloc(size_t count, size_t size)
{
  void *pointer = std::calloc(count, size);
  if (pointer == nullptr)
    compat::err(2, "xcalloc: allocating %zu * %zu bytes", count, size);
  return pointer;
}

void *xreallocarray(void *pointer, size_t count, size_t size)
{
  // reallocarray fails when count * size overflows, so such a request never yields a block that is
  // too short.
  void *grown = reallocarray(pointer, count, size);
  if (grown == nullptr)
    compat::err(2, "xreallocarray: allocating %zu * %zu bytes", count, size);
  return grown;
}

char *xstrdup(const char *text)
{
  char *copy = strdup(text);
  if (copy == nullptr)
    compat::err(2, "xstrdup");
  return copy;
}

int xasprintf(char **out, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  int length = vasprintf(out, format, ap);
  va_end(ap);
  if (length < 0)
    compat::err(2, "xasprintf");
  return length;
}
