// The compile and execute entries: record fields, matcher choice, count clamp and execute flags.
#include <gtest/gtest.h>

#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

// Checks what compiling stores in a record and what executing writes to the match array. Most
// expectations use run, which gives extents as "start,end" pairs with group 0 first, or plain
// "match" when no offsets are asked for. Tests that look at fields or reuse a record call the
// library entries directly and end with release.
TEST(Compile, EmptyPatternIsAnError)
{
    EXPECT_EQ(compile_code("", BRE), ZORX_EEMPTY);
    EXPECT_EQ(compile_code("", ERE), ZORX_EEMPTY);
    EXPECT_EQ(compile_code("|", ERE), ZORX_EEMPTY);  // the leading bar is skipped
    EXPECT_EQ(run("|a", ERE, "xa", 1), "1,2");
    EXPECT_EQ(run("|", BRE, "x|", 1), "1,2");      // a literal without ZORX_ALTBAR
}

TEST(Compile, RecordFields)
{
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, "(a)(b[xy])", static_cast<int>(ERE)), 0);
    EXPECT_EQ(re.nsub, 2u);
    EXPECT_EQ(re.mb_max, 4);
    EXPECT_EQ(re.coll, nullptr);
    EXPECT_EQ(re.flags & 7u, 0u);  // the three low bits are cleared
    // Two wanted groups call for the NFA and nothing in the pattern rules out the DFA, so both
    // matcher bits must be set.
    std::uint64_t expected = (ERE & ~std::uint64_t{7}) | ZORX_HASNFA | ZORX_HASDFA | ZORX_BKTDERIVED;
    EXPECT_EQ(re.flags, expected);
    release(re);
    // Checked while building, so a changed size stops the build instead of failing a run.
    static_assert(sizeof(zorx_match) == 16 && sizeof(zorx_regex::nsub) == 8 && sizeof(zorx_regex::mb_max) == 4);
}

struct matcher_case {
    const char *pattern;
    std::uint64_t cflags;
    // Whether each matcher pointer should be non-null after compiling. At least one is true in
    // every row, since compile skips the DFA only when the NFA is required.
    bool dfa, nfa;
};

TEST(Compile, MatcherChoice)
{
    const matcher_case cases[] = {
        {"abc", BRE, true, false},                       // no groups, nothing needs the NFA
        {"a\\(b\\)c", BRE, true, true},                  // groups wanted
        {"a\\(b\\)c", BRE | ZORX_ONESUB, true, false},   // groups not wanted
        {"a\\(b\\)c", BRE | ZORX_NOSUB, true, false},
        {"\\(a\\)\\1", BRE, false, true},                // back-reference
        {"\\(a\\)\\1", BRE | ZORX_NOSUB, false, true},
        {"\\<a", BRE | ZORX_WORDANCH, false, true},      // word anchors
        {"\\<a", BRE, true, false},                      // literal "<" without ZORX_WORDANCH
        {"a\\{256\\}", BRE, false, true},                // large interval
        {"a\\{255\\}", BRE, true, false},
        {"a\\{300,\\}", BRE, false, true},
        {"a\\{2,300\\}", BRE, false, true},
        {"a\nb", BRE | ZORX_NEWLINE, false, true},       // a newline that must match a newline
        {"a\\nb", BRE | ZORX_ESCNL | ZORX_NEWLINE, false, true},
        {"a\\nb", BRE | ZORX_ESCNL, true, false},
        {"[[:space:]]", BRE | ZORX_NEWLINE, false, true},
        {"[^a]", BRE | ZORX_NEWLINE, true, false},       // a negated set never matches a newline here
        {"[ab]", BRE | ZORX_NEWLINE, true, false},
    };
    for (const matcher_case &c : cases) {
        zorx_regex re;
        ASSERT_EQ(libzorx_regcomp(&re, c.pattern, static_cast<int>(c.cflags)), 0) << c.pattern;
        EXPECT_EQ(re.dfa != nullptr, c.dfa) << c.pattern;
        EXPECT_EQ(re.nfa != nullptr, c.nfa) << c.pattern;
        // The execute entry chooses by pointer and not by these bits, so the two have to be
        // checked separately to show that they agree.
        EXPECT_EQ((re.flags & ZORX_HASDFA) != 0, c.dfa) << c.pattern;
        EXPECT_EQ((re.flags & ZORX_HASNFA) != 0, c.nfa) << c.pattern;
        release(re);
    }
}

