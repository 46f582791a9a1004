// DFA against NFA on generated patterns and subjects: wherever both can answer, they must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "regex/tests/pattern_generator.h"
#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

const pattern_shape differential_shape{
    {"a", "b", "c", ".", "[ab]", "[^a]", "[a-c\xc3\xa9]", "^", "$", "\xc3\xa9", "A", "[[:upper:]]", "x", "()"},
    {"*", "+", "?", "{0,2}", "{1,3}", "{2}", "{2,}"}, 3, 5, 3, 4};

struct generator : pattern_generator {
    explicit generator(unsigned seed) : pattern_generator(seed, differential_shape) {}

    // The length is counted in pieces, not bytes: "\xc3\xa9" is one piece but two bytes, so a
    // subject of ten pieces can reach twenty bytes.
    std::string subject(unsigned max_length, bool lines)
    {
        static const char *const chars[] = {"a", "b", "c", "A", "x", "\xc3\xa9", "\n", "\xff"};
        std::string s;
        // Without lines the draw stops at the first six pieces, which leaves out the newline and
        // the invalid byte "\xff".
        for (unsigned n = pick(max_length + 1); n > 0; n--)
            s += chars[pick(lines ? 8 : 6)];
        return s;
    }
};

// Results are held as text, so a failed comparison prints readable values; a decide answer is
// "match" or the returned code as a number.
struct answers {
    std::string decide_dfa, decide_nfa, extent_dfa, extent_nfa;
};

// Puts one subject through the public entry and through the NFA directly, first with no match
// entries and then with one, since deciding and finding the extent are separate scans.
answers both_ways(zorx_regex &re, const std::string &s, int eflags)
{
    answers a;
    zorx_match m[2] = {{-9, -9}, {-9, -9}};
    int r = libzorx_regexec(&re, s.c_str(), 0, m, eflags);
    a.decide_dfa = r == 0 ? "match" : std::to_string(r);
    // Calling the NFA directly bypasses libzorx_regexec, so the compile flags that also matter
    // while matching are merged with the execute flags here.
    std::uint64_t flags = static_cast<std::uint64_t>(eflags) | (re.flags & (ZORX_LONGSUB | ZORX_NEWLINE | ZORX_ICASE));
    r = libzorx_regnfaexec(re.nfa, {reinterpret_cast<const unsigned char *>(s.c_str()), m, 0, flags, 4});
    a.decide_nfa = r == 0 ? "match" : std::to_string(r);
    r = libzorx_regexec(&re, s.c_str(), 1, m, eflags);
    a.extent_dfa = format_entries(r, std::vector<zorx_match>(m, m + 1), 1);
    a.extent_nfa = nfa_only(re, s, 1, eflags);
    // The public entry with groups lets the DFA find the start first; it must agree too.
    std::uint64_t all = re.nsub + 1;
    std::vector<zorx_match> groups(all);
    r = libzorx_regexec(&re, s.c_str(), all, groups.data(), eflags);
    // A mismatch here is not fatal, so the four answers still go back to be compared.
    EXPECT_EQ(format_entries(r, groups, all), nfa_only(re, s, all, eflags)) << "groups on \"" << s << "\"";
    return a;
}

// Patterns that do not compile, or lack either engine, add nothing to compared; the callers check
// that total so that skipping cannot pass for agreement.
void compare(const std::string &pattern, std::uint64_t cflags, generator &g, unsigned subjects, unsigned length,
             int *compared)
{
    zorx_regex re;
    // The parentheses hold a top-level alternation together and guarantee a group: "a|b" becomes
    // "(a|b)", so the groups check has at least two entries.
    std::string grouped = "(" + pattern + ")";
    if (libzorx_regcomp(&re, grouped.c_str(), static_cast<int>(cflags)) != 0)
        return;
    if (re.dfa == nullptr || re.nfa == nullptr) {
        release(re);
        return;
    }
    for (unsigned k = 0; k < subjects; k++) {
        // Under ZORX_NEWLINE the second draw is short-circuited, so the flags also shift the
        // random sequence that follows.
        std::string s = g.subject(length, (cflags & ZORX_NEWLINE) != 0 || g.pick(2) == 0);
        // Values 0 to 7 cover all combinations of the three lowest execute bits.
        int eflags = static_cast<int>(g.pick(8));
        answers a = both_ways(re, s, eflags);
        EXPECT_EQ(a.decide_dfa, a.decide_nfa) << grouped << " flags " << cflags << " eflags " << eflags << " on \""
                                              << s << "\"";
        EXPECT_EQ(a.extent_dfa, a.extent_nfa) << grouped << " flags " << cflags << " eflags " << eflags << " on \""
                                              << s << "\"";
        ++*compared;
    }
    release(re);
}

