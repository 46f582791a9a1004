// Compiling a bracket expression into a set, from just after "[" to its closing "]".
#include <cstring>
#include <cwctype>
#include <new>

#include "regex/escape.h"
#include "regex/mbchar.h"
#include "regex/tree.h"
#include "regex/zorx.h"

namespace {

// Compile flag -> bracket flag, derived once per compilation.
struct bracket_flag_row {
    std::uint64_t cflag;
    std::uint32_t bflag;
};
constexpr bracket_flag_row bracket_flag_table[] = {
    {ZORX_ICASE, BKT_FOLD},          {ZORX_NEWLINE, BKT_NONEWLINE},    {ZORX_RANGEKEEP, BKT_RANGEKEEP},
    {ZORX_DASHLIT, BKT_DASHLIT},     {ZORX_NLALT, BKT_NLALT},          {ZORX_EMPTYBKT, BKT_EMPTYBKT},
    {ZORX_BKTQUOTE, BKT_QUOTE},      {ZORX_BKTESC, BKT_ESC},           {ZORX_ESCNL, BKT_ESCNL},
    {ZORX_CESC, BKT_CESC},           {ZORX_RANGEIGNORE, BKT_RANGEIGNORE}, {ZORX_NOBKTCLASS, BKT_NOCLASS},
    {ZORX_NOOCTAL, BKT_NOOCTAL},
};
// These bits stay with the set because bktaddrange and libzorx_bktmbexec read them later; the
// others only steer the parsing here.
constexpr std::uint32_t kept_in_set = BKT_FOLD | BKT_NONEWLINE | BKT_RANGEKEEP | BKT_RANGEIGNORE;

// Takes over the half-built set and frees it, so the caller must return at once. st->pos has not
// moved by then, since the parser works on a local pointer until it has succeeded.
int fail(zorx_lexer *st, zorx_bracket *set, int code)
{
    bktdelete(set);
    st->error = code;
    return -1;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

int compile_bracket(zorx_lexer *st)
{
    if (!(st->flags & ZORX_BKTDERIVED)) {
        st->bktflags = 0;
        for (const bracket_flag_row &row : bracket_flag_table)
            if (st->flags & row.cflag)
                st->bktflags |= row.bflag;
        st->flags |= ZORX_BKTDERIVED;
    }
    std::uint32_t bf = st->bktflags;
    zorx_bracket *set = new (std::nothrow) zorx_bracket;
    if (set == nullptr) {
        st->error = ZORX_ESPACE;
        return -1;
    }
    const unsigned char *p = st->pos;
    std::uint32_t negated = 0;
    if (*p == '^') {
        negated = BKT_NEGATED;
        p++;
    }
    set->bflags = negated | (bf & kept_in_set);

    bool any_escape = (bf & (BKT_QUOTE | BKT_ESC | BKT_ESCNL | BKT_CESC)) != 0;
    bool full_escape = (bf & BKT_CESC) && !(bf & BKT_NOOCTAL);
    std::int32_t pending = 0;  // start of a range waiting for its end
    // A "]" in first place is a member: "[]a]" holds "]" and "a". With BKT_EMPTYBKT the test below
    // closes the set at once instead, so "[]" is an empty set and "[^]" a negated empty one.
    bool first = true;
    bool closed = false;
    if ((bf & BKT_EMPTYBKT) && *p == ']') {
        p++;
        closed = true;
    }
    while (!closed) {
        unsigned char c = *p;
        // The NUL test also covers the looks at p[1] further down: past it, p[1] is at worst the
        // terminator.
        if (c == '\0' || (c == '\n' && (bf & BKT_NLALT)))
            return fail(st, set, ZORX_EBRACKET);
        if (c == ']' && !first) {
            p++;
            break;
        }
        first = false;
        std::int32_t member;
        bool was_class = false;
        if (c == '[' && !(bf & BKT_NOCLASS) && (p[1] == ':' || p[1] == '=' || p[1] == '.')) {
            unsigned char kind = p[1];
            const unsigned char *name = p + 2, *q = name;
            // For "[:alpha:]" name points at the first "a" and q stops at the second ":", giving
            // length 5; p then moves past the ":]".
            while (!(q[0] == kind && q[1] == ']')) {
                if (*q == '\0' || (*q == '\n' && (bf & BKT_NLALT)))
                    return fail(st, set, ZORX_EATOM);
                q++;
            }
            std::size_t length = static_cast<std::size_t>(q - name);
            if (length == 0)
                return fail(st, set, ZORX_EEMPTYNAME);
            p = q + 2;
            if (kind == ':') {
                if (length > 127)
                    return fail(st, set, ZORX_EELEMENT);
                char text[128];
                std::memcpy(text, name, length);
                text[length] = '\0';
                wctype_t handle = std::wctype(text);
                if (handle == 0 || bktaddclass(set, handle) != 0)
                    return fail(st, set, ZORX_EELEMENT);
                was_class = true;
                // A class cannot end a range, so a waiting start is forgotten; it was already
                // added as a member of its own.
                pending = 0;
                member = 0;
            } else {
                // Between "[=" and "=]", or "[." and ".]", just one character may stand and it
                // must fill the whole name. It can then start or end a range like a plain one.
                zorx::char_at ch = zorx::read_char(name);
                if (ch.value < 0 || static_cast<std::size_t>(ch.length) != length)
                    return fail(st, set, ZORX_EELEMENT);
                member = ch.value;
            }
        } else if (c == '\\' && any_escape) {
            unsigned char e = p[1];
            std::int32_t value;
            int used;
            int r;
            if ((bf & BKT_ESC) && (e == '-' || e == '\\' || e == ']' || e == '^')) {
                member = e;
                p += 2;
            } else if (full_escape && is_digit(e)) {
                member = zorx::octal_value(p + 1, &used);
                if (member <= 0)
                    return fail(st, set, ZORX_EZERO);
                p += 1 + used;
            } else if ((bf & (BKT_CESC | BKT_ESCNL)) &&
                       (r = zorx::letter_escape(st->flags, e, p + 2, &value, &used)) != 0) {
                if (r < 0)
                    return fail(st, set, ZORX_EZERO);
                member = value;
                p += 2 + used;
            } else if ((bf & BKT_QUOTE) && e != '\0') {
                zorx::char_at ch = zorx::read_char(p + 1);
                if (ch.value < 0)
                    return fail(st, set, ZORX_EELEMENT);
                member = ch.value;
                p += 1 + ch.length;
            } else {
                // No rule took the escape, so the backslash is an ordinary member and the
                // character after it is read on the next round.
                member = '\\';
                p++;
            }
        } else {
            zorx::char_at ch = zorx::read_char(p);
            if (ch.value < 0)
                return fail(st, set, ZORX_EELEMENT);
            member = ch.value;
            p += ch.length;
        }
        if (was_class)
            continue;
        // For "[a-c]" the first round adds "a" and leaves it pending; the second has member "c",
        // and bktaddrange adds "b" and "c".
        bool completed_range = pending > 0 && pending != member;
        if (bktaddrange(set, member, pending) < 0)
            return fail(st, set, ZORX_EELEMENT);
        pending = 0;
        if (*p == ']') {
            p++;
            break;
        }
        // A "-" just before "]" is left to be read as a member. Otherwise the member just added
        // starts a range, even if it ended one: "[a-c-e]" gives a-c and c-e, unless BKT_DASHLIT
        // makes the second "-" literal.
        if (*p == '-' && p[1] != ']') {
            if ((bf & BKT_DASHLIT) && completed_range)
                continue;  // the "-" is read as the next ordinary member
            pending = member;
            p++;
        }
    }
    st->pos = p;
    st->datum.set = set;
    st->token = OP_BRACKET;
    // Negated sets need no test: ZORX_NEWLINE puts BKT_NONEWLINE on the set, and with it a negated
    // set refuses a newline.
    if ((st->flags & ZORX_NEWLINE) && !(st->flags & ZORX_HASNFA) && !negated &&
        libzorx_bktmbexec(set, '\n', nullptr, st->mb_max) == 0)
        st->flags |= ZORX_HASNFA;
    return 0;
}