TEST(Execute, CountClampLeavesLaterEntriesUntouched)
{
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, "\\(a\\)x\\(b\\)", 0), 0);
    // Ten entries are offered, but two groups clamp the count to min(10, 2 + 1) = 3. Entries 3 to
    // 9 must keep the marker values 77 and 88.
    zorx_match m[10];
    for (zorx_match &e : m)
        e = {77, 88};
    ASSERT_EQ(libzorx_regexec(&re, "zaxb", 10, m, 0), 0);
    EXPECT_EQ(m[0].start, 1);
    EXPECT_EQ(m[0].end, 4);
    EXPECT_EQ(m[1].start, 1);
    EXPECT_EQ(m[2].end, 4);
    for (int k = 3; k < 10; k++) {
        EXPECT_EQ(m[k].start, 77) << k;
        EXPECT_EQ(m[k].end, 88) << k;
    }
    // nmatch 0 writes nothing at all.
    m[0] = {77, 88};
    // A count of zero still has to report whether there is a match; only the offsets are left out.
    EXPECT_EQ(libzorx_regexec(&re, "zaxb", 0, m, 0), 0);
    EXPECT_EQ(m[0].start, 77);
    EXPECT_EQ(libzorx_regexec(&re, "zax", 0, m, 0), ZORX_NOMATCH);
    release(re);
}

TEST(Execute, OneSubAndNoSub)
{
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, "\\(a\\)\\(b\\)", ZORX_ONESUB), 0);
    EXPECT_NE(re.dfa, nullptr);
    zorx_match m[3] = {{5, 5}, {5, 5}, {5, 5}};
    // ZORX_ONESUB clamps the count to 1 although three entries are passed, so m[0] gets 1,3 and
    // m[1] keeps its 5.
    ASSERT_EQ(libzorx_regexec(&re, "xab", 3, m, 0), 0);
    EXPECT_EQ(m[0].start, 1);
    EXPECT_EQ(m[0].end, 3);
    EXPECT_EQ(m[1].start, 5);
    release(re);

    ASSERT_EQ(libzorx_regcomp(&re, "\\(a\\)\\(b\\)", ZORX_NOSUB), 0);
    // Under ZORX_NOSUB the count is zero, so even the entry for the whole match must stay as set
    // here.
    m[0] = {5, 5};
    EXPECT_EQ(libzorx_regexec(&re, "xab", 3, m, 0), 0);
    EXPECT_EQ(m[0].start, 5);
    EXPECT_EQ(libzorx_regexec(&re, "xba", 3, m, 0), ZORX_NOMATCH);
    release(re);
    // A back-reference under ZORX_NOSUB still needs its group.
    EXPECT_EQ(run("\\(a\\)\\1", ZORX_NOSUB, "xaa", 2), "match");
    EXPECT_EQ(run("\\(a\\)\\1", ZORX_NOSUB, "xab", 2), "nomatch");
}

TEST(Execute, UnsetGroupsReadMinusOne)
{
    // The star repeats zero times on "b", so group 1 takes no part and reads -1,-1 while the whole
    // match is 0,1.
    EXPECT_EQ(run("\\(a\\)*b", 0, "b", 2), "0,1 -1,-1");
    // Only the second alternative matches, which leaves a lower-numbered group unset in front of a
    // set one.
    EXPECT_EQ(run("(a)|(b)", ERE, "b", 3), "0,1 -1,-1 0,1");
    EXPECT_EQ(run("(a)|b(c)?", ERE, "b", 3), "0,1 -1,-1 -1,-1");
}

// Execute flags, through the DFA (nmatch 0 and 1) and the NFA (a group makes nmatch 2 use it).
struct eflag_case {
    const char *pattern;
    std::uint64_t cflags;
    const char *subject;
    int eflags;
    // The expected extent of the whole match as "start,end", or "nomatch".
    const char *extent;
};

