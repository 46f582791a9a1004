// Dropping NFA contexts that can never win must leave every result as it was, and keeps long lines linear.
#include <gtest/gtest.h>

#include <random>

#include "regex/tests/pattern_generator.h"
#include "regex/tests/zorx_run.h"

int libzorx_regnfaexec_keep_all(zorx_nfa *nfa, const nfa_args &args);

using namespace zorx_test;

namespace {

std::string groups_of(zorx_regex &re, const std::string &s, int eflags, bool keep_all)
{
    std::uint64_t count = re.nsub + 1;
    std::vector<zorx_match> m(count, zorx_match{-9, -9});
    std::uint64_t flags = static_cast<std::uint64_t>(eflags) | (re.flags & (ZORX_LONGSUB | ZORX_NEWLINE | ZORX_ICASE));
    nfa_args args{reinterpret_cast<const unsigned char *>(s.c_str()), m.data(), count, flags, 4};
    int r = keep_all ? libzorx_regnfaexec_keep_all(re.nfa, args) : libzorx_regnfaexec(re.nfa, args);
    return format_entries(r, m, count);
}

void expect_same(const std::string &pattern, std::uint64_t cflags, const std::vector<std::string> &subjects)
{
    zorx_regex re;
    if (libzorx_regcomp(&re, pattern.c_str(), static_cast<int>(cflags)) != 0 || re.nfa == nullptr) {
        release(re);
        return;
    }
    for (const std::string &s : subjects)
        for (int eflags : {0, static_cast<int>(ZORX_NOTBOL)})
            EXPECT_EQ(groups_of(re, s, eflags, false), groups_of(re, s, eflags, true))
                << pattern << " flags " << cflags << " on \"" << s << "\"";
    release(re);
}

// Patterns whose leading groups open where the match starts (the case the pruning applies to),
// mixed with loops, alternations and later groups, under ZORX_LONGSUB and without it.
const pattern_shape pruning_shape{
    {"a", "b", "=", ".", "[ab]", "[^a]", "x", "\xc3\xa9"}, {"*", "+", "?", "{0,2}", "{1,3}", "*"}, 2, 3, 2, 5};

struct generator : pattern_generator {
    explicit generator(unsigned seed) : pattern_generator(seed, pruning_shape) {}

    std::string pattern()
    {
        std::string p = "(" + concatenation(1) + ")";
        if (pick(2) == 0)
            p += "(" + concatenation(1) + ")";
        return p + alternation(1);
    }
    std::string subject(unsigned max_length)
    {
        static const char *const chars[] = {"a", "b", "=", "x", "\xc3\xa9"};
        std::string s;
        for (unsigned n = pick(max_length + 1); n > 0; n--)
            s += chars[pick(5)];
        return s;
    }
};

constexpr std::uint64_t W = ZORX_WORDANCH;

TEST(Pruning, SameGroupsAsKeepingEveryContext)
{
    // Found while choosing what to drop: a later group that passes the tie rule makes the
    // order of arrival matter, so contexts that differ there must all run on.
    expect_same("a*([^a].*|[^a]{0,2}[^a]+(x|[ab]*[^a]*)){0,2}.*=*", ERE | ZORX_LONGSUB,
                {"=baaxxabb", "===xxb=", "xaaaxabx=a=bxxaa=b=xxab"});
    expect_same("\\(..*\\)=\\(.*\\)", BRE | W | ZORX_LONGSUB, {"a=b=c", "key=value x=1 name=sed", "==", "=a"});
    generator g(3101);
    for (int i = 0; i < 1500; i++) {
        std::string p = g.pattern();
        std::vector<std::string> subjects;
        for (int k = 0; k < 8; k++)
            subjects.push_back(g.subject(k < 6 ? 10 : 30));
        expect_same(p, ERE | (g.pick(4) != 0 ? std::uint64_t{ZORX_LONGSUB} : 0), subjects);
    }
}

// One long line of key=value words: the last "=" splits it. This once took minutes.
TEST(Pruning, LongLineSwapAroundEquals)
{
    static const char *const words[] = {"alpha", "key=value", "name=sed", "x=1", "lorem", "path=/usr/lib",
                                        "\xc3\xa9t\xc3\xa9"};
    std::mt19937 gen(7);
    std::string line;
    while (line.size() < 200000)
        line += std::string(line.empty() ? "" : " ") + words[gen() % 7];
    line += " tail";
    std::int64_t last = static_cast<std::int64_t>(line.rfind('='));
    std::int64_t n = static_cast<std::int64_t>(line.size());
    std::string want = "0," + std::to_string(n) + " 0," + std::to_string(last) + " " + std::to_string(last + 1) +
                       "," + std::to_string(n);
    EXPECT_EQ(run("\\(..*\\)=\\(.*\\)", BRE | W | ZORX_LONGSUB, line, 3), want);
    EXPECT_EQ(run("\\(..*\\)=\\(.*\\)", BRE | W, line, 3), want);
    EXPECT_EQ(run("(.+)=(.*)", ERE | ZORX_LONGSUB, line, 3), want);
}

}  // namespace
