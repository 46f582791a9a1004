// Bracket expressions: compiled sets queried one character at a time, and the empty collation stubs.
#ifndef ZORX_BRACKET_H
#define ZORX_BRACKET_H

#include <cstdint>
#include <cwctype>

struct zorx_collinfo {
    int unused;  // no tables, no flags
};

// Bits of a set's bflags (and of the parser's bktflags).
enum : std::uint32_t {
    BKT_NEGATED = 0x1,
    BKT_FOLD = 0x2,
    BKT_NONEWLINE = 0x4,
    BKT_RANGEKEEP = 0x8,
    BKT_DASHLIT = 0x10,
    BKT_NLALT = 0x20,
    BKT_EMPTYBKT = 0x80,
    BKT_QUOTE = 0x100,
    BKT_ESC = 0x200,
    BKT_ESCNL = 0x400,
    BKT_CESC = 0x800,
    BKT_RANGEIGNORE = 0x1000,
    BKT_NOCLASS = 0x2000,
    BKT_NOOCTAL = 0x4000,
};

struct zorx_bracket {
    const zorx_collinfo *coll = nullptr;  // always null
    wctype_t *morecls = nullptr;          // class handles beyond the first 4
    std::int32_t *morewts = nullptr;      // weights beyond the first 4 (never filled)
    std::uint32_t *morewide = nullptr;    // wide entries beyond the first 32
    wctype_t cls[4] = {};                 // first class handles
    std::int32_t wts[4] = {};             // first collation weights
    std::uint32_t wide[32] = {};          // first wide entries: singles, or low, 45, high
    std::uint16_t map[16] = {};           // bit c set when byte value c is a member
    std::uint16_t ncls = 0;               // class handles in use
    std::uint16_t nwts = 0;               // weights in use
    std::uint16_t nwide = 0;              // wide entries in use
    std::uint32_t bflags = 0;             // BKT_NEGATED, BKT_FOLD, BKT_NONEWLINE, BKT_RANGEKEEP, BKT_RANGEIGNORE
};

// Adds c, or the range lo..c when lo is above 0 and differs from c: 0, -16 (reversed) or -17 (memory).
int bktaddrange(zorx_bracket *set, std::int32_t c, std::int32_t lo);
// Appends one entry to the wide list: 0 or -17.
int bktaddwide(zorx_bracket *set, std::uint32_t value);
// Adds a class handle: 0 or -17.
int bktaddclass(zorx_bracket *set, wctype_t handle);

// -1 for no match, else the further bytes of the matched collating element (always 0).
int libzorx_bktmbexec(const zorx_bracket *set, std::int32_t c, const unsigned char *after, int mb_max);
// Frees the overflow arrays (the caller frees the record).
void libzorx_bktfree(zorx_bracket *set);
// Frees the overflow arrays and the record.
void bktdelete(zorx_bracket *set);

const zorx_collinfo *libzorx_collinfo();
std::uint32_t libzorx_collweight(const zorx_collinfo *coll, std::int32_t *out, std::int32_t c);
const void *libzorx_collmult(const zorx_collinfo *coll, const void *entry, std::int32_t c);

#endif
