// Scanning with the lazy DFA: deciding whether a match exists, and finding the leftmost-longest one.
#include <cstring>
#include <new>

#include "regex/dfa.h"
#include "regex/mbchar.h"

namespace {

// One character of the subject as the DFA sees it.
struct fed_char {
    std::int32_t value;  // character, -1 invalid, or the line-end mark
    int column;          // transition column, -1 when never cached
    int length;          // bytes
};

struct scanner {
    zorx_dfa *dfa;
    const unsigned char *s;
    std::int64_t begin;  // where the search starts
    bool newline, notbol, noemptystart;

    fed_char read(const unsigned char *p) const
    {
        unsigned char b = *p;
        if (b < 0x80) {
            if (b == 0)
                return {0, dfa->noteol ? COL_NUL_NOTEOL : COL_NUL, 1};
            if (b == '\n' && newline)
                return {OP_EOL, COL_LINEEND, 1};
            return {b, b, 1};
        }
        zorx::char_at ch = zorx::read_multibyte(p);
        if (ch.value < 0)
            return {-1, COL_INVALID, 1};
        return {ch.value, ch.value < 256 ? ch.value : -1, ch.length};
    }

    int move(int state, const fed_char &ch)
    {
        if (ch.column >= 0) {
            int stored = ch.column < 256 ? dfa->trans[state][ch.column] : dfa->extra[state][ch.column - 256];
            if (stored != 0)
                return stored - 1;
        }
        return regtrans(dfa, state, ch.value, ch.column);
    }

    // An acceptance that ends at this offset counts, unless it is the empty match at the search's
    // start under NOEMPTYSTART.
    bool counts(int state, std::int64_t end) const { return dfa->accept[state] && !(noemptystart && end == begin); }

    bool line_start(std::int64_t at) const
    {
        return at == 0 ? !notbol : (newline && s[at - 1] == '\n');
    }

    // Acceptance at a line end (the NUL, or a newline under ZORX_NEWLINE). Where the line is
    // empty the position is a line start too, so a "^" after the "$" holds as well: feed the
    // line-start mark and the line end again until nothing new can follow.
    bool accepts_at_end(int next, std::int32_t end, std::int64_t at)
    {
        if (counts(next, at))
            return true;
        if (!line_start(at))
            return false;
        int state = next;
        for (int round = 0; round < 64; round++) {
            int after = regtrans(dfa, state, OP_BOL, -1);
            if (counts(after, at))
                return true;
            after = regtrans(dfa, after, end, -1);
            if (counts(after, at))
                return true;
            if (after == state)
                break;
            state = after;
        }
        return false;
    }

    // From the initial state, the next byte that can begin a match (or the NUL).
    const unsigned char *skip_to_start(const unsigned char *p) const
    {
        if (dfa->skip[1] == '\0') {
            const void *hit = std::strchr(reinterpret_cast<const char *>(p), dfa->skip[0]);
            return hit != nullptr ? static_cast<const unsigned char *>(hit) : p + std::strlen(reinterpret_cast<const char *>(p));
        }
        const bool *stop = dfa->stop;
        while (!stop[p[0]]) {
            if (stop[p[1]])
                return p + 1;
            if (stop[p[2]])
                return p + 2;
            if (stop[p[3]])
                return p + 3;
            p += 4;
        }
        return p;
    }

    int decide()
    {
        int state = line_start(begin) ? dfa->bolstate : 1;
        if (counts(state, begin))
            return 0;
        const unsigned char *p = s + begin;
        bool skipping = dfa->skip[0] != '\0';
        for (;;) {
            if (state == 1 && skipping) {
                p = skip_to_start(p);
                if (*p == 0)
                    return ZORX_NOMATCH;  // the initial state holds no "$" and cannot accept at the end
            }
            // The common case: cached bytes that lead to states the scan can pass through. Only
            // ASCII byte columns hold a byte's own transition: the NUL and a newline under
            // ZORX_NEWLINE use the columns beyond the bytes and leave theirs empty.
            bool stopped = false;
            for (;;) {
                unsigned char b = *p;
                if (b >= 0x80)
                    break;
                int stored = dfa->trans[state][b];
                if (stored == 0)
                    break;
                state = stored - 1;
                p++;
                if (dfa->stopflags[state] != 0) {
                    stopped = true;
                    break;
                }
            }
            if (stopped) {
                if (dfa->stopflags[state] == STOP_SKIP)
                    continue;
                return dfa->accept[state] ? 0 : ZORX_NOMATCH;
            }
            unsigned char b = *p;
            fed_char ch = read(p);
            int next = move(state, ch);
            std::int64_t at = p - s;
            if (b == 0)
                return accepts_at_end(next, 0, at) ? 0 : ZORX_NOMATCH;
            if (ch.value == OP_EOL) {
                if (accepts_at_end(next, OP_EOL, at) || dfa->accept[dfa->bolstate])
                    return 0;
                state = dfa->bolstate;
                p++;
                continue;
            }
            if (dfa->accept[next])
                return 0;
            if (dfa->hopeless[next])
                return ZORX_NOMATCH;
            state = next;
            p += ch.length;
        }
    }

    // The leftmost-longest match, tried from each candidate start in turn.
    int extent(zorx_match *match)
    {
        std::int64_t start = begin;
        for (;;) {
            int state = line_start(start) ? dfa->anchoredbol : dfa->anchored;
            std::int64_t best = counts(state, start) ? start : -1;
            const unsigned char *p = s + start;
            for (;;) {
                fed_char ch = read(p);
                int next = move(state, ch);
                std::int64_t at = p - s;
                if (*p == 0 || ch.value == OP_EOL) {
                    // No match crosses a line end, so the scan from this start is over.
                    if (at > best && accepts_at_end(next, ch.value, at))
                        best = at;
                    break;
                }
                if (next == 0)
                    break;
                if (dfa->accept[next])
                    best = at + ch.length;
                state = next;
                p += ch.length;
            }
            if (best >= 0) {
                match[0] = {start, best};
                return 0;
            }
            if (s[start] == 0)
                return ZORX_NOMATCH;
            start += read(s + start).length;
            if (dfa->skip[0] != '\0')
                start = skip_to_start(s + start) - s;
            else
                while (s[start] != 0 && s[start] < 0x80 && !dfa->can_start[s[start]] && !line_start(start))
                    start++;
        }
    }
};

}  // namespace

int libzorx_regdfaexec(zorx_dfa *dfa, const dfa_args &args)
{
    dfa->noteol = (args.flags & ZORX_NOTEOL) ? 1 : 0;
    scanner sc{dfa, args.string, args.begin, (args.flags & ZORX_NEWLINE) != 0, (args.flags & ZORX_NOTBOL) != 0,
               (args.flags & ZORX_NOEMPTYSTART) != 0};
    try {
        int found = sc.decide();
        if (found != 0 || args.count == 0)
            return found;
        return sc.extent(args.match);
    } catch (const std::bad_alloc &) {
        return ZORX_ESPACE;
    }
}
