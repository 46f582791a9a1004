// The NFA: leftmost-longest matches with group offsets, back-references and word anchors.
#include <gtest/gtest.h>

#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

struct group_case {
    const char *pattern;
    std::uint64_t cflags;
    const char *subject;
    std::uint64_t nmatch;
    const char *want;
    int eflags = 0;
};

constexpr std::uint64_t W = ZORX_WORDANCH;

TEST(Nfa, Groups)
{
    const group_case cases[] = {
        {"\\(a*\\)*", BRE, "b", 2, "0,0 0,0"},
        {"\\(\\<\\)*", BRE | W, "b", 2, "0,0 0,0"},
        {"\\(\\(a*\\)*\\)*x", BRE, "aax", 3, "0,3 2,2 2,2"},  // the later, empty pass wins
        {"(a|ab)(c|bcd)", ERE, "abcd", 3, "0,4 0,1 1,4"},
        {"\\(a\\)*", BRE, "aa", 2, "0,2 1,2"},
        {"x\\{2,3\\}", BRE, "xxxx", 1, "0,3"},
        {"\\(x\\)\\{2,3\\}", BRE, "xxxx", 2, "0,3 2,3"},
        {"(a*)(b*)", ERE, "aabb", 3, "0,4 0,2 2,4"},
        {"(a|b)*", ERE, "abab", 2, "0,4 3,4"},
        {"((a)|(b))*", ERE, "ab", 4, "0,2 1,2 -1,-1 1,2"},  // a group inside a later pass is reset
        {"(a)|(b)", ERE, "xb", 3, "1,2 -1,-1 1,2"},
        {"x*\\(x*\\)y", BRE, "xxy", 2, "0,3 2,2"},
        {"x*\\(x*\\)y", BRE | ZORX_LONGSUB, "xxy", 2, "0,3 2,2"},  // the first to arrive is kept
        {".*(..|.)", ERE, "abc", 2, "0,3 2,3"},
        {".*(..|.)", ERE | ZORX_LONGSUB, "abc", 2, "0,3 1,3"},  // a later group must be as long
        {"(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)(.)", ERE, "abcdefghijkl", 12, "0,11 0,1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10 10,11"},
        {"abc", BRE | ZORX_ICASE, "xABC", 1, "1,4"},
        {"\\(abc\\)", BRE | ZORX_ICASE, "xAbC", 2, "1,4 1,4"},
        {"\\(\\)", BRE, "a", 2, "0,0 0,0"},
        {"a\\(\\)", BRE | ZORX_EMPTYNONE, "a", 2, "nomatch"},
        {"^\\(a\\)", BRE, "xa\na", 2, "nomatch"},
        {"^\\(a\\)", BRE | ZORX_NEWLINE, "xa\na", 2, "3,4 3,4"},
        {"\\(a\\)$", BRE | ZORX_NEWLINE, "a\nb", 2, "0,1 0,1"},
        {"\\(a\\)$", BRE | ZORX_NEWLINE, "a\nb", 2, "0,1 0,1", ZORX_NOTEOL},
        {"\\(a\\)$", BRE, "a", 2, "nomatch", ZORX_NOTEOL},
        {"\\(x*\\)", BRE, "ab", 2, "1,1 1,1", ZORX_NOEMPTYSTART},
    };
    for (const group_case &c : cases) {
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, c.nmatch, c.eflags), c.want) << c.pattern << " on " << c.subject;
    }
    std::string xs(301, 'x');
    EXPECT_EQ(run("\\(x\\)\\{300\\}", BRE, xs, 2), "0,300 299,300");
    EXPECT_EQ(run("^\\(x\\)\\{300\\}$", BRE, xs, 2), "nomatch");
    EXPECT_EQ(run("\\(x\\)\\{0,300\\}y", BRE, xs + "y", 2), "1,302 300,301");
}

TEST(Nfa, BackReferences)
{
    const group_case cases[] = {
        {"\\(a\\)*b\\1", BRE, "b", 2, "nomatch"},  // a group that took no part kills the context
        {"\\(a*\\)b\\1", BRE, "aabaa", 2, "0,5 0,2"},
        {"\\(a*\\)b\\1", BRE, "aaba", 2, "1,4 1,2"},
        {"\\(a*\\)b\\1$", BRE, "baa", 2, "nomatch"},
        {"\\(a*\\)b\\1$", BRE, "b", 2, "0,1 0,0"},
        {"\\(ab\\)\\1\\1", BRE, "xabababy", 2, "1,7 1,3"},
        {"\\(.\\)\\1", BRE, "abcdde", 2, "3,5 3,4"},
        {"\\(\xc3\xa9\\)\\1", BRE, "\xc3\xa9\xc3\xa9", 2, "0,4 0,2"},
        {"\\(ab\\)\\1", BRE | ZORX_ICASE, "aBAb", 2, "0,4 0,2"},
        {"\\(ab\\)\\1", BRE, "aBAb", 2, "nomatch"},
        {"\\(a\\)\\(b\\)\\2\\1", BRE, "abba", 3, "0,4 0,1 1,2"},
        {"\\(abc\\)\\1", BRE, "abcab", 2, "nomatch"},  // the text runs past the end of the input
        {"\\(a\\)\\|b\\1", BRE | ZORX_ALTBAR, "ba", 1, "nomatch"},
        {"\\(a\\)\\1", BRE | ZORX_NOSUB, "aa", 0, "match"},
    };
    for (const group_case &c : cases)
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, c.nmatch, c.eflags), c.want) << c.pattern << " on " << c.subject;
}

TEST(Nfa, WordAnchors)
{
    const group_case cases[] = {
        {"\\<", BRE | W, " a", 1, "0,0"},              // the start of the string
        {"\\<", BRE | W, " a", 1, "1,1", ZORX_NOTBOL},
        {"\\<a", BRE | W, "ba a", 1, "3,4"},
        {"\\<a", BRE | W, "a", 1, "nomatch", ZORX_NOTBOL},
        {"a\\>", BRE | W, "ab a", 1, "3,4"},
        {"a\\>", BRE | W, "a_", 1, "nomatch"},
        {"\\>", BRE | W, "  x", 1, "3,3"},             // a word end needs a word before it
        {"\\>", BRE | W, "x y", 1, "1,1"},
        {" \\>", BRE | W, "a  b", 1, "nomatch"},       // not between two blanks
        {"\\> ", BRE | W, " a b", 1, "2,3"},           // not before a blank at the start
        {"\\<x\\>", BRE | W, "xx x", 1, "3,4"},
        {"\\<\xc3\xa9", BRE | W, "a\xc3\xa9", 1, "nomatch"},  // C locale: not a word character
    };
    for (const group_case &c : cases)
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, c.nmatch, c.eflags), c.want) << c.pattern << " on " << c.subject;
}

TEST(Nfa, ManyContextsStayBounded)
{
    // Alternatives that always agree would double the contexts at every character if kept.
    std::string s(20000, 'a');
    EXPECT_EQ(run("\\(a|a\\)*b", BRE | ZORX_ALTBAR, s + "b", 2), "0,20001 19999,20000");
    EXPECT_EQ(run("(a*)*b", ERE, s, 2), "nomatch");
    EXPECT_EQ(run("(a|aa)*c", ERE, s + "c", 2), "0,20001 19999,20000");
    EXPECT_EQ(run("\\<\\(a*\\)*c", BRE | W, s, 2), "nomatch");
}

}  // namespace
