/*
 * Writes diagnostics to standard error and, in the err variants, ends the process with the given
 * status. The variadic functions pack their arguments into a va_list, and report does the printing
 * for them all. The variants differ in where the error code comes from: errno, the caller, or
 * none.
 */
#include "compat/err.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace compat {

const char *program_name() { return program_invocation_name; }

// One message: "name: text[: system text]\n".
static void report(int code, bool with_code, const char *fmt, va_list ap)
{
  std::fprintf(stderr, "%s: ", program_name());
  if (fmt != nullptr)
    std::vfprintf(stderr, fmt, ap);
  // With a null fmt the separator is left out too, giving "name: system text".
  if (with_code) {
    if (fmt != nullptr)
      std::fputs(": ", stderr);
    std::fputs(std::strerror(code), stderr);
  }
  std::fputc('\n', stderr);
}

// errno is read as an argument, before report's own output calls can change it.
void vwarn(const char *fmt, va_list ap) { report(errno, true, fmt, ap); }
void vwarnx(const char *fmt, va_list ap) { report(0, false, fmt, ap); }

void verr(int status, const char *fmt, va_list ap)
{
  report(errno, true, fmt, ap);
  std::exit(status);
}

void verrx(int status, const char *fmt, va_list ap)
{
  report(0, false, fmt, ap);
  std::exit(status);
}

void err(int status, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  verr(status, fmt, ap);
}

void errx(int status, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  verrx(status, fmt, ap);
}

void errc(int status, int code, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  // The caller's code goes straight to report, since verr would take errno instead.
  report(code, true, fmt, ap);
  va_end(ap);
  std::exit(status);
}

void warn(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vwarn(fmt, ap);
  va_end(ap);
}

void warnx(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vwarnx(fmt, ap);
  va_end(ap);
}

void warnc(int code, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  report(code, true, fmt, ap);
  va_end(ap);
}

}
