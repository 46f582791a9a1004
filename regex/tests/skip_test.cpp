// Skipping to where a match can begin when the first literal is a multibyte character.
#include <gtest/gtest.h>

#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

struct skip_case {
    const char *pattern;
    const char *subject;
    const char *extent;  // the DFA's answer (one entry)
    const char *groups;  // the NFA's, with the pattern as group 1
};

TEST(MultibyteSkip, FindsTheLiteralAtCharacterBoundaries)
{
    const skip_case cases[] = {
        {"\xc3\xbc", "a\xc3\xbc" "b", "1,3", "1,3 1,3"},
        {"\xc3\xbc", "\xc3\xa9\xc3\xbc", "2,4", "2,4 2,4"},              // same lead byte first
        {"\xc3\xbc", "\xc3x\xc3\xbc", "2,4", "2,4 2,4"},                 // a lone lead byte
        {"\xc3\xbc", "\xe0\xc3\xbc", "1,3", "1,3 1,3"},                  // after an invalid byte
        {"\xc3\xbc", "a\xc3\xa9", "nomatch", "nomatch"},
        {"\xc3\xbcx", "\xc3\xbc\xc3\xbcx", "2,5", "2,5 2,5"},
        {"\xe6\x97\xa5+", "ab\xe6\x97\xa5\xe6\x97\xa5", "2,8", "2,8 2,8"},  // three bytes
        {"\xf0\x9f\x98\x80.", "x\xf0\x9f\x98\x80y", "1,6", "1,6 1,6"},       // four bytes
        {"\xc3\xbc" "a|\xc3\xa9" "b", "x\xc3\xa9" "b", "1,4", "1,4 1,4"},     // two literals, one lead byte
        {"\xc3\xbc" "a|b", "xb\xc3\xbc" "a", "1,2", "1,2 1,2"},
    };
    for (const skip_case &c : cases) {
        std::string grouped = std::string("(") + c.pattern + ")";
        EXPECT_EQ(run(c.pattern, ERE, c.subject, 1), c.extent) << c.pattern << " on " << c.subject;
        EXPECT_EQ(run(grouped.c_str(), ERE, c.subject, 2), c.groups) << c.pattern << " on " << c.subject;
    }
    // Without a DFA (back-references, word anchors) the NFA does the skipping itself.
    EXPECT_EQ(run("\xc3\xbc\\(x\\)\\1", BRE, "\xc3x\xc3\xbcx\xc3\xbcxx", 2), "5,9 7,8");
    EXPECT_EQ(run("\xc3\xbc.\\>", BRE | ZORX_WORDANCH, "\xc3\xbc" "ab \xe0\xc3\xbc" "c", 1), "6,9");
    EXPECT_EQ(run("\xe6\x97\xa5\\(.\\)\\1", BRE, "\xe6\x97\xa5" "ab\xe6\x97\xa5" "cc", 2), "5,10 8,9");
}

}  // namespace
