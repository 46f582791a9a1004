#include "regex/zorx.h"
int libzorx_regcomp(zorx_regex *, const char *, int) { return ZORX_ESPACE; }
int libzorx_regexec(zorx_regex *, const char *, std::uint64_t, zorx_match *, int) { return ZORX_NOMATCH; }
int libzorx_mb2wc(std::int32_t *wc, const unsigned char *) { *wc = -1; return -1; }
