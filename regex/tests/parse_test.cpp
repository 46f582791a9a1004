// The parser: what each dialect accepts, what it rejects and with which code, and what it means.
#include <gtest/gtest.h>

#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

struct error_case {
    const char *pattern;
    std::uint64_t cflags;
    int code;
};

TEST(Parse, ErrorCodes)
{
    const error_case cases[] = {
        {"a||b", ERE, ZORX_EATOM},
        {"(|a)", ERE, ZORX_EATOM},
        {"(a|)", ERE, ZORX_EATOM},
        {"[[:alpha", BRE, ZORX_EATOM},
        {"[[=a", BRE, ZORX_EATOM},
        {"[[.a", BRE, ZORX_EATOM},
        {"a\\", BRE, ZORX_EESCAPE},
        {"\\(a\\)\\2", BRE, ZORX_EBACKREF},
        {"\\(a\\1\\)", BRE, ZORX_EBACKREF},  // group 1 not yet closed
        {"a\\1", BRE, ZORX_EBACKREF},
        {"\\(a\\)\\099999999999999999999999", BRE, ZORX_EBACKREF},  // huge numbers do not overflow
        {"[abc", BRE, ZORX_EBRACKET},
        {"[a\nb]", BRE | ZORX_NLALT, ZORX_EBRACKET},
        {"[]", BRE, ZORX_EBRACKET},  // "]" is a member, so the bracket never closes
        {"[[::]]", BRE, ZORX_EEMPTYNAME},
        {"[[==]]", BRE, ZORX_EEMPTYNAME},
        {"[[..]]", BRE, ZORX_EEMPTYNAME},
        {"a()", ERE | ZORX_EMPTYERR, ZORX_EEMPTYGROUP},
        {"\\(a", BRE, ZORX_EPAREN},
        {"a\\)", BRE, ZORX_EPAREN},
        {"(a", ERE, ZORX_EPAREN},
        {"(a\nb)", ERE | ZORX_NLALT, ZORX_EPAREN},
        {"a\\{2", BRE, ZORX_EBRACEEND},
        {"a\\{2,", BRE, ZORX_EBRACEEND},
        {"a{2", ERE, ZORX_EBRACEEND},
        {"a\\{2,1\\}", BRE, ZORX_EBRACE},
        {"a\\{5101\\}", BRE, ZORX_EBRACE},
        {"a\\{99999999999999999999\\}", BRE, ZORX_EBRACE},
        {"a\\{1,5101\\}", BRE, ZORX_EBRACE},
        {"a\\{x\\}", BRE, ZORX_EBRACE},
        {"a\\{2x", BRE, ZORX_EBRACE},
        {"a{,2}", ERE, ZORX_EBRACE},
        {"a\\{2}", BRE, ZORX_EBRACE},  // closed by "\}" in basic syntax
        {"*a", BRE | ZORX_STRICTREP, ZORX_EREPEAT},
        {"a|*b", ERE | ZORX_STRICTREP, ZORX_EREPEAT},
        {"a**", ERE | ZORX_STRICTREP, ZORX_EREPEAT},
        {"\\{1\\}a", BRE, ZORX_EREPEAT},
        {"^*", BRE | ZORX_STRICTREP, ZORX_EREPEAT},
        {"^\\{2\\}", BRE, ZORX_EREPEAT},
        {"a\\{1\\}\\{0,\\}", BRE, ZORX_EREPEAT},  // a "*" from braces after an interval
        {"\\0", BRE | ZORX_CESC | ZORX_NOBACKREF, ZORX_EZERO},
        {"\\000", BRE | ZORX_CESC, ZORX_EZERO},
        {"\\x0", BRE | ZORX_CESC, ZORX_EZERO},
        {"[\\x00]", BRE | ZORX_CESC, ZORX_EZERO},
        {"[\\0]", BRE | ZORX_CESC, ZORX_EZERO},
        {"\xff", BRE, ZORX_EELEMENT},       // invalid multibyte sequence
        {"a\xc3", BRE, ZORX_EELEMENT},
        {"[\xe2\x82]", BRE, ZORX_EELEMENT},
        {"[z-a]", BRE, ZORX_EELEMENT},
        {"[[:nosuch:]]", BRE, ZORX_EELEMENT},
        {"[[.ab.]]", BRE, ZORX_EELEMENT},
        {"[[=ab=]]", BRE, ZORX_EELEMENT},
    };
    for (const error_case &c : cases)
        EXPECT_EQ(compile_code(c.pattern, c.cflags), c.code) << c.pattern;
}

