// The lexer: one token at a time, interpreted by the compile flags.
#include <cstdlib>

#include "regex/escape.h"
#include "regex/mbchar.h"
#include "regex/tree.h"
#include "regex/zorx.h"

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Returns -1 so that a caller can record the error and leave in one statement.
int fail(zorx_lexer *st, int code)
{
    st->error = code;
    return -1;
}

void need_nfa(zorx_lexer *st) { st->flags |= ZORX_HASNFA; }

std::int32_t fold(const zorx_lexer *st, std::int32_t c) { return (st->flags & ZORX_ICASE) ? zorx::lower(c) : c; }

int literal(zorx_lexer *st, std::int32_t c)
{
    st->token = fold(st, c);
    return 0;
}

// A literal read from the pattern at p, multibyte sequences decoded.
int pattern_char(zorx_lexer *st, const unsigned char *p)
{
    zorx::char_at ch = zorx::read_char(p);
    if (ch.value < 0)
        return fail(st, ZORX_EELEMENT);
    // The position moves only after a successful decode, so on ZORX_EELEMENT it still points where
    // it did before.
    st->pos = p + ch.length;
    return literal(st, ch.value);
}

// Unless ZORX_NOBACKREF is set, st->closed keeps one byte per group, 0 while open and 1 once
// closed, and grows eight at a time. If realloc fails, the old block stays in st->closed and
// remains owned there.
int group_open(zorx_lexer *st)
{
    if (!(st->flags & ZORX_NOBACKREF)) {
        if (st->opened == st->closedcap) {
            void *grown = std::realloc(st->closed, st->closedcap + 8);
            if (grown == nullptr)
                return fail(st, ZORX_ESPACE);
            st->closed = static_cast<unsigned char *>(grown);
            st->closedcap += 8;
        }
        st->closed[st->opened] = 0;
    }
    // Counted even under ZORX_NOBACKREF, because the parenthesis balance checks compare opened
    // with nclosed.
    st->opened++;
    st->token = OP_GROUP;
    return 0;
}

int group_close(zorx_lexer *st)
{
    st->nclosed++;
    if (!(st->flags & ZORX_NOBACKREF)) {
        // The innermost open group is the highest-numbered one still marked 0. After "(a)(b(c" the
        // marks are 1, 0, 0: the next close marks group 3, the one after it group 2.
        for (std::uint64_t k = st->opened; k-- > 0;)
            if (st->closed[k] == 0) {
                st->closed[k] = 1;
                break;
            }
    }
    st->token = OP_GROUPCLOSE;
    return 0;
}

int back_reference(zorx_lexer *st, std::uint64_t k)
{
    // Groups count from 1. A group must already be closed to be referenced, so "\1" inside group 1
    // fails; the range test has to come first to keep the array read in bounds.
    if (k == 0 || k > st->opened || st->closed[k - 1] == 0)
        return fail(st, ZORX_EBACKREF);
    if (k > st->maxref)
        st->maxref = k;
    need_nfa(st);
    st->datum.number = k;
    st->token = OP_BACKREF;
    return 0;
}

// "\0", or "\1" to "\9" under ZORX_NOBACKREF; p is at the first digit.
int octal_escape(zorx_lexer *st, const unsigned char *p)
{
    if (!(st->flags & ZORX_CESC)) {
        st->pos = p + 1;
        return literal(st, *p);
    }
    int used;
    std::int32_t value = zorx::octal_value(p, &used);
    // Under ZORX_NOOCTAL only a full three-digit run is a value: "\101" gives 65, while "\10"
    // yields a literal "1" and leaves the "0" for the next token.
    if ((st->flags & ZORX_NOOCTAL) && used < 3) {
        st->pos = p + 1;
        return literal(st, *p);
    }
    if (value <= 0)
        return fail(st, ZORX_EZERO);
    st->pos = p + used;
    return literal(st, value);
}

// Reads a count of at most MAX_COUNT; null on failure.
const unsigned char *read_count(const unsigned char *p, unsigned *value)
{
    unsigned v = 0;
    while (is_digit(*p)) {
        v = v * 10 + (*p - '0');
        // Tested after each digit, so a long run is refused early instead of overflowing v.
        if (v > MAX_COUNT)
            return nullptr;
        p++;
    }
    *value = v;
    return p;
}

