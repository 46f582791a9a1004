/*
 * Maps control-letter escapes and digit runs to character values without touching any lexer state;
 * callers learn from *used how many digits to step over. ZORX_CESC alone enables b, f, r, t and n,
 * while a, v and x also need ZORX_NOOCTAL to be clear.
 */
#include "regex/escape.h"

#include "regex/zorx.h"

namespace zorx {

namespace {

int hex_digit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

int letter_escape(std::uint64_t flags, unsigned char letter, const unsigned char *digits, std::int32_t *value,
                  int *used)
{
    bool cesc = (flags & ZORX_CESC) != 0;
    bool full = cesc && !(flags & ZORX_NOOCTAL);
    *used = 0;
    switch (letter) {
    case 'a': *value = 7; return full ? 1 : 0;
    case 'v': *value = 11; return full ? 1 : 0;
    case 'b': *value = 8; return cesc ? 1 : 0;
    case 'f': *value = 12; return cesc ? 1 : 0;
    case 'r': *value = 13; return cesc ? 1 : 0;
    case 't': *value = 9; return cesc ? 1 : 0;
    case 'n': *value = 10; return cesc || (flags & ZORX_ESCNL) ? 1 : 0;
    case 'x': {
        if (!full || hex_digit(digits[0]) < 0)
            return 0;
        std::int64_t v = 0;
        int n = 0;
        // Digits are consumed even after the value saturates, and the 64-bit v has room for
        // ESCAPE_LIMIT * 16 + 15.
        for (int d; (d = hex_digit(digits[n])) >= 0; n++) {
            v = v * 16 + d;
            if (v > ESCAPE_LIMIT)
                v = ESCAPE_LIMIT;
        }
        *used = n;
        *value = static_cast<std::int32_t>(v);
        return v <= 0 ? -1 : 1;
    }
    default:
        return 0;
    }
}

std::int32_t octal_value(const unsigned char *p, int *used)
{
    std::int32_t v = 0;
    int n = 0;
    // 8 and 9 are taken as digits too, so "18" gives 1 * 8 + 8 = 16.
    while (n < 3 && p[n] >= '0' && p[n] <= '9')
        v = v * 8 + (p[n++] - '0');
    *used = n;
    return v;
}

}  // namespace zorx