TEST(Execute, ExecuteFlags)
{
    // ZORX_NOTBOL and ZORX_NOTEOL affect only the ends of the string: with ZORX_NEWLINE, "^a"
    // still matches at 2 in "b\nab", just after the newline. ZORX_NOEMPTYSTART refuses an empty
    // match at the start only, so "x*" on "abc" moves from 0,0 to 1,1.
    const eflag_case cases[] = {
        {"^a", BRE, "ab", 0, "0,1"},
        {"^a", BRE, "ab", ZORX_NOTBOL, "nomatch"},
        {"^a", BRE | ZORX_NEWLINE, "b\nab", ZORX_NOTBOL, "2,3"},
        {"b$", BRE, "ab", 0, "1,2"},
        {"b$", BRE, "ab", ZORX_NOTEOL, "nomatch"},
        {"b$", BRE | ZORX_NEWLINE, "ab\nc", ZORX_NOTEOL, "1,2"},
        {"^$", BRE, "", ZORX_NOTBOL, "nomatch"},
        {"x*", BRE, "abc", 0, "0,0"},
        {"x*", BRE, "abc", ZORX_NOEMPTYSTART, "1,1"},
        {"a*", BRE, "aab", ZORX_NOEMPTYSTART, "0,2"},  // not empty, so accepted at 0
        {"$", BRE, "", ZORX_NOEMPTYSTART, "nomatch"},
        {"$", BRE, "ab", ZORX_NOEMPTYSTART, "2,2"},
        {"^", BRE | ZORX_NEWLINE, "\nx", ZORX_NOEMPTYSTART, "1,1"},
    };
    for (const eflag_case &c : cases) {
        std::string want = c.extent;
        // With nmatch 0 there are no offsets to compare, so every extent is reduced to "match".
        std::string decided = want == "nomatch" ? "nomatch" : "match";
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, 0, c.eflags), decided) << c.pattern << " " << c.eflags;
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, 1, c.eflags), want) << c.pattern << " " << c.eflags;
        // The added group raises nsub to 1, so nmatch 2 gives a count of 2, which the DFA alone
        // cannot serve.
        std::string grouped = std::string("\\(") + c.pattern + "\\)";
        std::string nfa = run(grouped.c_str(), c.cflags | ZORX_ANCHORS, c.subject, 2, c.eflags);
        // The result also lists group 1, as in "0,1 0,1", so only the leading part is compared
        // with the expected extent.
        EXPECT_EQ(nfa.substr(0, want.size()), want) << grouped << " " << c.eflags;
    }
}

// A record used with ZORX_NOTEOL and without in turn must not reuse a stale "$" answer.
TEST(Execute, NotEolDoesNotReuseCachedAnswer)
{
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, "a$", 0), 0);
    // The pattern has no groups, so both calls run on the same DFA, and only the execute flag may
    // change the answer.
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(libzorx_regexec(&re, "ba", 0, nullptr, 0), 0) << round;
        EXPECT_EQ(libzorx_regexec(&re, "ba", 0, nullptr, ZORX_NOTEOL), ZORX_NOMATCH) << round;
    }
    // The same record again with the calls in reverse order, so that each kind of answer also
    // follows the other.
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(libzorx_regexec(&re, "ba", 0, nullptr, ZORX_NOTEOL), ZORX_NOMATCH) << round;
        EXPECT_EQ(libzorx_regexec(&re, "ba", 0, nullptr, 0), 0) << round;
    }
    release(re);
}

TEST(Execute, RecordStaysUsableAcrossCalls)
{
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, "\\(x*\\)y", 0), 0);
    zorx_match m[2];
    // A failing call follows each successful one, so anything it left behind in the record would
    // spoil the next round. In "axxy" the group covers 1 to 3 and the "y" stands at 3.
    for (int round = 0; round < 100; round++) {
        ASSERT_EQ(libzorx_regexec(&re, "axxy", 2, m, 0), 0);
        EXPECT_EQ(m[1].start, 1);
        EXPECT_EQ(m[1].end, 3);
        EXPECT_EQ(libzorx_regexec(&re, "axx", 2, m, 0), ZORX_NOMATCH);
    }
    release(re);
}

}  // namespace
