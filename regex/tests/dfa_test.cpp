// The lazy DFA: decide and extent scans, the fixed-size state cache, and its flushes.
#include <gtest/gtest.h>

#include <random>

#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

struct scan_case {
    const char *pattern;
    std::uint64_t cflags;
    const char *subject;
    int eflags;
    const char *extent;  // entry 0 from the DFA, or "nomatch"
};

TEST(Dfa, DecideAndExtent)
{
    const scan_case cases[] = {
        {"^x\\{0,2\\}$", BRE, "", 0, "0,0"},
        {"^x\\{0,2\\}$", BRE, "x", 0, "0,1"},
        {"^x\\{0,2\\}$", BRE, "xx", 0, "0,2"},
        {"^x\\{0,2\\}$", BRE, "xxx", 0, "nomatch"},
        {"^x\\{2,3\\}$", BRE, "x", 0, "nomatch"},
        {"^x\\{2,3\\}$", BRE, "xxx", 0, "0,3"},
        {"^x\\{2,3\\}$", BRE, "xxxx", 0, "nomatch"},
        {"a", BRE | ZORX_ICASE, "bA", 0, "1,2"},
        {"\xc3\xa9", BRE | ZORX_ICASE, "\xc3\x89", 0, "nomatch"},  // C locale: no wide case mapping
        {"\xe2\x82\xac", BRE, "a\xe2\x82\xac", 0, "1,4"},           // above 255: never cached
        {"[\xe2\x82\xac-\xe2\x82\xaf]", BRE, "a\xe2\x82\xad", 0, "1,4"},
        {"^a", BRE, "ab", ZORX_NOTBOL, "nomatch"},
        {"x*", BRE, "abc", ZORX_NOEMPTYSTART, "1,1"},
        {"b*", BRE, "abb", 0, "0,0"},
        {"a|ab", ERE, "xabc", 0, "1,3"},
        {"ab*$c|b", ERE, "ab", 0, "1,2"},       // a start that survives to the end does not hide a later one
        {"a.*$x|c", ERE | ZORX_NEWLINE, "axc\nq", 0, "2,3"},  // nor one that survives to a line end
        {"^b", ERE | ZORX_NEWLINE, "a\nb", 0, "2,3"},
        {"b$", ERE | ZORX_NEWLINE, "ab\nc", 0, "1,2"},
        {"^$", ERE | ZORX_NEWLINE, "a\n\nb", 0, "2,2"},
        {"c$", ERE | ZORX_NEWLINE, "c\nc", ZORX_NOTEOL, "0,1"},
        {"\\.", BRE, "\xff.", 0, "1,2"},        // an invalid byte is skipped as one character
        {"a", BRE, "\xff\xfe" "a", 0, "2,3"},
    };
    for (const scan_case &c : cases) {
        std::string want = c.extent;
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, 0, c.eflags), want == "nomatch" ? want : "match") << c.pattern;
        EXPECT_EQ(run(c.pattern, c.cflags, c.subject, 1, c.eflags), want) << c.pattern << " on " << c.subject;
    }
}

// Whether the pattern matches, decided with an unlimited view: compare against the NFA.
std::string nfa_extent(const std::string &pattern, std::uint64_t cflags, const std::string &subject)
{
    return run(("(" + pattern + ")").c_str(), cflags, subject, 2).substr(0, std::string::npos);
}

TEST(Dfa, CacheFlushesKeepAnswers)
{
    // Some 64 states are needed: the cache of 32 flushes many times over.
    const std::string pattern = "(a|b)*a(a|b)(a|b)(a|b)(a|b)(a|b)c";
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, pattern.c_str(), static_cast<int>(ERE | ZORX_ONESUB)), 0);
    ASSERT_NE(re.dfa, nullptr);
    std::mt19937 gen(1234);
    int matched = 0;
    for (int line = 0; line < 300; line++) {
        std::string s;
        int length = 1 + static_cast<int>(gen() % 200);
        for (int i = 0; i < length; i++)
            s += "ababababc"[gen() % 9];
        zorx_match m[1];
        int got = libzorx_regexec(&re, s.c_str(), 1, m, 0);
        std::string dfa = format_entries(got, std::vector<zorx_match>(m, m + 1), 1);
        std::string nfa = nfa_extent(pattern, ERE, s);
        EXPECT_EQ(dfa, nfa.substr(0, dfa.size())) << s;
        EXPECT_LE(re.dfa->nstates, DFA_SLOTS);
        matched += got == 0;
    }
    EXPECT_GT(matched, 10);
    release(re);
}

TEST(Dfa, LongAlternationOfWords)
{
    const char *words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa",
                           "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau", "upsilon"};
    std::string pattern;
    for (const char *w : words)
        pattern += (pattern.empty() ? "" : "|") + std::string(w);
    std::mt19937 gen(99);
    std::string text;
    for (int i = 0; i < 20000; i++)
        text += "abcdeghiklmnoprstuxyz "[gen() % 22];
    text += "omicron";
    zorx_regex re;
    ASSERT_EQ(libzorx_regcomp(&re, pattern.c_str(), static_cast<int>(ERE)), 0);
    zorx_match m[1];
    ASSERT_EQ(libzorx_regexec(&re, text.c_str(), 1, m, 0), 0);
    std::string nfa = nfa_extent(pattern, ERE, text);
    EXPECT_EQ(format_entries(0, std::vector<zorx_match>(m, m + 1), 1), nfa.substr(0, nfa.find(' ')));
    release(re);
}

}  // namespace
