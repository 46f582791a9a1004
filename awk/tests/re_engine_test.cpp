// The regular-expression engine alone: match extents of the four matchers,
// the cache of automata, and the fatal messages of bad expressions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "re.h"
#include "awk.h"
#include "re_cache.h"

namespace {

// Drives the regular-expression engine directly, without awk programs around it. Most tests
// compile a pattern with mkdfa, run one matcher, and compare the globals matchstart and
// matchlength with an expected offset and length. Tables of cases cover the syntax, and random
// subjects are checked against simple searches written in the tests. The stream matcher is run on
// temporary files, the cache behind makedfa is compared with a model of its replacement rule, and
// bad patterns are expected to end the process with status 2.
struct Extent {
    bool found;
    long start;
    int length;
};

// pmatch or nematch of `pattern` (anchored, as the callers compile them).
Extent search(int (*matcher)(fa *, const char *), const char *pattern, const std::string &subject) {
    fa *pfa = mkdfa(pattern, 1);
    int found = matcher(pfa, subject.c_str());
    // The matchers report through globals, so the result is taken before anything else can run a
    // search. The start becomes an offset into the subject, and it means something only when found
    // is true.
    Extent extent{found != 0, matchstart - subject.c_str(), matchlength};
    freefa(pfa);
    return extent;
}

bool matches(const char *pattern, const std::string &subject) {
    // Compiled with the flag 0 because match answers only whether there is a match somewhere, with
    // no extent.
    fa *pfa = mkdfa(pattern, 0);
    bool found = match(pfa, subject.c_str()) != 0;
    freefa(pfa);
    return found;
}

// A row shared by the pmatch and nematch tables. The length is not used when start is -1.
struct SearchCase {
    const char *pattern;
    const char *subject;
    long start;    // -1: no match
    int length;
};

// Names the failing row by its pattern and subject in the test output.
std::ostream &operator<<(std::ostream &out, const SearchCase &c) {
    return out << "/" << c.pattern << "/ in \"" << c.subject << "\"";
}

class RePmatch : public testing::TestWithParam<SearchCase> {};

TEST_P(RePmatch, LeftmostLongestExtent) {
    const SearchCase &c = GetParam();
    Extent got = search(pmatch, c.pattern, c.subject);
    if (c.start < 0) {
        EXPECT_FALSE(got.found);
        // pmatch leaves -1 as the length after a failure, which callers can tell from an empty
        // match of length 0.
        EXPECT_EQ(got.length, -1);
    } else {
        ASSERT_TRUE(got.found);
        EXPECT_EQ(got.start, c.start);
        EXPECT_EQ(got.length, c.length);
    }
    // match agrees on whether there is a match at all.
    EXPECT_EQ(matches(c.pattern, c.subject), c.start >= 0);
}

// The leftmost start wins first, then the longest length from there. "x*" on "abc" therefore
// matches nothing at 0, and "(a|ab)(c|bcd)" on "abcd" takes a plus bcd, 4 bytes, over ab plus c, 3
// bytes. A closing parenthesis without an opening one is an ordinary character.
INSTANTIATE_TEST_SUITE_P(Operators, RePmatch, testing::Values(
    SearchCase{"abc", "xxabcx", 2, 3},
    SearchCase{"a.c", "abc", 0, 3},
    SearchCase{"a.c", "ac", -1, 0},
    SearchCase{"ab*c", "xac", 1, 2},
    SearchCase{"ab*c", "xabbbc", 1, 5},
    SearchCase{"ab+c", "xac", -1, 0},
    SearchCase{"b+", "abbbc", 1, 3},
    SearchCase{"ab?c", "abc ac", 0, 3},
    SearchCase{"ab?c", "abbc", -1, 0},
    SearchCase{"x*", "abc", 0, 0},
    SearchCase{"a|b|c", "xxc", 2, 1},
    SearchCase{"(a|ab)(c|bcd)", "abcd", 0, 4},
    SearchCase{"(a|b)*", "abab", 0, 4},
    SearchCase{"(ab)+", "xababa", 1, 4},
    SearchCase{"a**", "aa", 0, 2},
    SearchCase{"a)", "a)", 0, 2},
    SearchCase{"", "abc", 0, 0},
    SearchCase{"()", "ab", 0, 0},
    SearchCase{"a()b", "ab", 0, 2},
    SearchCase{"x+|y+z", "yyyz xx", 0, 4},
    SearchCase{"[0-9]+\\.[0-9]*", "v 12.50!", 2, 5},
    // Literal runs that begin every match, found by searching for the run.
    SearchCase{"needle", "neneedle", 2, 6},
    SearchCase{"aab", "aaab", 1, 3},
    SearchCase{"aab+", "aaaabbbaab", 2, 5},
    SearchCase{"abab|abac", "abaabac", 3, 4},
    SearchCase{"ab(c|d)e", "abcdabde", 4, 4},
    SearchCase{"abc$", "abcabc", 3, 3},
    SearchCase{"abc", "ab", -1, 0}));

// A caret holds at the start of the subject only, also inside a group or an alternative. "x?$" on
// "abc" has no x to take, so it matches the empty string at offset 3, the end.
INSTANTIATE_TEST_SUITE_P(Anchors, RePmatch, testing::Values(
    SearchCase{"^a", "ab", 0, 1},
    SearchCase{"^a", "ba", -1, 0},
    SearchCase{"a$", "ba", 1, 1},
    SearchCase{"a$", "ab", -1, 0},
    SearchCase{"^$", "", 0, 0},
    SearchCase{"^$", "x", -1, 0},
    SearchCase{"x?$", "abc", 3, 0},
    SearchCase{"(^a)", "ab", 0, 1},
    SearchCase{"b|^a", "ab", 0, 1},
    SearchCase{"b|^a", "cb", 1, 1},
    SearchCase{"^*", "x", 0, 0}));

// A closing bracket standing first and a hyphen at either end are ordinary members. A reversed
// range such as z-a adds nothing, so "x[z-a]y" matches "xy". An unknown class name is read
// character by character: "[[:foo:]]" is a set holding [, :, f and o, followed by a literal
// closing bracket, and so finds ":]".
INSTANTIATE_TEST_SUITE_P(Brackets, RePmatch, testing::Values(
    SearchCase{"[abc]+", "xxbcay", 2, 3},
    SearchCase{"[^abc]+", "abxyzc", 2, 3},
    SearchCase{"[a-c]+", "zabcd", 1, 3},
    SearchCase{"[]a]+", "x]a]", 1, 3},
    SearchCase{"[^]a]", "]ab", 2, 1},
    SearchCase{"[a-]+", "x-a-", 1, 3},
    SearchCase{"[-a]+", "x-a-", 1, 3},
    SearchCase{"x[z-a]y", "axyb", 1, 2},
    SearchCase{"[[:digit:]x]+", "ab12x3c", 2, 4},
    SearchCase{"[[:alpha:]]+", "12abC3", 2, 3},
    SearchCase{"[[:upper:][:digit:]]+", "abC3d", 2, 2},
    SearchCase{"[[:blank:]]+", "a \t\nb", 1, 2},
    SearchCase{"[[:space:]]+", "a \t\nb", 1, 3},
    SearchCase{"[[:xdigit:]]+", "xyzBEEFg", 3, 4},
    SearchCase{"[[:punct:]]+", "ab-.,c", 2, 3},
    SearchCase{"[[:foo:]]", "x:]", 1, 2},
    SearchCase{"[[.-.]]", "a-", 1, 1},
    SearchCase{"[x[.a.]]", "xa", 1, 1},
    SearchCase{"[[=a=]]", "ba", 1, 1},
    SearchCase{"[\\]]", "a]", 1, 1},
    SearchCase{"[\\t]", "a\tb", 1, 1},
    SearchCase{"[.]", "ab.", 2, 1},
    SearchCase{"[\\x41-\\x43]+", "xABCD", 1, 3},
    // NUL members are kept: the members after one are not lost, and the
    // list is not taken for an empty one (which would match the empty string).
    SearchCase{"[a\\0b]", "xb", 1, 1},
    SearchCase{"x[\\0a]y", "xy", -1, 0},
    SearchCase{"x[\\0a]y", "xay", 0, 3},
    SearchCase{"[\\0-\\x62]", "zb", 1, 1},
    // An octal escape above 255 is a member that never matches.
    SearchCase{"[\\405]", "\x05", -1, 0},
    SearchCase{"[\\405a]", "a", 0, 1}));

// A hex escape takes up to two digits, so \x4g is byte 4 and then g. An octal one takes up to
// three, so \1010 is A and then 0. \405 is 4 * 64 + 5 = 261, more than a byte can hold. A
// backslash at the very end stands for itself.
INSTANTIATE_TEST_SUITE_P(Escapes, RePmatch, testing::Values(
    SearchCase{"\\x41", "zA", 1, 1},
    SearchCase{"\\x4g", "\x04g", 0, 2},
    SearchCase{"\\x4A", "\x4a", 0, 1},
    SearchCase{"\\101", "A", 0, 1},
    SearchCase{"\\1010", "A0", 0, 2},
    SearchCase{"\\q", "q", 0, 1},
    SearchCase{"a\\", "xa\\", 1, 2},
    SearchCase{"\\.", "a.", 1, 1},
    SearchCase{"\\/", "a/", 1, 1},
    SearchCase{"a\\+", "aa+", 1, 2},
    SearchCase{"\\t\\n\\f\\r\\b\\v\\a\\\\", "\t\n\f\r\b\v\a\\", 0, 8},
    // Above 255: a literal that never matches, never the line-start anchor.
    SearchCase{"\\405", "a", -1, 0},
    SearchCase{"\\405a", "a", -1, 0},
    SearchCase{"a|\\405", "xa", 1, 1}));

// A count of zero removes the item, so "a{0}b" finds just the b at offset 1. A brace not followed
// by a digit is plain text, as in "a{,2}". For "a{2}{2}" the first brace writes aa and the second
// doubles its last a, which makes three. A repeat that allows zero copies can match empty at
// offset 0, as "a{0,3}" does on "baaaa".
INSTANTIATE_TEST_SUITE_P(Repetitions, RePmatch, testing::Values(
    SearchCase{"a{2}b", "xaab", 1, 3},
    SearchCase{"a{2}b", "xab", -1, 0},
    SearchCase{"ab{3}", "xabbbb", 1, 4},
    SearchCase{"(ab){2}", "xababab", 1, 4},
    SearchCase{"a{1}", "a", 0, 1},
    SearchCase{"a{3,}", "aaaaa", 0, 5},
    SearchCase{"a{3,}", "aa", -1, 0},
    SearchCase{"a{2,4}", "aaaaaa", 0, 4},
    SearchCase{"a{2,4}", "a", -1, 0},
    SearchCase{"a{0,3}", "aaaa", 0, 3},
    SearchCase{"a{0,3}", "baaaa", 0, 0},
    SearchCase{"a{0,1}b", "aab", 1, 2},
    SearchCase{"a{0,}b", "aab", 0, 3},
    SearchCase{"a{1,}b", "xaab", 1, 3},
    SearchCase{"a{0}b", "ab", 1, 1},
    SearchCase{"a{0,0}b", "ab", 1, 1},
    SearchCase{"(ab){0}c", "abc", 2, 1},
    SearchCase{"x(a|b){0}y", "xy", 0, 2},
    SearchCase{"a{,2}", "a{,2}", 0, 5},
    SearchCase{"a{x", "a{x", 0, 3},
    SearchCase{"[ab]{2}c", "abac", 1, 3},
    SearchCase{"(a{2}){2}", "aaaaa", 0, 4},
    // The second brace repeats only the last copy that the first one wrote.
    SearchCase{"a{2}{2}", "aaaaa", 0, 3},
    SearchCase{"(a|b)*a(a|b){3}", "bbbabbbbbb", 0, 7}));

// Uses the same kind of rows as RePmatch, for the matcher that refuses empty matches.
class ReNematch : public testing::TestWithParam<SearchCase> {};

TEST_P(ReNematch, LeftmostLongestNonEmptyExtent) {
    const SearchCase &c = GetParam();
    Extent got = search(nematch, c.pattern, c.subject);
    if (c.start < 0) {
        EXPECT_FALSE(got.found);
    } else {
        ASSERT_TRUE(got.found);
        EXPECT_EQ(got.start, c.start);
        EXPECT_EQ(got.length, c.length);
    }
}

// Where pmatch would settle for an empty match at offset 0, nematch goes on: "b*" on "abbc" gives
// the two b at offset 1. If nothing but empty matches exist, as for "x*" on "abc", the answer is
// no match.
INSTANTIATE_TEST_SUITE_P(Cases, ReNematch, testing::Values(
    SearchCase{"x*", "abc", -1, 0},
    SearchCase{"b*", "abbc", 1, 2},
    SearchCase{"b*$", "abbb", 1, 3},
    SearchCase{"", "abc", -1, 0},
    SearchCase{"[ \t]+", "a  \tb", 1, 3},
    SearchCase{"^a", "aa", 0, 1},
    SearchCase{"a$", "aa", 1, 1},
    SearchCase{",", "", -1, 0}));

TEST(ReMatch, FindsAMatchAnywhere) {
    // An empty match counts as a match, even in an empty subject.
    EXPECT_TRUE(matches("a*", "zzz"));
    EXPECT_TRUE(matches("", ""));
    EXPECT_TRUE(matches("b", "aaab"));
    EXPECT_FALSE(matches("b", "aaa"));
}

TEST(ReMatch, InitialStateTwoKeepsCaretFromMatching) {
    fa *pfa = mkdfa("^a", 1);
    ASSERT_EQ(pmatch(pfa, "ab"), 1);
    int saved = pfa->initial;
    // pmatch starts from the state in pfa->initial. With state 2 there the start of the string no
    // longer counts as the start of a line, so the caret fails on a subject it matched a moment
    // ago. The field stays changed until someone restores it, hence saved.
    pfa->initial = 2;
    EXPECT_EQ(pmatch(pfa, "ab"), 0);
    pfa->initial = saved;
    EXPECT_EQ(pmatch(pfa, "ab"), 1);
    freefa(pfa);
}

// pmatch agrees with a plain search over every start and length on random
// subjects. (a|b)*a(a|b){5}: the sixth byte from the end of the match is 'a';
// its automaton needs enough states to use the index of state sets.
TEST(ReSearch, ExtentsAgreeWithBruteForceOnRandomText) {
    fa *pfa = mkdfa("(a|b)*a(a|b){5}", 1);
    // A fixed seed repeats the same subjects on each run, so a failure can be reproduced.
    srand(7);
    for (int round = 0; round < 400; round++) {
        std::string subject;
        int n = rand() % 24;
        // The letter c can take no part in a match, so it cuts the subject into separate stretches
        // of a and b.
        for (int i = 0; i < n; i++) subject += "ababc"[rand() % 5];
        long want_start = -1;
        int want_length = -1;
        for (size_t start = 0; start < subject.size() && want_start < 0; start++) {
            // Starts go up and lengths go down, so the first hit is the leftmost and longest. Six
            // is the shortest possible match, one a and five more letters, and the bound also
            // keeps piece[length - 6] inside the piece.
            for (size_t length = subject.size() - start; length >= 6; length--) {
                std::string piece = subject.substr(start, length);
                if (piece.find('c') == std::string::npos && piece[length - 6] == 'a') {
                    want_start = static_cast<long>(start);
                    want_length = static_cast<int>(length);
                    break;
                }
            }
        }
        int found = pmatch(pfa, subject.c_str());
        ASSERT_EQ(found != 0, want_start >= 0) << subject;
        if (found) {
            EXPECT_EQ(matchstart - subject.c_str(), want_start) << subject;
            EXPECT_EQ(matchlength, want_length) << subject;
        }
    }
    // Guards the test itself: with few states built, the random text would not have reached the
    // index of state sets.
    EXPECT_GT(pfa->current, 32);
    freefa(pfa);
}

// Patterns whose searches skip ahead to the bytes that can start a match (one
// byte, or a class): pmatch, nematch and match against a direct search for
// E b* E, E being the pattern's end class.
TEST(ReSearch, SkippingAheadAgreesWithBruteForce) {
    struct Case {
        const char *pattern;
        const char *ends;
    };
    // The subjects are made of a, b, c and x, so the class [^bc] can match just a and x there.
    // That is why its row lists the same ends as [ax].
    for (Case c : {Case{"ab*a", "a"}, Case{"[ax]b*[ax]", "ax"}, Case{"[^bc]b*[^bc]", "ax"}}) {
        fa *anchored = mkdfa(c.pattern, 1);
        fa *unanchored = mkdfa(c.pattern, 0);
        // strchr also finds the terminating NUL of its string, so a zero byte has to be ruled out
        // first.
        auto is_end = [&](char ch) { return ch != 0 && strchr(c.ends, ch) != nullptr; };
        srand(11);
        for (int round = 0; round < 400; round++) {
            std::string subject;
            int n = rand() % 16;
            for (int i = 0; i < n; i++) subject += "abbcx"[rand() % 5];
            long want_start = -1;
            int want_length = 0;
            for (size_t i = 0; i < subject.size() && want_start < 0; i++) {
                if (!is_end(subject[i])) continue;
                // Skips the run of b after a possible start. The byte that ends the run decides
                // the case: an end byte completes the match, anything else rules this start out.
                // No start has two possible lengths, so leftmost and longest need no further
                // search.
                size_t j = i + 1;
                while (j < subject.size() && subject[j] == 'b') j++;
                if (j < subject.size() && is_end(subject[j])) {
                    want_start = static_cast<long>(i);
                    want_length = static_cast<int>(j - i + 1);
                }
            }
            EXPECT_EQ(match(unanchored, subject.c_str()) != 0, want_start >= 0) << c.pattern << " " << subject;
            // Both matchers must agree here because a match has at least two bytes, so nematch has
            // no empty match to refuse.
            for (auto matcher : {pmatch, nematch}) {
                int found = matcher(anchored, subject.c_str());
                ASSERT_EQ(found != 0, want_start >= 0) << c.pattern << " " << subject;
                if (found) {
                    EXPECT_EQ(matchstart - subject.c_str(), want_start) << c.pattern << " " << subject;
                    EXPECT_EQ(matchlength, want_length) << c.pattern << " " << subject;
                }
            }
        }
        freefa(anchored);
        freefa(unanchored);
    }
}

// Literal patterns, whose searches look for the whole literal at once, against
// std::string::find on text full of partial and overlapping occurrences.
TEST(ReSearch, LiteralSearchAgreesWithFind) {
    // The literals overlap themselves in different ways. After a partial match the search must not
    // skip past a start inside it, as with "aab" in "aaab", where the match begins at offset 1.
    for (const char *literal : {"ab", "ba", "aab", "abab", "aaaa", "abba", "babaa"}) {
        fa *anchored = mkdfa(literal, 1);
        fa *unanchored = mkdfa(literal, 0);
        srand(13);
        for (int round = 0; round < 400; round++) {
            std::string subject;
            int n = rand() % 40;
            for (int i = 0; i < n; i++) subject += "aab"[rand() % 3];
            // A literal has one possible length, so the leftmost occurrence is the whole expected
            // answer.
            size_t want = subject.find(literal);
            EXPECT_EQ(match(unanchored, subject.c_str()) != 0, want != std::string::npos) << literal << " " << subject;
            for (auto matcher : {pmatch, nematch}) {
                int found = matcher(anchored, subject.c_str());
                ASSERT_EQ(found != 0, want != std::string::npos) << literal << " " << subject;
                if (found) {
                    EXPECT_EQ(matchstart - subject.c_str(), static_cast<long>(want)) << literal << " " << subject;
                    EXPECT_EQ(matchlength, static_cast<int>(strlen(literal))) << literal << " " << subject;
                }
            }
        }
        freefa(anchored);
        freefa(unanchored);
    }
}

// Long and deep expressions are built in time linear in their size and
// without exhausting the stack.
TEST(ReSearch, LongAndDeepExpressions) {
    std::string many(3000, 'a');
    // The subject holds 3001 a in a row, so the length must stop at exactly 3000. On the next line
    // there are 2999, one too few.
    EXPECT_EQ(search(pmatch, "a{3000}", "x" + many + "a").length, 3000);
    EXPECT_FALSE(search(pmatch, "a{3000}", many.substr(1)).found);
    // A concatenation 300000 deep is no deeper on the stack than a short one.
    EXPECT_FALSE(search(pmatch, "a{300000}", "aab").found);
    std::string stars = "a" + std::string(2000, '*');
    // However many stars are stacked, the pattern still accepts the empty string, which it finds
    // at offset 0 before the b.
    EXPECT_EQ(search(pmatch, stars.c_str(), "bab").length, 0);
    std::string alternatives;
    for (int i = 0; i < 20000; i++) alternatives += "a" + std::to_string(i) + "|";
    alternatives += "zz";
    // At offset 1 the alternatives a1, a19, a199, a1999 and a19999 all match, and the longest, 6
    // bytes, must win. The zz further right starts later and does not count.
    Extent got = search(pmatch, alternatives.c_str(), "xa19999zz");
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.length, 6);
    // A thousand nested groups are still accepted. The next test adds one more and expects a
    // refusal.
    std::string nested = std::string(1000, '(') + "a" + std::string(1000, ')');
    EXPECT_TRUE(matches(nested.c_str(), "ba"));
}

