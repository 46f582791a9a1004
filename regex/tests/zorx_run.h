// Test helpers: compile and match through the public entries, results as short strings.
#ifndef ZORX_TESTS_ZORX_RUN_H
#define ZORX_TESTS_ZORX_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "regex/dfa.h"
#include "regex/nfa.h"
#include "regex/zorx.h"

namespace zorx_test {

// Extended syntax as a caller would select it.
constexpr std::uint64_t ERE = ZORX_ALTBAR | ZORX_PLUS | ZORX_QUEST | ZORX_BRACES | ZORX_PARENS | ZORX_ANCHORS;
constexpr std::uint64_t BRE = 0;

// "nomatch", "E<code>" for a compile failure, or the written entries as "s,e s,e ...".
inline std::string format_entries(int code, const std::vector<zorx_match> &m, std::size_t n)
{
    if (code == ZORX_NOMATCH)
        return "nomatch";
    if (code != 0)
        return "X" + std::to_string(code);
    std::string out;
    for (std::size_t k = 0; k < n; k++) {
        if (k)
            out += ' ';
        out += std::to_string(m[k].start) + "," + std::to_string(m[k].end);
    }
    return out.empty() ? "match" : out;
}

// The library has no free entry; tests release records through the matchers' own deleters.
inline void release(zorx_regex &re)
{
    libzorx_regdeldfa(re.dfa);
    libzorx_regdelnfa(re.nfa);
    re.dfa = nullptr;
    re.nfa = nullptr;
}

inline std::string run(const char *pattern, std::uint64_t cflags, const std::string &subject, std::uint64_t nmatch,
                       int eflags = 0)
{
    zorx_regex re;
    int c = libzorx_regcomp(&re, pattern, static_cast<int>(cflags));
    if (c != 0)
        return "E" + std::to_string(c);
    std::vector<zorx_match> m(nmatch + 1, zorx_match{-9, -9});
    int code = libzorx_regexec(&re, subject.c_str(), nmatch, m.data(), eflags);
    release(re);
    std::size_t shown = 0;
    while (shown < nmatch && m[shown].start != -9)
        shown++;
    return format_entries(code, m, shown);
}

inline int compile_code(const char *pattern, std::uint64_t cflags)
{
    zorx_regex re;
    int code = libzorx_regcomp(&re, pattern, static_cast<int>(cflags));
    if (code == 0)
        release(re);
    return code;
}

}  // namespace zorx_test

#endif
