// Searches that begin inside the string: the bytes before the start are context for the anchors.
#include <gtest/gtest.h>

#include <clocale>
#include <random>

#include "regex/mbchar.h"
#include "regex/tests/zorx_run.h"

using namespace zorx_test;

namespace {

constexpr std::uint64_t W = ZORX_WORDANCH;

// Compiles and runs libzorx_regexec_from, results as run() shows them.
std::string run_from(const char *pattern, std::uint64_t cflags, const std::string &subject, std::uint64_t start,
                     std::uint64_t nmatch, int eflags = 0)
{
    zorx_regex re;
    int c = libzorx_regcomp(&re, pattern, static_cast<int>(cflags));
    if (c != 0)
        return "E" + std::to_string(c);
    std::vector<zorx_match> m(nmatch + 1, zorx_match{-9, -9});
    int code = libzorx_regexec_from(&re, subject.c_str(), start, nmatch, m.data(), eflags);
    release(re);
    std::size_t shown = 0;
    while (shown < nmatch && m[shown].start != -9)
        shown++;
    return format_entries(code, m, shown);
}

struct from_case {
    const char *pattern;
    std::uint64_t cflags;
    const char *subject;
    std::uint64_t start;
    std::uint64_t nmatch;  // 0 and 1: the DFA where one exists; more: groups
    const char *want;
    int eflags = 0;
};

TEST(From, ContextBeforeTheStart)
{
    const from_case cases[] = {
        // The continued searches of a global substitution.
        {"\\<a *", BRE | W, "a a", 2, 1, "2,3"},
        {"\\<a", BRE | W, "aaa", 1, 1, "nomatch"},
        {"a*\\>", BRE | W, "a b", 1, 1, "1,1"},  // the empty word end right after "a"
        {"a*\\>", BRE | W, "a b", 2, 1, "3,3"},
        {"\\<.", BRE | W, ". .", 1, 1, "nomatch"},  // the blank starts no word
        {"\\<", BRE | W, "ab cd", 1, 1, "3,3"},
        {"\\<", BRE | W, "ab cd", 3, 1, "3,3"},
        {"\\>", BRE | W, "ab", 2, 1, "2,2"},  // the start at the NUL, after a word
        {"\\>", BRE | W, "a ", 2, 1, "nomatch"},
        {"\\<", BRE | W, "a b", 2, 1, "2,2", ZORX_NOTBOL},  // NOTBOL governs offset 0 only
        // "^" holds at the start only when it is offset 0, or right after a newline under ZORX_NEWLINE.
        {"^a", BRE, "aa", 1, 0, "nomatch"},
        {"^a", BRE, "aa", 1, 1, "nomatch"},
        {"^\\(a\\)", BRE, "aa", 1, 2, "nomatch"},
        {"^a", BRE, "aa", 0, 1, "0,1"},
        {"^a", BRE, "aa", 0, 1, "nomatch", ZORX_NOTBOL},
        {"^a", BRE | ZORX_NEWLINE, "x\na", 2, 1, "2,3"},
        {"^\\(a\\)", BRE | ZORX_NEWLINE, "x\na", 2, 2, "2,3 2,3"},
        {"^a", BRE | ZORX_NEWLINE, "x\nxa", 3, 1, "nomatch"},
        {"^$", BRE | ZORX_NEWLINE, "x\n", 2, 1, "2,2"},
        // "$" and the empty match at the start.
        {"$", BRE, "abc", 3, 1, "3,3"},
        {"$", BRE, "abc", 3, 1, "nomatch", ZORX_NOTEOL},
        {"x*", BRE, "abc", 1, 1, "2,2", ZORX_NOEMPTYSTART},  // refused at the start, not at offset 0
        {"x*", BRE, "abc", 1, 0, "match", ZORX_NOEMPTYSTART},
        {"\\(x*\\)", BRE, "abc", 1, 2, "2,2 2,2", ZORX_NOEMPTYSTART},
        {"x*", BRE, "abc", 3, 1, "nomatch", ZORX_NOEMPTYSTART},
        // Offsets count from the string; groups and back-references see only text from the start.
        {"b", BRE, "abab", 1, 1, "1,2"},
        {"b", BRE, "abab", 2, 1, "3,4"},
        {"\\(b\\)", BRE, "abab", 2, 2, "3,4 3,4"},
        {"\\(a\\)\\1", BRE, "aaaa", 1, 2, "1,3 1,2"},
        {"\\(a*\\)b\\1", BRE, "aabaa", 1, 2, "1,4 1,2"},
        {"a*", BRE, "aaab", 2, 1, "2,3"},
        {"b", BRE | ZORX_ICASE, "bbB", 2, 1, "2,3"},
        {"c", BRE, "abc", 3, 1, "nomatch"},
        // A multibyte character before the start is read whole; a split one is no character.
        {"\\<a", BRE | W, "\xc3\xa9" "a", 2, 1, "2,3"},  // C locale: not a word character
        {"\\>", BRE | W, "a\xc3\xa9", 1, 1, "1,1"},
        {"\\(.\\)", BRE, "\xc3\xa9" "a", 2, 2, "2,3 2,3"},
    };
    for (const from_case &c : cases)
        EXPECT_EQ(run_from(c.pattern, c.cflags, c.subject, c.start, c.nmatch, c.eflags), c.want)
            << c.pattern << " on \"" << c.subject << "\" from " << c.start << " eflags " << c.eflags;
}

// A global substitution as a line editor does it: each further search starts where the last
// match ended, one character later after an empty match, and stops at the end of the line.
std::string substitute_all(const char *pattern, std::uint64_t cflags, const std::string &line, const std::string &with)
{
    zorx_regex re;
    if (libzorx_regcomp(&re, pattern, static_cast<int>(cflags)) != 0)
        return "compile error";
    const auto *u = reinterpret_cast<const unsigned char *>(line.c_str());
    std::string out;
    std::size_t copied = 0, from = 0;
    zorx_match m;
    while (libzorx_regexec_from(&re, line.c_str(), from, 1, &m, 0) == 0) {
        auto start = static_cast<std::size_t>(m.start), end = static_cast<std::size_t>(m.end);
        out += line.substr(copied, start - copied) + with;
        copied = end;
        if (end == line.size())
            break;
        from = end == start ? end + static_cast<std::size_t>(zorx::read_char(u + end).length) : end;
    }
    release(re);
    return out + line.substr(copied);
}

TEST(From, GlobalSubstitutionSeesThePreviousCharacter)
{
    EXPECT_EQ(substitute_all("\\<a *", BRE | W, "a a", "X"), "XX");
    EXPECT_EQ(substitute_all("\\<a", BRE | W, "aaa", "X"), "Xaa");
    EXPECT_EQ(substitute_all("a*\\>", BRE | W, "a b", "X"), "XX bX");
    EXPECT_EQ(substitute_all("\\<.", BRE | W, ". .", "X"), "X .");
    EXPECT_EQ(substitute_all("\\>", BRE | W, "ab  cd", "X"), "abX  cdX");
    EXPECT_EQ(substitute_all("^a", BRE, "aaa", "X"), "Xaa");
    EXPECT_EQ(substitute_all("x*", BRE, "abc", "-"), "-a-b-c-");
}

// Restores the character-type locale on the way out.
struct ctype_locale {
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    bool ok;
    explicit ctype_locale(const char *name) : ok(std::setlocale(LC_CTYPE, name) != nullptr) {}
    ~ctype_locale() { std::setlocale(LC_CTYPE, saved.c_str()); }
};

TEST(From, WideWordCharacterBeforeTheStart)
{
    ctype_locale utf8("C.UTF-8");
    if (!utf8.ok)
        GTEST_SKIP() << "no C.UTF-8 locale";
    // "é" is a word character here: a start after it is inside a word.
    EXPECT_EQ(run_from("\\<a", BRE | W, "\xc3\xa9" "a", 2, 1), "nomatch");
    EXPECT_EQ(run_from("\\>", BRE | W, "\xc3\xa9" " ", 2, 1), "2,2");
    EXPECT_EQ(run_from("\\>", BRE | W, "\xc3\xa9" "a", 2, 1), "3,3");
    // Only the lead byte before the start: no complete character ends there.
    EXPECT_EQ(run_from("\\>", BRE | W, "\xc3\xa9", 1, 1), "nomatch");
}

// The character that ends at each offset reads the same backwards as a reading from the start.
TEST(From, CharacterBeforeMatchesForwardReading)
{
    static const char *const fragments[] = {"a", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3", "\xa9",
                                         "\xe2\x82", "\xff", "\xf0\x9f\x98", "\x80"};
    std::mt19937 gen(5);
    for (int i = 0; i < 3000; i++) {
        std::string s;
        for (unsigned n = 1 + gen() % 8; n > 0; n--)
            s += fragments[gen() % (sizeof fragments / sizeof fragments[0])];
        const auto *u = reinterpret_cast<const unsigned char *>(s.c_str());
        for (std::int64_t at = 0; u[at] != 0;) {
            zorx::char_at ch = zorx::read_char(u + at);
            at += ch.length;
            EXPECT_EQ(zorx::read_char_before(u, at).value, ch.value) << "offset " << at;
        }
    }
}

// Patterns built from anchors, word anchors and a few atoms, for the differential check below.
struct anchor_patterns {
    std::mt19937 gen;
    explicit anchor_patterns(unsigned seed) : gen(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(gen() % n); }