TEST(Parse, DeepAndLongPatternsFailCleanlyOrWork)
{
    std::string deep(5000, '(');
    deep += "a" + std::string(5000, ')');
    EXPECT_EQ(compile_code(deep.c_str(), ERE), ZORX_ESPACE);
    std::string shallow = std::string(100, '(') + "a" + std::string(100, ')');
    EXPECT_EQ(run(shallow.c_str(), ERE, "xa", 1), "1,2");
    std::string longer(200000, 'a');
    EXPECT_EQ(run(longer.c_str(), BRE, "bab", 1), "nomatch");
    std::string pieces;
    for (int i = 0; i < 2000; i++)
        pieces += "\\(b*\\)";
    EXPECT_EQ(run(pieces.c_str(), BRE, "a", 2), "0,0 0,0");
    std::string words;
    for (int i = 0; i < 3000; i++)
        words += (i ? "|w" : "w") + std::to_string(i) + "x";
    EXPECT_EQ(run(words.c_str(), ERE, "..w2999x..", 1), "2,8");
}

// What a pattern means: pattern, flags, subject, the entries expected (nmatch = entries shown).
struct meaning_case {
    const char *pattern;
    std::uint64_t cflags;
    const char *subject;
    std::uint64_t nmatch;
    const char *want;
};