TEST(ReSearch, NestingTooDeepIsRefused) {
    std::string nested = std::string(1001, '(') + "a" + std::string(1001, ')');
    // The statement runs in a child process because mkdfa ends the process here. The expected text
    // is itself a regular expression, so the dots are escaped.
    EXPECT_EXIT(mkdfa(nested.c_str(), 0), testing::ExitedWithCode(2),
                "regular expression too big: out of space in reparse\\.\\.\\.");
}

// fnematch over a real stream; `quantum` and an initial size of 1 force the
// caller's buffer to be regrown while the search reads.
struct StreamSearch {
    bool found;
    std::string buffer;   // up to the NUL after the match, or all that was read
    long start;
    int length;
    std::string rest;     // what the stream still holds
};

// Writes the input to a temporary file, runs fnematch on it and collects the result, the buffer
// and whatever is left on the stream. The quantum is passed straight on to fnematch.
StreamSearch search_stream(const char *pattern, const std::string &input, int quantum = 1) {
    FILE *stream = tmpfile();
    fwrite(input.data(), 1, input.size(), stream);
    rewind(stream);
    fa *pfa = mkdfa(pattern, 1);
    int size = 1;
    // The buffer comes from malloc because fnematch enlarges it through the pointers to buf and
    // size. It still belongs to this function, which frees it at the end.
    char *buf = static_cast<char *>(malloc(size));
    StreamSearch result;
    result.found = fnematch(pfa, stream, &buf, &size, quantum);
    if (result.found) {
        // buf may have moved during the search. matchstart points into the new block, so the
        // offset must be worked out from the updated pointer and before the free.
        result.start = matchstart - buf;
        result.length = matchlength;
        result.buffer.assign(buf, result.start + result.length);
        EXPECT_EQ(buf[result.start + result.length], '\0');
    } else {
        result.start = -1;
        result.length = matchlength;
        // Without a match the buffer is a string of what was read. The length is copied too,
        // because its value after a failure is checked.
        result.buffer.assign(buf, strlen(buf));
    }
    int c;
    while ((c = getc(stream)) != EOF) result.rest += static_cast<char>(c);
    free(buf);
    fclose(stream);
    freefa(pfa);
    return result;
}

