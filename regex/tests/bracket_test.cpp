// Bracket expressions: members, ranges, classes, collating names, escapes and every bracket flag.
#include <gtest/gtest.h>

#include <cstring>

#include "regex/bracket.h"
#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

// A bracket pattern and, for each subject character, whether it matches ("1") or not ("0").
struct member_case {
    const char *pattern;
    std::uint64_t cflags;
    const char *chars;   // characters tried one at a time (UTF-8)
    const char *member;  // "1" or "0" per character
};

std::vector<std::string> split_chars(const char *s)
{
    std::vector<std::string> out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p;) {
        int n = *p < 0x80 ? 1 : *p < 0xe0 ? 2 : *p < 0xf0 ? 3 : 4;
        out.emplace_back(reinterpret_cast<const char *>(p), n);
        p += n;
    }
    return out;
}

TEST(Bracket, Members)
{
    const member_case cases[] = {
        {"[]a]", BRE, "]ab", "110"},
        {"[^]a]", BRE, "]ab", "001"},
        {"[a-]", BRE, "a-b", "110"},
        {"[-a]", BRE, "a-b", "110"},
        {"[a-c-e]", BRE, "abcde-", "111110"},
        {"[a-c-e]", BRE | ZORX_DASHLIT, "abcde-", "111011"},
        {"[a-e-c]", BRE | ZORX_DASHLIT, "abcdef-", "1111101"},
        {"[z-a]", BRE | ZORX_RANGEKEEP, "azm", "110"},
        {"[z-a]", BRE | ZORX_RANGEIGNORE, "azm", "010"},
        {"[z-a]", BRE | ZORX_RANGEKEEP | ZORX_RANGEIGNORE, "azm", "010"},
        {"[--/]", BRE, "-./,", "1110"},
        {"[[:alpha:]]", BRE, "aZ1_", "1100"},
        {"[[:digit:][:upper:]]", BRE, "aZ1_", "0110"},
        {"[^[:space:]]", BRE, " \tx", "001"},
        {"[[:alpha:]-]", BRE, "a-1", "110"},   // nothing follows a class as a range
        {"[[=a=]b]", BRE, "abc", "110"},
        {"[[.a.]]", BRE, "ab", "10"},
        {"[[.-.]a]", BRE, "-ab", "110"},
        {"[a-[.c.]]", BRE, "abcd", "1110"},    // a collating symbol ends a range
        {"[A-C]", BRE | ZORX_ICASE, "bBd", "110"},
        {"[b]", BRE | ZORX_ICASE, "bB", "11"},
        {"[^b]", BRE | ZORX_ICASE, "bBc", "001"},
        {"[^a]", BRE, "\nb", "11"},
        {"[a\n]", BRE, "\na", "11"},
        // multibyte members, ranges above 255, and a range split between the map and the list
        {"[\xc3\xa9x]", BRE, "\xc3\xa9xe", "110"},
        {"[\xce\xb1-\xce\xb3]", BRE, "\xce\xb1\xce\xb2\xce\xb3\xce\xb4", "1110"},
        {"[x-\xc4\x81]", BRE, "xy\xc3\xbf\xc4\x80\xc4\x81\xc4\x82w", "1111100"},
        {"[\xc4\x80-\xc4\x81]", BRE, "\xc4\x80\xc4\x81\xc4\x82", "110"},
        {"[\xc4\x80-\xc4\x82]", BRE, "\xc4\x80\xc4\x81\xc4\x82\xc4\x83", "1110"},
        {"[^\xe2\x82\xac]", BRE, "\xe2\x82\xac" "a", "01"},
        // backslash handling by flag
        {"[\\]]", BRE | ZORX_BKTESC, "\\]", "01"},
        {"[\\-]", BRE | ZORX_BKTESC, "-\\", "10"},
        {"[a\\^]", BRE | ZORX_BKTESC, "^\\a", "101"},
        {"[\\q]", BRE | ZORX_BKTQUOTE, "q\\", "10"},
        {"[\\q]", BRE | ZORX_BKTESC, "q\\", "11"},
        {"[\\n]", BRE | ZORX_ESCNL, "\nn\\", "100"},
        {"[\\n]", BRE, "\nn\\", "011"},
        {"[\\t\\x41\\101]", BRE | ZORX_CESC, "\tAt", "110"},
        {"[\\a\\v]", BRE | ZORX_CESC, "\a\v", "11"},
        {"[\\x41]", BRE | ZORX_CESC | ZORX_NOOCTAL, "Ax41\\", "01111"},
        {"[\\b]", BRE | ZORX_CESC, "\bb", "10"},
    };
    for (const member_case &c : cases) {
        std::vector<std::string> chars = split_chars(c.chars);
        ASSERT_EQ(chars.size(), std::strlen(c.member)) << c.pattern;
        for (std::size_t i = 0; i < chars.size(); i++) {
            std::string want = c.member[i] == '1' ? "0," + std::to_string(chars[i].size()) : "nomatch";
            std::string pattern = std::string("^") + c.pattern + "$";
            EXPECT_EQ(run(pattern.c_str(), c.cflags, chars[i], 1), want) << c.pattern << " on " << chars[i];
        }
    }
}

