/*
 * Parses a whole decimal string within [minval, maxval], reporting failure through errstr and
 * errno, since the 0 returned may also be a real value.
 */
#include "compat/bsd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace compat {

long long strtonum(const char *nptr, long long minval, long long maxval, const char **errstr)
{
  const char *error = nullptr;
  long long value = 0;
  if (minval > maxval) {
    error = "invalid";
    errno = EINVAL;
  } else {
    char *end;
    // strtoll leaves errno alone on success, so a stale ERANGE would make a genuine LLONG_MAX look
    // like overflow.
    errno = 0;
    value = std::strtoll(nptr, &end, 10);
    if (end == nptr || *end != '\0') {
      error = "invalid";
      errno = EINVAL;
    } else if ((value == LLONG_MIN && errno == ERANGE) || value < minval) {
      error = "too small";
      errno = ERANGE;
    } else if ((value == LLONG_MAX && errno == ERANGE) || value > maxval) {
      error = "too large";
      errno = ERANGE;
    }
  }
  if (errstr)
    *errstr = error;
  return error ? 0 : value;
}

}