// An interval; p is just after the opening brace.
int interval(zorx_lexer *st, const unsigned char *p)
{
    unsigned min = 0, max = 0;
    bool bounded = true;
    const unsigned char *at = p;
    // Tells a pattern that ends inside the interval from one with a wrong character there, judging
    // by the byte at where.
    auto brace_error = [&](const unsigned char *where) {
        return fail(st, *where == '\0' ? ZORX_EBRACEEND : ZORX_EBRACE);
    };
    if (!is_digit(*at))
        return brace_error(at);
    const unsigned char *after = read_count(at, &min);
    if (after == nullptr)
        return brace_error(at);
    at = after;
    if (*at == ',') {
        at++;
        if (is_digit(*at)) {
            after = read_count(at, &max);
            if (after == nullptr)
                return brace_error(at);
            at = after;
            if (max < min)
                return brace_error(at);
        } else {
            bounded = false;
        }
    } else {
        max = min;
    }
    // The closing brace takes the same form as the opening one: bare under ZORX_BRACES, otherwise
    // "\}".
    if (st->flags & ZORX_BRACES) {
        if (*at != '}')
            return brace_error(at);
        at++;
    } else {
        if (at[0] != '\\')
            return brace_error(at);
        if (at[1] != '}')
            return brace_error(at + 1);
        at += 2;
    }
    st->pos = at;
    // Simple intervals become the plain operators: {0,} is a star, {1,} a plus, {0,1} a quest, {1}
    // a no-op and {0} the empty match. Since max < min was refused above, max == 0 implies min ==
    // 0 here.
    if (!bounded) {
        st->token = min == 0 ? OP_STAR : min == 1 ? OP_PLUS : OP_INTERVAL;
        max = NO_MAXIMUM;
    } else if (min == 1 && max == 1) {
        st->token = OP_NOP;
    } else if (max == 0) {
        st->token = OP_EMPTY;
    } else if (min == 0 && max == 1) {
        st->token = OP_QUEST;
    } else {
        st->token = OP_INTERVAL;
    }
    st->datum.min = static_cast<std::uint16_t>(min);
    st->datum.max = static_cast<std::uint16_t>(max);
    // An open interval is judged by min, because its max now holds NO_MAXIMUM: {2,} tests 2, while
    // {2,300} tests 300 and asks for the NFA.
    if (st->token == OP_INTERVAL && (bounded ? max : min) >= 256)
        need_nfa(st);
    return 0;
}

bool is_repeat_byte(const zorx_lexer *st, unsigned char c)
{
    return c == '*' || (c == '+' && (st->flags & ZORX_PLUS)) || (c == '?' && (st->flags & ZORX_QUEST));
}

// A repetition operator at pos-1, folding a following run under ZORX_MULTIREP.
void repeat_operator(zorx_lexer *st, unsigned char first)
{
    if (st->flags & ZORX_MULTIREP) {
        bool star = first == '*', plus = first == '+', quest = first == '?';
        while (is_repeat_byte(st, *st->pos)) {
            unsigned char c = *st->pos++;
            star |= c == '*', plus |= c == '+', quest |= c == '?';
        }
        st->token = star || (plus && quest) ? OP_STAR : plus ? OP_PLUS : OP_QUEST;
        return;
    }
    st->token = first == '*' ? OP_STAR : first == '+' ? OP_PLUS : OP_QUEST;
}

// 1 when ZORX_MULTIREP drops the anchor just read, else 0.
int anchor(zorx_lexer *st, std::int32_t op)
{
    st->token = op;
    if (!(st->flags & ZORX_MULTIREP))
        return 0;
    // A star or quest lets the anchor occur zero times, so it constrains nothing and is dropped;
    // "^+" still needs it and keeps it.
    bool drop = false;
    while (is_repeat_byte(st, *st->pos)) {
        unsigned char c = *st->pos++;
        drop |= c == '*' || c == '?';
    }
    return drop ? 1 : 0;
}