TEST(Bracket, BackslashWithoutEscapeFlags)
{
    // "[\]" is the set of a backslash; the "]" after it is a literal.
    EXPECT_EQ(run("[\\]]", BRE, "x\\]", 1), "1,3");
    EXPECT_EQ(run("[\\]]", BRE, "]", 1), "nomatch");
}

TEST(Bracket, EmptyBrackets)
{
    EXPECT_EQ(run("[]a]", BRE | ZORX_EMPTYBKT, "a]", 1), "nomatch");  // "[]" is complete, then "a]"
    EXPECT_EQ(run("[]a]", BRE, "a]", 1), "0,1");
    EXPECT_EQ(run("a[]b", BRE | ZORX_EMPTYBKT, "ab", 1), "nomatch");
    EXPECT_EQ(run("a[^]b", BRE | ZORX_EMPTYBKT, "axb", 1), "0,3");
    EXPECT_EQ(run("a[^]b", BRE | ZORX_EMPTYBKT | ZORX_NEWLINE, "a\nb", 1), "nomatch");
    EXPECT_EQ(run("[^a]", BRE | ZORX_NEWLINE, "\n", 1), "nomatch");
}

TEST(Bracket, NoBracketClasses)
{
    // "[[:alph" is the set and the last "]" a literal.
    EXPECT_EQ(run("^[[:alpha:]]$", BRE | ZORX_NOBKTCLASS, ":]", 1), "0,2");
    EXPECT_EQ(run("^[[:alpha:]]$", BRE | ZORX_NOBKTCLASS, "b]", 1), "nomatch");
    EXPECT_EQ(run("^[[:alpha:]]$", BRE, "b", 1), "0,1");
}

TEST(Bracket, LongNamesAndManyMembers)
{
    std::string name = "[[:" + std::string(200, 'a') + ":]]";
    EXPECT_EQ(compile_code(name.c_str(), BRE), ZORX_EELEMENT);
    // Many wide members and classes overflow the inline lists into the heap.
    std::string many = "[";
    for (int c = 0x100; c < 0x100 + 200; c += 2) {
        many += static_cast<char>(0xc0 | (c >> 6));
        many += static_cast<char>(0x80 | (c & 0x3f));
    }
    many += "[:alpha:][:digit:][:space:][:punct:][:upper:][:lower:]]";
    EXPECT_EQ(run(many.c_str(), BRE, "\xc4\xbe", 1), "0,2");   // U+013E is a member
    EXPECT_EQ(run(many.c_str(), BRE, "\xc4\xbf", 1), "nomatch");
    EXPECT_EQ(run(many.c_str(), BRE, "!", 1), "0,1");
}

TEST(Bracket, Entries)
{
    zorx_bracket set;
    EXPECT_EQ(bktaddrange(&set, 'c', 'a'), 0);
    EXPECT_EQ(bktaddrange(&set, 'a', 'c'), -16);
    EXPECT_EQ(libzorx_bktmbexec(&set, 'b', nullptr, 4), 0);
    EXPECT_EQ(libzorx_bktmbexec(&set, 'd', nullptr, 4), -1);
    EXPECT_EQ(libzorx_bktmbexec(&set, 0, nullptr, 4), -1);  // the NUL never matches
    set.bflags |= BKT_NEGATED;
    EXPECT_EQ(libzorx_bktmbexec(&set, 0, nullptr, 4), -1);
    EXPECT_EQ(libzorx_bktmbexec(&set, 'd', nullptr, 4), 0);
    libzorx_bktfree(&set);
    EXPECT_EQ(libzorx_collweight(libzorx_collinfo(), nullptr, 'a'), 0xffffffffu);
    EXPECT_EQ(libzorx_collmult(libzorx_collinfo(), nullptr, 'a'), nullptr);
}

}  // namespace