TEST(ReFnematch, LeavesTheTextAfterTheMatchOnTheStream) {
    StreamSearch got = search_stream("ab", "xxabyy");
    ASSERT_TRUE(got.found);
    EXPECT_EQ(got.buffer, "xxab");
    EXPECT_EQ(got.start, 2);
    EXPECT_EQ(got.length, 2);
    // The search may have to read beyond the match to know where it ends. Those bytes must be back
    // on the stream for the next reader.
    EXPECT_EQ(got.rest, "yy");
}

TEST(ReFnematch, TakesTheLongestMatchReadingAhead) {
    StreamSearch got = search_stream("\n+", "one\n\n\ntwo\n");
    ASSERT_TRUE(got.found);
    EXPECT_EQ(got.start, 3);
    EXPECT_EQ(got.length, 3);
    EXPECT_EQ(got.rest, "two\n");

    // After x the matcher reads a y in hope of xyz, and the second y ends that hope. It falls back
    // to the single x and returns both y, so the rest is "yyz".
    got = search_stream("x|xyz", "axyyz");
    ASSERT_TRUE(got.found);
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.length, 1);
    EXPECT_EQ(got.rest, "yyz");
}

TEST(ReFnematch, MatchAtEndOfFileAndNoMatch) {
    // The dollar sign can be settled only at end of file, so the whole input is read and nothing
    // is left over.
    StreamSearch got = search_stream("b+$", "aabb");
    ASSERT_TRUE(got.found);
    EXPECT_EQ(got.start, 2);
    EXPECT_EQ(got.length, 2);
    EXPECT_EQ(got.rest, "");

    got = search_stream("zz", "abc");
    EXPECT_FALSE(got.found);
    // After a failed stream search the length is 0, unlike the -1 that pmatch leaves. What was
    // read stays in the buffer.
    EXPECT_EQ(got.length, 0);
    EXPECT_EQ(got.buffer, "abc");
}

