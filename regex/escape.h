// Backslash escapes that stand for a character value, shared by the lexer and the bracket compiler.
#ifndef ZORX_ESCAPE_H
#define ZORX_ESCAPE_H

#include <cstdint>

namespace zorx {

// Saturating limit for escape values, so a long run of digits cannot overflow.
constexpr std::int32_t ESCAPE_LIMIT = 0x7fffffff;

// Whether the letter after a backslash is a control escape under these flags, and its value.
// letter is the byte after the backslash; for "x" the hexadecimal run starts at digits and
// *used is set to the number of digits taken. Returns 1 (value in *value), 0 (not an escape),
// or -1 (a value of zero: ZORX_EZERO).
int letter_escape(std::uint64_t flags, unsigned char letter, const unsigned char *digits, std::int32_t *value,
                  int *used);

// Up to three decimal digits at p read in base 8; *used digits taken.
std::int32_t octal_value(const unsigned char *p, int *used);

}  // namespace zorx

#endif
