// Bracket sets: building them from members and testing a character against them.
#include "regex/bracket.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "regex/mbchar.h"

namespace {

// Appends value to a list that keeps its first inline entries in fixed and grows the rest by step.
template <typename T, std::size_t N>
int list_append(T (&fixed)[N], T *&more, std::uint16_t &count, T value, std::size_t step)
{
    // count has 16 bits: one more entry after 65535 would wrap it to 0, so the list refuses it
    // with the code used for lack of memory.
    if (count == 65535)
        return -17;
    if (count < N) {
        fixed[count++] = value;
        return 0;
    }
    std::size_t beyond = count - N;
    // No capacity is stored: the array is full just when beyond is a multiple of step. With N = 4
    // and step = 4 the fifth entry allocates 4 places and the ninth grows them to 8. If realloc
    // fails, more still holds the old block for libzorx_bktfree.
    if (beyond % step == 0) {
        void *grown = std::realloc(more, (beyond + step) * sizeof(T));
        if (grown == nullptr)
            return -17;
        more = static_cast<T *>(grown);
    }
    more[beyond] = value;
    count++;
    return 0;
}

template <typename T, std::size_t N>
T list_at(const T (&fixed)[N], const T *more, std::size_t i)
{
    return i < N ? fixed[i] : more[i - N];
}

void set_bit(zorx_bracket *set, std::int32_t c)
{
    // c must be 0 to 255, as nothing is checked here: 97 goes to word 6, bit 1.
    set->map[c >> 4] |= static_cast<std::uint16_t>(1u << (c & 15));
}

bool has_bit(const zorx_bracket *set, std::int32_t c)
{
    return c >= 0 && c < 256 && (set->map[c >> 4] >> (c & 15) & 1) != 0;
}

bool in_wide_list(const zorx_bracket *set, std::int32_t a, std::int32_t b)
{
    for (std::size_t i = 0; i < set->nwide;) {
        std::int64_t low = list_at(set->wide, set->morewide, i);
        // 45 can only be the range mark, because the values bktaddrange stores are 256 or more.
        if (i + 2 < set->nwide && list_at(set->wide, set->morewide, i + 1) == 45) {
            std::int64_t high = list_at(set->wide, set->morewide, i + 2);
            if ((a >= low && a <= high) || (b >= low && b <= high))
                return true;
            i += 3;
        } else {
            if (a == low || b == low)
                return true;
            i++;
        }
    }
    return false;
}

}  // namespace

int bktaddwide(zorx_bracket *set, std::uint32_t value)
{
    return list_append(set->wide, set->morewide, set->nwide, value, 32);
}

int bktaddclass(zorx_bracket *set, wctype_t handle)
{
    return list_append(set->cls, set->morecls, set->ncls, handle, 4);
}

int bktaddrange(zorx_bracket *set, std::int32_t c, std::int32_t lo)
{
    // lo is expected to be in the set already, from the call that added it as a single, so the
    // range adds lo + 1 to c. A reversed range is dropped, refused or, with BKT_RANGEKEEP, falls
    // through to add c alone.
    if (lo > 0 && lo != c) {
        if (c < lo) {
            if (set->bflags & BKT_RANGEIGNORE)
                return 0;
            if (!(set->bflags & BKT_RANGEKEEP))
                return -16;
        } else {
            for (std::int32_t b = lo + 1; b <= c && b <= 255; b++)
                set_bit(set, b);
            if (c > 255) {
                // From 250 to 258, bits 251 to 255 are set above and the list gets 256, 45, 258. A
                // span of two, such as 256 and 257, is kept as two singles.
                std::int32_t s = lo + 1 > 256 ? lo + 1 : 256;
                if (bktaddwide(set, static_cast<std::uint32_t>(s)) != 0)
                    return -17;
                if (c > s + 1) {
                    if (bktaddwide(set, 45) != 0 || bktaddwide(set, static_cast<std::uint32_t>(c)) != 0)
                        return -17;
                } else if (c == s + 1) {
                    if (bktaddwide(set, static_cast<std::uint32_t>(c)) != 0)
                        return -17;
                }
            }
            return 0;
        }
    }
    if (c < 256) {
        set_bit(set, c);
        return 0;
    }
    if (c == lo)
        return 0;
    return bktaddwide(set, static_cast<std::uint32_t>(c));
}

int libzorx_bktmbexec(const zorx_bracket *set, std::int32_t c, const unsigned char *, int mb_max)
{
    if (c < 1)
        return -1;  // the terminating NUL, or an invalid byte
    std::int32_t a = c, b = c;
    // Members are stored as written, so folding is done on the character: a hit on either its
    // lower or its upper form counts.
    if (set->bflags & BKT_FOLD) {
        a = zorx::lower(c);
        b = zorx::upper(c);
    }
    bool found = has_bit(set, a) || has_bit(set, b);
    for (std::size_t i = 0; !found && i < set->ncls; i++) {
        wctype_t handle = list_at(set->cls, set->morecls, i);
        found = std::iswctype(static_cast<wint_t>(a), handle) || std::iswctype(static_cast<wint_t>(b), handle);
    }
    if (!found && (a > 255 || b > 255) && set->nwide != 0)
        found = in_wide_list(set, a, b);
    (void)mb_max;
    bool negated = (set->bflags & BKT_NEGATED) != 0;
    // This must come before the final comparison, which would count a newline missing from a
    // negated set as a match.
    if (negated && c == '\n' && (set->bflags & BKT_NONEWLINE))
        return -1;
    return found != negated ? 0 : -1;
}

void libzorx_bktfree(zorx_bracket *set)
{
    std::free(set->morecls);
    std::free(set->morewts);
    std::free(set->morewide);
    // The pointers are cleared so that a second call frees only nulls, which does nothing.
    set->morecls = nullptr;
    set->morewts = nullptr;
    set->morewide = nullptr;
}

void bktdelete(zorx_bracket *set)
{
    if (set == nullptr)
        return;
    libzorx_bktfree(set);
    delete set;
}

namespace {
const zorx_collinfo empty_collation{};
}

const zorx_collinfo *libzorx_collinfo() { return &empty_collation; }

std::uint32_t libzorx_collweight(const zorx_collinfo *, std::int32_t *out, std::int32_t)
{
    if (out != nullptr)
        *out = -1;
    return 0xffffffffu;  // no information
}

const void *libzorx_collmult(const zorx_collinfo *, const void *, std::int32_t) { return nullptr; }