TEST(Parse, Meanings)
{
    const meaning_case cases[] = {
        // alternation and its edges
        {"a|", ERE, "xa", 1, "1,2"},
        {"a|b", BRE, "a|b", 1, "0,3"},
        {"a\nb", BRE | ZORX_NLALT, "xb", 1, "1,2"},
        {"a\n", BRE | ZORX_NLALT, "xa", 1, "1,2"},
        {"a$\nb", BRE | ZORX_NLALT, "ab", 1, "1,2"},  // "$" before a separating newline is an anchor
        {"a$|b", ERE & ~std::uint64_t{ZORX_ANCHORS}, "a", 1, "0,1"},
        // repetition operators standing where an atom must
        {"*a", BRE, "x*a", 1, "1,3"},
        {"a**", BRE, "aa**", 1, "0,3"},       // "a*" then a literal star
        {"a**", BRE | ZORX_MULTIREP, "aa**", 1, "0,2"},
        {"a+?", ERE | ZORX_MULTIREP, "b", 1, "0,0"},  // "+" mixed with "?" folds to "*"
        {"a++", ERE | ZORX_MULTIREP, "baa", 1, "1,3"},
        {"a+", BRE, "a+", 1, "0,2"},
        {"a?", BRE, "a?", 1, "0,2"},
        {"a\\+", BRE | ZORX_PLUS, "a+", 1, "0,2"},  // escaped, so literal
        // anchors
        {"^*a", BRE, "*a", 1, "0,2"},         // an anchor, then a literal star
        {"^*a", BRE | ZORX_MULTIREP, "xa", 1, "1,2"},  // the anchor vanishes
        {"^+a", ERE | ZORX_MULTIREP, "xa", 1, "nomatch"},  // a run of "+" keeps the anchor
        {"\\(^a\\)", BRE, "^a", 1, "0,2"},    // a literal after a group open
        {"\\(^a\\)", BRE | ZORX_ANCHORS, "xa", 1, "nomatch"},
        {"a^b", BRE, "a^b", 1, "0,3"},
        {"a$b", BRE, "a$b", 1, "0,3"},
        {"a^", ERE, "a", 1, "nomatch"},
        {"x$$", ERE, "ax", 1, "1,2"},         // consecutive anchors collapse
        {"^^x", ERE, "xa", 1, "0,1"},
        // intervals
        {"x\\{0\\}y", BRE, "xy", 1, "1,2"},
        {"x\\{1\\}", BRE, "xx", 1, "0,1"},
        {"x\\{1,1\\}", BRE, "xx", 1, "0,1"},
        {"x\\{0,1\\}y", BRE, "xxy", 1, "1,3"},
        {"x\\{2,\\}", BRE, "xxxxx", 1, "0,5"},
        {"x\\{2,\\}", BRE, "x", 1, "nomatch"},
        {"x{2,3}", ERE, "xxxx", 1, "0,3"},
        {"x\\{2,3\\}", BRE, "x", 1, "nomatch"},
        {"x{", BRE, "x{", 1, "0,2"},
        {"x\\{", BRE | ZORX_BRACES, "x{", 1, "0,2"},
        {"x{2}", ERE | ZORX_NOBRACES, "x{2}", 1, "0,4"},
        {"x\\{2\\}", BRE | ZORX_NOBRACES, "x{2}", 1, "0,4"},
        // groups
        {"a()b", ERE, "ab", 2, "0,2 1,1"},
        {"a()b", ERE | ZORX_EMPTYNONE, "ab", 2, "nomatch"},
        {"(a)", BRE, "(a)", 1, "0,3"},
        {"\\(a\\)", ERE, "(a)", 1, "0,3"},
        {"a)", ERE, "a)", 1, "0,2"},          // ")" with no open group is a literal
        // back-references and octal digits
        {"\\(a\\)\\1", BRE, "aa", 2, "0,2 0,1"},
        {"\\(a\\)\\1", BRE | ZORX_NOBACKREF, "a1", 1, "0,2"},
        {"\\(a\\)\\01", BRE, "aa", 1, "0,2"},  // "\0" then digits is a back-reference number
        {"\\101", BRE | ZORX_CESC | ZORX_NOBACKREF, "A", 1, "0,1"},
        {"\\101", BRE | ZORX_CESC | ZORX_NOBACKREF | ZORX_NOOCTAL, "A", 1, "0,1"},  // three digits stay octal
        {"\\12", BRE | ZORX_CESC | ZORX_NOBACKREF | ZORX_NOOCTAL, "12", 1, "0,2"},  // fewer give the digit
        {"\\0", BRE, "0", 1, "0,1"},
        // character escapes
        {"\\xA", BRE | ZORX_CESC, "\n", 1, "0,1"},
        {"\\x41\\x62", BRE | ZORX_CESC, "Ab", 1, "0,2"},
        {"\\xg", BRE | ZORX_CESC, "xg", 1, "0,2"},
        {"\\x41", BRE | ZORX_CESC | ZORX_NOOCTAL, "x41", 1, "0,3"},
        {"\\a\\v", BRE | ZORX_CESC, "\a\v", 1, "0,2"},
        {"\\a", BRE | ZORX_CESC | ZORX_NOOCTAL, "a", 1, "0,1"},
        {"\\t\\r\\f\\b", BRE | ZORX_CESC, "\t\r\f\b", 1, "0,4"},
        {"\\t", BRE, "t", 1, "0,1"},
        {"\\n", BRE | ZORX_ESCNL, "\n", 1, "0,1"},
        {"\\n", BRE, "n", 1, "0,1"},
        {"\\xfffffffffffffffffff", BRE | ZORX_CESC, "a", 1, "nomatch"},  // saturates, matches nothing
        {"\\.", BRE, "a.", 1, "1,2"},
        {"\\<", BRE, "a<", 1, "1,2"},
        // any character, multibyte literals and case folding
        {".", BRE, "\xc3\xa9", 1, "0,2"},
        {"\xc3\xa9", BRE, "a\xc3\xa9", 1, "1,3"},
        {"\xe2\x82\xac" "+", ERE, "\xe2\x82\xac" "\xe2\x82\xac", 1, "0,6"},
        {".", BRE, "\xff", 1, "nomatch"},     // an invalid byte is no character
        {"a.b", BRE, "a\xff" "b", 1, "nomatch"},
        {"ABC", BRE | ZORX_ICASE, "xabc", 1, "1,4"},
        {"abc", BRE | ZORX_ICASE, "xABC", 1, "1,4"},
        {"\\x41", BRE | ZORX_CESC | ZORX_ICASE, "a", 1, "0,1"},
        // newline-sensitive matching
        {".", BRE | ZORX_NEWLINE, "\n", 1, "nomatch"},
        {".", BRE, "\n", 1, "0,1"},
        {"^b", BRE | ZORX_NEWLINE, "a\nb", 1, "2,3"},
        {"a$", BRE | ZORX_NEWLINE, "a\nb", 1, "0,1"},
        {"^b", BRE, "a\nb", 1, "nomatch"},
        {"a\nb", BRE | ZORX_NEWLINE, "a\nb", 1, "0,3"},
    };
    for (const meaning_case &c : cases)
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, c.nmatch), c.want) << c.pattern;
}

TEST(Parse, LargestIntervalNeedsTheNfa)
{
    std::string many(5101, 'x');
    EXPECT_EQ(run("x\\{5100\\}", BRE, many, 1), "0,5100");
    EXPECT_EQ(run("^x\\{5100\\}$", BRE, many, 1), "nomatch");
    EXPECT_EQ(run("x\\{300,\\}", BRE, many, 1), "0,5101");
}

}  // namespace
