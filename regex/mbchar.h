// Character decoding and case/class helpers shared by the parser and both matchers.
#ifndef ZORX_MBCHAR_H
#define ZORX_MBCHAR_H

#include <cstdint>

namespace zorx {

// A character read from a string: its value (-1 for an invalid byte) and its length in bytes.
struct char_at {
    std::int32_t value;
    int length;
};

// Reads the character at s, whose first byte has the top bit set.
char_at read_multibyte(const unsigned char *s);

// Reads the character at s; s must be NUL-terminated.
inline char_at read_char(const unsigned char *s)
{
    if (*s < 0x80)
        return {*s, 1};
    return read_multibyte(s);
}

// Reads the character that ends just before s[at] (at > 0), as a reading from s[0] would
// find it; a byte that ends no complete character there reads as itself or as invalid.
char_at read_char_before(const unsigned char *s, std::int64_t at);

std::int32_t lower(std::int32_t c);  // wide lower case
std::int32_t upper(std::int32_t c);  // wide upper case
bool is_word_char(std::int32_t c);   // "_" or alphanumeric

}  // namespace zorx

#endif
