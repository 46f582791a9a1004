// A stand-in for libzorx whose patterns always compile and whose searches always run out of
// memory: sed must then stop with status 2 instead of treating the line as unmatched.
#include "regex/zorx.h"

int libzorx_regcomp(zorx_regex *re, const char *, int cflags)
{
  *re = zorx_regex{};
  re->flags = static_cast<std::uint64_t>(cflags) & ~std::uint64_t{7};
  re->mb_max = 4;
  return 0;
}

int libzorx_regexec_from(zorx_regex *, const char *, std::uint64_t, std::uint64_t, zorx_match *, int)
{
  return ZORX_ESPACE;
}

int libzorx_mb2wc(std::int32_t *wc, const unsigned char *bytes)
{
  *wc = *bytes;
  return 0;
}
