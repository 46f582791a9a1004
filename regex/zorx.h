// libzorx: POSIX-style regular expressions with a lazy DFA and an NFA matcher.
#ifndef ZORX_ZORX_H
#define ZORX_ZORX_H

#include <cstddef>
#include <cstdint>

struct zorx_dfa;       // lazy DFA (dfa.h)
struct zorx_nfa;       // NFA with submatches (nfa.h)
struct zorx_collinfo;  // collation record (always empty)

// Compiled pattern: the caller provides it, libzorx_regcomp fills every field.
struct zorx_regex {
    std::uint64_t nsub;          // number of parenthesised groups
    std::uint64_t flags;         // compile flags, low three bits clear, plus ZORX_HASNFA/ZORX_HASDFA
    zorx_dfa *dfa;               // lazy DFA, or null
    zorx_nfa *nfa;               // NFA, or null
    const zorx_collinfo *coll;   // always null
    std::int32_t mb_max;         // largest bytes per character: always 4
};

// One entry of the match array: byte offsets, -1 for a group that did not take part.
struct zorx_match {
    std::int64_t start;  // first byte
    std::int64_t end;    // one past the last byte
};

// Compile flags.
enum : std::uint64_t {
    ZORX_ALTBAR = 0x1,
    ZORX_PLUS = 0x2,
    ZORX_QUEST = 0x4,
    ZORX_BRACES = 0x8,
    ZORX_PARENS = 0x10,
    ZORX_ANCHORS = 0x20,
    ZORX_NOBACKREF = 0x40,
    ZORX_STRICTREP = 0x80,
    ZORX_ICASE = 0x100,
    ZORX_NOSUB = 0x200,
    ZORX_NEWLINE = 0x400,
    ZORX_ONESUB = 0x800,
    ZORX_EMPTYNONE = 0x1000,
    ZORX_EMPTYERR = 0x2000,
    ZORX_RANGEKEEP = 0x4000,
    ZORX_RANGEIGNORE = 0x8000,
    ZORX_DASHLIT = 0x10000,
    ZORX_BKTESC = 0x20000,
    ZORX_EMPTYBKT = 0x40000,
    ZORX_WORDANCH = 0x80000,
    ZORX_ESCNL = 0x100000,
    ZORX_NLALT = 0x200000,
    ZORX_CESC = 0x400000,
    ZORX_BKTQUOTE = 0x800000,
    ZORX_NOBRACES = 0x1000000,
    ZORX_MULTIREP = 0x2000000,
    ZORX_NOBKTCLASS = 0x4000000,
    ZORX_NOOCTAL = 0x8000000,
    ZORX_LONGSUB = 0x10000000,
    ZORX_HASNFA = 0x20000000,
    ZORX_HASDFA = 0x40000000,
    ZORX_BKTDERIVED = 0x80000000,  // set once the bracket flags were derived
};

// Execute flags.
enum : int {
    ZORX_NOTBOL = 0x1,
    ZORX_NOTEOL = 0x2,
    ZORX_NOEMPTYSTART = 0x4,
};

// Result codes.
enum : int {
    ZORX_NOMATCH = 1,
    ZORX_EATOM = 2,
    ZORX_EESCAPE = 7,
    ZORX_EBACKREF = 8,
    ZORX_EBRACKET = 9,
    ZORX_EEMPTYNAME = 10,
    ZORX_EEMPTYGROUP = 11,
    ZORX_EEMPTY = 12,
    ZORX_EPAREN = 13,
    ZORX_EBRACEEND = 14,
    ZORX_EBRACE = 15,
    ZORX_ESPACE = 17,
    ZORX_EREPEAT = 18,
    ZORX_EZERO = 19,
    ZORX_EELEMENT = 20,
};

// Compiles the NUL-terminated pattern into *re; returns 0 or an error code.
int libzorx_regcomp(zorx_regex *re, const char *pattern, int cflags);

// Matches the NUL-terminated string; writes at most the clamped count of entries.
// Returns 0, ZORX_NOMATCH or ZORX_ESPACE.
int libzorx_regexec(zorx_regex *re, const char *string, std::uint64_t nmatch, zorx_match *match,
                    int eflags);

// Like libzorx_regexec, but the search begins at byte offset start of string (start must not
// pass the terminating NUL). The bytes before start are context only: "^" does not match at
// start when start > 0 (under ZORX_NEWLINE it still does right after a newline), "\<" and "\>"
// at start look at the character ending there, and ZORX_NOEMPTYSTART refuses an empty match at
// start. Offsets in match count from string. A start of 0 is exactly libzorx_regexec.
int libzorx_regexec_from(zorx_regex *re, const char *string, std::uint64_t start, std::uint64_t nmatch,
                         zorx_match *match, int eflags);

// Decodes the multibyte character at bytes into *wc (-1 if invalid); returns the number of
// bytes beyond the first, or a negative value for an invalid sequence.
int libzorx_mb2wc(std::int32_t *wc, const unsigned char *bytes);

#endif