TEST(ReFnematch, SearchesAcrossManyBufferRefills) {
    std::string input(30000, 'x');
    input += "--END--";
    input += std::string(5000, 'y');
    // The match lies 30000 bytes in, so small steps refill the buffer many times. The result must
    // not depend on the step. The length is 2 + 3 + 2 = 7.
    for (int quantum : {1, 7, 4096}) {
        StreamSearch got = search_stream("-+END-+", input, quantum);
        ASSERT_TRUE(got.found);
        EXPECT_EQ(got.start, 30000);
        EXPECT_EQ(got.length, 7);
        EXPECT_EQ(got.rest, std::string(5000, 'y'));
    }
}

TEST(ReFnematch, KeepsANulByteReadBeyondTheMatch) {
    // The explicit length of 6 keeps the NUL inside the string. That NUL is the byte read to find
    // the end of "ab", and it must be returned like any other, not taken for the end of the data.
    StreamSearch got = search_stream("ab+", std::string("xab\0yy", 6));
    ASSERT_TRUE(got.found);
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.length, 2);
    EXPECT_EQ(got.rest, std::string("\0yy", 3));
}

TEST(ReTrace, DebugLevelPrintsTheParseAndTheBracketLists) {
    int saved = dbg;
    // dbg has to be set before mkdfa, because the trace is printed while the pattern is compiled.
    // It is a global, so the old value goes back afterwards.
    dbg = 1;
    testing::internal::CaptureStdout();
    fa *pfa = mkdfa("x[a-c\\]]", 1);
    std::string out = testing::internal::GetCapturedStdout();
    dbg = saved;
    EXPECT_EQ(out, "reparse <x[a-c\\]]>\ncclenter: in = |a-c\\]|, out = |abc]|\n");
    freefa(pfa);
}

