// BSD extensions the target platform has and glibc 2.36 lacks or does otherwise.
#pragma once
#include <cstddef>
#include <cstdio>
#include <sys/types.h>

namespace compat {

// Copies or appends with the whole buffer size; returns the length it tried to create.
size_t strlcpy(char *dst, const char *src, size_t size);
size_t strlcat(char *dst, const char *src, size_t size);

// The next line of fp with its newline, if any, not NUL-terminated; null at end of file or error.
// The line stays valid until the next call on the same stream.
char *fgetln(FILE *fp, size_t *len);

// A decimal number in [minval, maxval]; on failure 0 and *errstr "invalid", "too small" or "too large".
long long strtonum(const char *nptr, long long minval, long long maxval, const char **errstr);

// "drwxr-xr-x " for a mode: 11 characters and a NUL.
void strmode(mode_t mode, char *buf);

// Resizes an array, zeroing what it adds and clearing what it gives back.
void *recallocarray(void *ptr, size_t oldnmemb, size_t nmemb, size_t size);

}
