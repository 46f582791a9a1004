// The execute entries: clamp the match count and choose the matcher.
#include <algorithm>

#include "regex/dfa.h"
#include "regex/nfa.h"
#include "regex/zorx.h"

int libzorx_regexec_from(zorx_regex *re, const char *string, std::uint64_t start, std::uint64_t nmatch,
                         zorx_match *match, int eflags)
{
    std::uint64_t flags = (static_cast<std::uint64_t>(eflags) & (ZORX_NOTBOL | ZORX_NOTEOL | ZORX_NOEMPTYSTART)) |
                          (re->flags & (ZORX_LONGSUB | ZORX_NEWLINE | ZORX_ICASE));
    std::uint64_t count;
    if (nmatch == 0 || (re->flags & ZORX_NOSUB))
        count = 0;
    else if (re->flags & ZORX_ONESUB)
        count = 1;
    else
        count = std::min(nmatch, re->nsub + 1);
    const auto *s = reinterpret_cast<const unsigned char *>(string);
    auto begin = static_cast<std::int64_t>(start);
    if (re->dfa != nullptr && count < 2)
        return libzorx_regdfaexec(re->dfa, {s, match, count, flags, begin});
    if (re->nfa == nullptr)
        return ZORX_NOMATCH;
    nfa_args args{s, match, count, flags, re->mb_max};
    args.begin = begin;
    if (re->dfa != nullptr) {
        // The DFA finds where the leftmost-longest match starts (or that there is none) at a
        // fraction of the cost; the NFA then only has to fill the groups of the match there.
        zorx_match whole;
        int found = libzorx_regdfaexec(re->dfa, {s, &whole, 1, flags, begin});
        if (found != 0)
            return found;
        args.only_start = whole.start;
    }
    return libzorx_regnfaexec(re->nfa, args);
}

int libzorx_regexec(zorx_regex *re, const char *string, std::uint64_t nmatch, zorx_match *match, int eflags)
{
    return libzorx_regexec_from(re, string, 0, nmatch, match, eflags);
}