// Puts compile_time at 0, the phase in which makedfa caches, and restores the old value
// afterwards. The cached automata themselves stay from test to test.
class ReCache : public testing::Test {
protected:
    void SetUp() override {
        saved_phase = compile_time;
        compile_time = 0;
    }
    void TearDown() override { compile_time = saved_phase; }
    int saved_phase = 0;
};

// Compares addresses, so it finds this very automaton and not another with the same pattern. -1
// means it is not in the cache.
int slot_of(fa *pfa) {
    for (int i = 0; i < nfatab; i++)
        if (fatab[i] == pfa) return i;
    return -1;
}

TEST_F(ReCache, ReplacesTheLeastRecentlyReturned) {
    std::vector<fa *> made;
    // Making NFA new patterns fills the cache whatever was in it before, because entries from
    // earlier tests are older and go first. Afterwards p0 is the oldest.
    for (int i = 0; i < NFA; i++) made.push_back(makedfa(("p" + std::to_string(i)).c_str(), 1));
    EXPECT_EQ(nfatab, NFA);
    int p1 = slot_of(made[1]), p2 = slot_of(made[2]);
    // A hit returns the same automaton; the anchored flag is part of the key.
    EXPECT_EQ(makedfa("p0", 1), made[0]);
    // The flags 3 and 1 name the same entry, whereas 0 makes a separate one. These hits also
    // refresh p0, which leaves p1 as the oldest for the next miss.
    EXPECT_EQ(makedfa("p0", 3), made[0]);
    fa *unanchored = makedfa("p1", 0);   // replaces p1, now the oldest
    EXPECT_NE(unanchored, made[1]);
    EXPECT_EQ(slot_of(unanchored), p1);
    fa *next = makedfa("new", 1);        // replaces p2
    EXPECT_EQ(slot_of(next), p2);
    EXPECT_EQ(makedfa("p0", 1), made[0]);
    EXPECT_EQ(match(makedfa("p5", 0), "xp5x"), 1);
}