std::uint64_t random_flags(generator &g)
{
    std::uint64_t f = ERE;
    if (g.pick(3) == 0)
        f |= ZORX_ICASE;
    if (g.pick(3) == 0)
        f |= ZORX_NEWLINE;
    return f;
}

TEST(Differential, ShortSubjects)
{
    generator g(20261221);
    int compared = 0;
    for (int i = 0; i < 4000; i++) {
        std::string p = g.alternation(0);
        compare(p, random_flags(g), g, 12, 10, &compared);
    }
    // At most 4000 * 12 = 48000 comparisons are possible; the floor fails the test if too many
    // patterns are skipped.
    EXPECT_GT(compared, 20000);
}

TEST(Differential, LongSubjectsFlushTheCache)
{
    generator g(77);
    int compared = 0;
    for (int i = 0; i < 150; i++) {
        // Patterns with many states: a run of classes after a repeated start.
        std::string p = "(" + g.alternation(1) + ")*";
        // Four to seven classes follow the loop, so a DFA must track many possible tail positions
        // at once, which multiplies its states.
        for (unsigned n = 4 + g.pick(4); n > 0; n--)
            p += "[abc\xc3\xa9]";
        p += g.atom(2);
        compare(p, random_flags(g), g, 4, 3000, &compared);
    }
    EXPECT_GT(compared, 200);
}

}  // namespace

namespace {

// Patterns made of the characters that mean most, under random flag words: compile returns a
// code of the table and a compiled record matches without fault (run it under the sanitizers).
TEST(Robustness, RandomPatternsAndFlags)
{
    // Bytes are drawn singly, so the two bytes of "\xc3\xa9" often appear apart as invalid input;
    // the minus one on sizeof keeps the terminating NUL out.
    static const char soup[] = "ab.*+?{}[]()|^$\\-:=,0129nxtl<>\n\xc3\xa9\xff";
    std::mt19937 gen(4242);
    const int codes[] = {0, ZORX_EATOM, ZORX_EESCAPE, ZORX_EBACKREF, ZORX_EBRACKET, ZORX_EEMPTYNAME,
                         ZORX_EEMPTYGROUP, ZORX_EEMPTY, ZORX_EPAREN, ZORX_EBRACEEND, ZORX_EBRACE, ZORX_ESPACE,
                         ZORX_EREPEAT, ZORX_EZERO, ZORX_EELEMENT};
    int compiled = 0;
    for (int i = 0; i < 80000; i++) {
        std::string p;
        for (unsigned n = 1 + gen() % 18; n > 0; n--)
            p += soup[gen() % (sizeof soup - 1)];
        // The mask keeps 29 bits, so the flag word is never negative as an int.
        int cflags = static_cast<int>(gen() & 0x1fffffff);
        zorx_regex re;
        int code = libzorx_regcomp(&re, p.c_str(), cflags);
        EXPECT_NE(std::find(std::begin(codes), std::end(codes), code), std::end(codes)) << p;
        if (code != 0)
            continue;
        compiled++;
        // The entry count passed below is at most 11, which fits in these twelve.
        zorx_match m[12];
        for (int k = 0; k < 3; k++) {
            std::string s;
            for (unsigned n = gen() % 16; n > 0; n--)
                s += soup[gen() % (sizeof soup - 1)];
            int r = libzorx_regexec(&re, s.c_str(), gen() % 12, m, static_cast<int>(gen() % 8));
            EXPECT_TRUE(r == 0 || r == ZORX_NOMATCH) << p;
        }
        release(re);
    }
    EXPECT_GT(compiled, 5000);
}

}  // namespace