// p is just after the backslash, and st->pos still points at the backslash until a branch moves
// it.
int escape(zorx_lexer *st, const unsigned char *p)
{
    unsigned char c = *p;
    std::uint64_t flags = st->flags;
    switch (c) {
    case '\0':
        return fail(st, ZORX_EESCAPE);
    case '(':
        st->pos = p + 1;
        return (flags & ZORX_PARENS) ? literal(st, '(') : group_open(st);
    case ')':
        st->pos = p + 1;
        if (flags & ZORX_PARENS)
            return literal(st, ')');
        // An unmatched "\)" is an error, unlike the bare ")" in lex_one, which then becomes a
        // literal.
        if (st->opened == st->nclosed)
            return fail(st, ZORX_EPAREN);
        return group_close(st);
    case '<':
    case '>':
        st->pos = p + 1;
        if (!(flags & ZORX_WORDANCH))
            return literal(st, c);
        need_nfa(st);
        st->token = c == '<' ? OP_WORDSTART : OP_WORDEND;
        return 0;
    case '{':
        if (!(flags & (ZORX_BRACES | ZORX_NOBRACES)))
            return interval(st, p + 1);
        st->pos = p + 1;
        return literal(st, '{');
    default:
        break;
    }
    // With back references on, "\0" followed by digits names a group of any number: "\012" is
    // group 12. If the digits are all zeros, k stays 0 and the text is read as an octal escape
    // instead.
    if (c == '0') {
        if (!(flags & ZORX_NOBACKREF) && is_digit(p[1])) {
            std::uint64_t k = 0;
            const unsigned char *q = p + 1;
            for (; is_digit(*q); q++)
                if (k <= st->opened)  // saturate: anything beyond opened is an error anyway
                    k = k * 10 + (*q - '0');
            if (k != 0) {
                st->pos = q;
                return back_reference(st, k);
            }
        }
        return octal_escape(st, p);
    }
    if (is_digit(c)) {
        if (flags & ZORX_NOBACKREF)
            return octal_escape(st, p);
        st->pos = p + 1;
        return back_reference(st, static_cast<std::uint64_t>(c - '0'));
    }
    std::int32_t value;
    int used;
    int r = zorx::letter_escape(flags, c, p + 1, &value, &used);
    if (r < 0)
        return fail(st, ZORX_EZERO);
    if (r > 0) {
        st->pos = p + 1 + used;
        if (value == '\n' && (flags & ZORX_NEWLINE))
            need_nfa(st);
        return literal(st, value);
    }
    // Any other escaped character stands for itself, and may be a multibyte sequence.
    return pattern_char(st, p);
}

// Reads one token; 1 means an anchor was dropped and another token must be read.
int lex_one(zorx_lexer *st, std::int32_t prev)
{
    const unsigned char *p = st->pos;
    unsigned char c = *p;
    std::uint64_t flags = st->flags;
    switch (c) {
    case '\0':
        // The position stays on the NUL, so a further call gives OP_END again.
        st->token = OP_END;
        return 0;
    case '\n':
        st->pos = p + 1;
        // Here a newline separates whole alternatives, so it may not appear while a group is open.
        if (flags & ZORX_NLALT) {
            if (st->opened != st->nclosed)
                return fail(st, ZORX_EPAREN);
            st->token = OP_ALT;
            return 0;
        }
        // Under ZORX_NEWLINE the DFA scan turns a newline into a line-end mark and no match
        // crosses it, so a pattern with a literal newline is left to the NFA.
        if (flags & ZORX_NEWLINE)
            need_nfa(st);
        return literal(st, '\n');
    case '$':
        st->pos = p + 1;
        // Without ZORX_ANCHORS, "$" is an anchor only at the end of the pattern or right before an
        // active alternation character; in "a$b" it is a literal.
        if ((flags & ZORX_ANCHORS) || p[1] == '\0' || (p[1] == '|' && (flags & ZORX_ALTBAR)) ||
            (p[1] == '\n' && (flags & ZORX_NLALT)))
            return anchor(st, OP_EOL);
        return literal(st, '$');
    case '^':
        st->pos = p + 1;
        // Without ZORX_ANCHORS this depends on the previous token, so a "^" at the very start is
        // an anchor only if st->token holds OP_ALT before the first call.
        if ((flags & ZORX_ANCHORS) || prev == OP_ALT)
            return anchor(st, OP_BOL);
        return literal(st, '^');
    case '(':
        st->pos = p + 1;
        return (flags & ZORX_PARENS) ? group_open(st) : literal(st, '(');
    case ')':
        st->pos = p + 1;
        if ((flags & ZORX_PARENS) && st->opened != st->nclosed)
            return group_close(st);
        return literal(st, ')');
    case '*':
    case '+':
    case '?':
        st->pos = p + 1;
        if (!is_repeat_byte(st, c))
            return literal(st, c);
        repeat_operator(st, c);
        return 0;
    case '.':
        st->pos = p + 1;
        st->token = (flags & ZORX_NEWLINE) ? OP_ANYNONL : OP_ANY;
        return 0;
    case '[':
        st->pos = p + 1;
        return compile_bracket(st);
    case '{':
        if ((flags & ZORX_BRACES) && !(flags & ZORX_NOBRACES))
            return interval(st, p + 1);
        st->pos = p + 1;
        return literal(st, '{');
    case '|':
        st->pos = p + 1;
        if (flags & ZORX_ALTBAR) {
            st->token = OP_ALT;
            return 0;
        }
        return literal(st, '|');
    case '\\':
        return escape(st, p + 1);
    default:
        return pattern_char(st, p);
    }
}

}  // namespace

// The previous token is saved once, before lex_one overwrites st->token. After a dropped anchor
// the next character is thus still judged by what came before it: in "|^*^a" under ZORX_MULTIREP,
// both "^" count as following the bar.
int nexttoken(zorx_lexer *st)
{
    std::int32_t prev = st->token;
    for (;;) {
        int r = lex_one(st, prev);
        if (r != 1)
            return r;
    }
}