// Random requests against a model of the rule: a hit is stamped; a miss takes
// the next free slot, or else the slot with the smallest stamp.
TEST_F(ReCache, FollowsTheReplacementRuleOnRandomRequests) {
    struct Slot {
        std::string text;
        int anchored;
        int64_t use;
    };
    std::vector<Slot> model;
    // The model starts as a copy of the present cache and clock, so the test doesn't depend on
    // what ran before it.
    for (int i = 0; i < nfatab; i++) model.push_back({fatab[i]->text, fatab[i]->anchored, fatab[i]->use});
    int64_t clock = faclock;
    srand(3);
    for (int request = 0; request < 3000; request++) {
        // 180 texts with two flags make 360 keys, so 3000 requests bring plenty of repeats as well
        // as misses.
        std::string text = "r" + std::to_string(rand() % 180);
        int anchored = rand() % 2;
        int want = -1;
        for (size_t i = 0; i < model.size(); i++)
            if (model[i].text == text && model[i].anchored == anchored) want = static_cast<int>(i);
        if (want < 0) {
            if (model.size() < static_cast<size_t>(NFA)) {
                model.push_back({text, anchored, 0});
                want = static_cast<int>(model.size()) - 1;
            } else {
                // The clock moves on with every request, so the stamps given here are distinct and
                // the smallest one names a single slot.
                want = 0;
                for (int i = 1; i < NFA; i++)
                    if (model[i].use < model[want].use) want = i;
                model[want] = {text, anchored, 0};
            }
        }
        // A hit and a miss are stamped alike, after the slot is chosen. The model must be updated
        // before makedfa runs, since the checks compare the slot and the stamp the call produced.
        model[want].use = clock++;
        fa *got = makedfa(text.c_str(), anchored);
        ASSERT_EQ(slot_of(got), want) << "request " << request;
        ASSERT_EQ(got->use, model[want].use);
        ASSERT_EQ(got->text, text);
    }
}

