/*
 * Decodes multibyte characters strictly, then folds or classifies the resulting values.
 * libzorx_mb2wc is the base: it reports how many bytes follow the lead byte, and the two readers
 * turn that into a value and a full length. Where no valid sequence is found they give -1 with
 * length 1, so a scan still advances. The case helpers pass that -1 through, and is_word_char
 * rejects it.
 */
#include "regex/mbchar.h"

#include <cwctype>

#include "regex/zorx.h"

int libzorx_mb2wc(std::int32_t *wc, const unsigned char *bytes)
{
    unsigned char lead = bytes[0];
    int extra;
    // least is the smallest value that needs this many bytes: E0 80 80 decodes to 0, below 0x800,
    // and is refused as overlong.
    std::int32_t value, least;
    if (lead < 0x80) {
        *wc = lead;
        return 0;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        extra = 1, value = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        extra = 2, value = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        extra = 3, value = lead & 0x07, least = 0x10000;
    } else {
        *wc = -1;
        return -1;
    }
    // A NUL is never a continuation byte, so this stops at the string's end.
    for (int i = 1; i <= extra; i++) {
        if ((bytes[i] & 0xc0) != 0x80) {
            *wc = -1;
            return -1;
        }
        value = value << 6 | (bytes[i] & 0x3f);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        *wc = -1;
        return -1;
    }
    *wc = value;
    return extra;
}

namespace zorx {

char_at read_multibyte(const unsigned char *s)
{
    std::int32_t wc;
    int extra = libzorx_mb2wc(&wc, s);
    if (extra < 0)
        return {-1, 1};
    return {wc, extra + 1};
}

char_at read_char_before(const unsigned char *s, std::int64_t at)
{
    unsigned char last = s[at - 1];
    if (last < 0x80)
        return {last, 1};
    // A character is at most 4 bytes: its lead byte is among the last four, the rest continuations.
    for (std::int64_t back = 1; back <= 4 && back <= at; back++) {
        unsigned char b = s[at - back];
        if ((b & 0xc0) == 0x80)
            continue;
        char_at ch = read_multibyte(s + at - back);
        // The character must end exactly at s[at]. For E2 82 AC, at = 3 gives back 3 and length 3;
        // a stray continuation byte after it makes them differ.
        if (ch.length == back)
            return ch;
        break;
    }
    return {-1, 1};
}

std::int32_t lower(std::int32_t c)
{
    if (c < 0)
        return c;
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return static_cast<std::int32_t>(std::towlower(static_cast<wint_t>(c)));
}

std::int32_t upper(std::int32_t c)
{
    if (c < 0)
        return c;
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    return static_cast<std::int32_t>(std::towupper(static_cast<wint_t>(c)));
}

bool is_word_char(std::int32_t c)
{
    if (c < 0)
        return false;
    // Setting bit 0x20 maps A-Z onto a-z, so one range test covers both.
    if (c < 0x80)
        return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

}  // namespace zorx