    std::string atom(int depth)
    {
        static const char *const atoms[] = {"a", "b", " ", ".", "[ab]", "[^a]", "^", "$", "\\<", "\\>", "_", "()"};
        if (depth < 2 && pick(5) == 0)
            return "(" + alternation(depth + 1) + ")";
        return atoms[pick(sizeof atoms / sizeof atoms[0])];
    }
    std::string alternation(int depth)
    {
        static const char *const ops[] = {"*", "+", "?", "{1,2}"};
        std::string s;
        do {
            if (!s.empty())
                s += "|";
            for (unsigned n = 1 + pick(3); n > 0; n--) {
                std::string a = atom(depth);
                if (a[0] != '^' && a[0] != '$' && a[0] != '\\' && pick(3) == 0)
                    a += ops[pick(sizeof ops / sizeof ops[0])];
                s += a;
            }
        } while (pick(4) == 0);
        return s;
    }
    std::string subject()
    {
        static const char *const chars[] = {"a", "b", " ", "_", ".", "\n", "\xc3\xa9"};
        std::string s;
        for (unsigned n = pick(9); n > 0; n--)
            s += chars[pick(sizeof chars / sizeof chars[0])];
        return s;
    }
};

std::vector<zorx_match> search_from(zorx_regex &re, const std::string &s, std::int64_t start, std::uint64_t count,
                                    int eflags, int *code)
{
    std::vector<zorx_match> m(count + 1, zorx_match{-9, -9});
    *code = libzorx_regexec_from(&re, s.c_str(), static_cast<std::uint64_t>(start), count, m.data(), eflags);
    m.resize(count);
    return m;
}

// A search from offset k must find what a search from 0 sees at offsets k and later: the first
// offset j >= k where "^(.|\n){j chars}(P)" matches from 0 gives the match, its group 2 being
// P's whole match and groups 3 on P's groups.
TEST(From, AgreesWithSearchFromZero)
{
    anchor_patterns g(1221);
    int compared = 0;
    for (int i = 0; i < 1500; i++) {
        std::string p = g.alternation(0);
        std::uint64_t cflags = ERE | W | (g.pick(3) == 0 ? ZORX_ICASE : std::uint64_t{0}) | (g.pick(3) == 0 ? ZORX_NEWLINE : std::uint64_t{0});
        zorx_regex re;
        if (libzorx_regcomp(&re, p.c_str(), static_cast<int>(cflags)) != 0)
            continue;
        std::uint64_t all = re.nsub + 1;
        std::vector<zorx_regex> refs;  // by prefix length in characters
        for (int n = 0; n < 5; n++) {
            std::string s = g.subject();
            int eflags = g.pick(3) == 0 ? ZORX_NOTEOL : 0;
            std::vector<std::int64_t> bounds;  // character boundaries, the NUL included
            const auto *u = reinterpret_cast<const unsigned char *>(s.c_str());
            for (std::int64_t at = 0;; at += zorx::read_char(u + at).length) {
                bounds.push_back(at);
                if (u[at] == 0)
                    break;
            }
            for (std::size_t ki = 0; ki < bounds.size(); ki++) {
                // The reference: the first prefix length whose search from 0 matches at 0.
                std::string want = "nomatch";
                std::vector<zorx_match> want_groups;
                for (std::size_t j = ki; j < bounds.size() && want == "nomatch"; j++) {
                    while (refs.size() <= j) {
                        std::string q = "^(.|\n){" + std::to_string(refs.size()) + "}(" + p + ")";
                        zorx_regex r;
                        ASSERT_EQ(libzorx_regcomp(&r, q.c_str(), static_cast<int>(cflags)), 0) << q;
                        refs.push_back(r);
                    }
                    std::vector<zorx_match> m(all + 2);
                    int code = libzorx_regexec(&refs[j], s.c_str(), all + 2, m.data(), eflags);
                    if (code == 0 && m[0].start == 0) {  // under ZORX_NEWLINE a later line may match
                        want_groups.assign(m.begin() + 2, m.end());
                        want = format_entries(0, want_groups, 1);
                    }
                }
                std::int64_t k = bounds[ki];
                std::string where = p + " flags " + std::to_string(cflags) + " eflags " + std::to_string(eflags) +
                                    " on \"" + s + "\" from " + std::to_string(k);
                int code;
                search_from(re, s, k, 0, eflags, &code);
                EXPECT_EQ(code == 0 ? "match" : "nomatch", want == "nomatch" ? "nomatch" : "match") << where;
                std::vector<zorx_match> one = search_from(re, s, k, 1, eflags, &code);
                EXPECT_EQ(format_entries(code, one, 1), want) << where;
                std::vector<zorx_match> groups = search_from(re, s, k, all, eflags, &code);
                EXPECT_EQ(format_entries(code, groups, all),
                          want == "nomatch" ? want : format_entries(0, want_groups, all))
                    << where;
                if (re.nfa != nullptr) {
                    // The NFA on its own from the start, without the DFA's help.
                    std::vector<zorx_match> m(all);
                    std::uint64_t flags = static_cast<std::uint64_t>(eflags) |
                                          (re.flags & (ZORX_LONGSUB | ZORX_NEWLINE | ZORX_ICASE));
                    nfa_args args{u, m.data(), all, flags, 4};
                    args.begin = k;
                    int r = libzorx_regnfaexec(re.nfa, args);
                    EXPECT_EQ(format_entries(r, m, all), format_entries(code, groups, all)) << where << " (NFA)";
                }
                compared++;
            }
        }
        for (zorx_regex &r : refs)
            release(r);
        release(re);
    }
    EXPECT_GT(compared, 10000);
}

// From offset 0 the entry is libzorx_regexec itself, execute flags included.
TEST(From, StartZeroIsRegexec)
{
    const char *const patterns[] = {"^a", "\\<a", "a\\>", "x*", "(a)|b$"};
    const char *const subjects[] = {"a", " a", "ab a", "", "b"};
    for (const char *p : patterns)
        for (const char *s : subjects)
            for (int eflags = 0; eflags < 8; eflags++) {
                zorx_regex re;
                ASSERT_EQ(libzorx_regcomp(&re, p, static_cast<int>(ERE | W)), 0);
                zorx_match a[2] = {{-9, -9}, {-9, -9}}, b[2] = {{-9, -9}, {-9, -9}};
                int ra = libzorx_regexec(&re, s, 2, a, eflags);
                int rb = libzorx_regexec_from(&re, s, 0, 2, b, eflags);
                EXPECT_EQ(ra, rb) << p << " on " << s;
                EXPECT_EQ(format_entries(ra, {a[0], a[1]}, 2), format_entries(rb, {b[0], b[1]}, 2)) << p << " on " << s;
                release(re);
            }
}

}  // namespace