TEST_F(ReCache, NothingIsCachedBeforeTheProgramRuns) {
    compile_time = 1;
    fa *first = makedfa("literal", 0);
    fa *second = makedfa("literal", 0);
    // While compile_time is 1 a repeated request compiles again. Such automata are in no slot, so
    // the caller owns them and frees them below.
    EXPECT_NE(first, second);
    EXPECT_EQ(slot_of(first), -1);
    freefa(first);
    freefa(second);
}

struct ErrorCase {
    const char *pattern;
    const char *message;   // a regular expression for the message text
};

class ReErrors : public testing::TestWithParam<ErrorCase> {};

// The child's error output is matched as a regular expression, which is why brackets, braces and
// carets in the messages are escaped.
TEST_P(ReErrors, AreFatalWithStatusTwo) {
    const ErrorCase &c = GetParam();
    EXPECT_EXIT(mkdfa(c.pattern, 0), testing::ExitedWithCode(2), c.message);
}

// The text after "at" is what was still unread: for "a^b" that is b, for "a(" nothing. Long
// patterns are shortened, the unclosed alphabet to its first 20 characters. Bounds that go down,
// as in "a{3,1}", and a third number are refused. A brace with nothing before it to repeat is an
// illegal primary. 3000000000 is more than a 32-bit int can hold and ends as out of space.
INSTANTIATE_TEST_SUITE_P(Messages, ReErrors, testing::Values(
    ErrorCase{"a(", "syntax error in regular expression a\\( at \n"},
    ErrorCase{"(a", "syntax error in regular expression \\(a at \n"},
    ErrorCase{"a^b", "syntax error in regular expression a\\^b at b"},
    ErrorCase{"x^", "syntax error in regular expression x\\^ at \n"},
    ErrorCase{"*a", "illegal primary in regular expression \\*a at a"},
    ErrorCase{"a|*", "illegal primary in regular expression a\\|\\* at \n"},
    ErrorCase{"a[bc", "nonterminated character class a\\[bc\n"},
    ErrorCase{"[abcdefghijklmnopqrstuvwxyz", "nonterminated character class \\[abcdefghijklmnopqrs\n"},
    ErrorCase{"[ab\\", "nonterminated character class \\[ab\\\\\\.\\.\\.\n"},
    ErrorCase{"[[.a", "nonterminated character class \\[\\[\\.a\n"},
    ErrorCase{"a{2", "nonterminated character class a\\{2\n"},
    ErrorCase{"a{3,1}", "illegal repetition expression: class a\\{3,1\\}\n"},
    ErrorCase{"a{1,2,3}", "illegal repetition expression: class a\\{1,2,3\\}\n"},
    ErrorCase{"a{1x}", "illegal repetition expression: class a\\{1x\\}\n"},
    ErrorCase{"{2}a", "illegal primary in regular expression \\{2\\}a at \\{2\\}a"},
    ErrorCase{"^{2}", "illegal primary in regular expression"},
    ErrorCase{"a{3000000000}", "out of space in reg expr a\\{30000000\\.\\.\n"}));

}  // namespace
