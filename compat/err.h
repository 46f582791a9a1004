// The err/warn family as the target platform has it: messages begin with argv[0] unchanged.
#pragma once
#include <cstdarg>

namespace compat {
[[noreturn]] void err(int status, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void errx(int status, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void errc(int status, int code, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void warn(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void warnx(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void warnc(int code, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void verr(int status, const char *fmt, va_list ap);
[[noreturn]] void verrx(int status, const char *fmt, va_list ap);
void vwarn(const char *fmt, va_list ap);
void vwarnx(const char *fmt, va_list ap);

// The name messages begin with: argv[0] as the program was started.
const char *program_name();
}
