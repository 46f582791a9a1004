// The compile entry: parse, then build the matchers the pattern needs.
#include <cstdlib>
#include <new>

#include "compat/ident.h"
#include "regex/dfa.h"
#include "regex/nfa.h"
#include "regex/tree.h"
#include "regex/zorx.h"

// Compiles a pattern into a record: the parse tree is wrapped as group 0, joined to an end marker,
// handed to the matcher builders and then freed. The lexer state lives only for the call and
// carries flags, group counts and errors between the steps.
SUITE_IDENT(libzorx, "@(#)libzorx.sl\t1.27 (quillon) 6/26/05");

namespace {

int compile(zorx_regex *re, const unsigned char *p, std::uint64_t cflags, zorx_lexer &st)
{
    if ((cflags & ZORX_ALTBAR) && *p == '|')
        p++;
    st.pos = p;
    st.flags = cflags;
    st.token = OP_ALT;
    st.mb_max = 4;
    if (nexttoken(&st) != 0)
        return st.error != 0 ? st.error : ZORX_ESPACE;
    if (st.token == OP_END)
        return ZORX_EEMPTY;
    zorx_tree *tree = parsealt(&st);
    if (tree == nullptr)
        return st.error != 0 ? st.error : ZORX_ESPACE;
    if (st.token != OP_END) {
        libzorx_regdeltree(tree, 1);
        return ZORX_EPAREN;
    }
    // ZORX_NOSUB drops group 0 only when st.maxref is zero.
    if (!(cflags & ZORX_NOSUB) || st.maxref != 0) {
        tree = libzorx_reg1tree(OP_GROUP, tree);
        if (tree == nullptr)
            return ZORX_ESPACE;
        tree->datum.number = 0;
    }
    zorx_tree *end = libzorx_reg1tree(OP_END, nullptr);
    if (end == nullptr) {
        libzorx_regdeltree(tree, 1);
        return ZORX_ESPACE;
    }
    tree = libzorx_reg2tree(OP_CAT, tree, end);
    if (tree == nullptr)
        return ZORX_ESPACE;

    // The record is first written here, so earlier failures leave it untouched.
    re->nsub = st.opened;
    re->flags = st.flags & ~std::uint64_t{7};
    re->dfa = nullptr;
    re->nfa = nullptr;
    re->coll = nullptr;
    re->mb_max = 4;
    bool groups_wanted = re->nsub != 0 && !(cflags & (ZORX_NOSUB | ZORX_ONESUB));
    bool needs_nfa = (st.flags & ZORX_HASNFA) != 0;
    int result = 0;
    try {
        // Both matchers can be built: "a\(b\)c" gets an NFA to fill its group and a DFA to find
        // the start quickly. A pattern that needs the NFA gets no DFA.
        if (groups_wanted || needs_nfa) {
            re->flags |= ZORX_HASNFA;
            result = libzorx_regnfacomp(re, tree, &st);
        }
        if (result == 0 && !needs_nfa) {
            re->flags |= ZORX_HASDFA;
            result = libzorx_regdfacomp(re, tree, &st);
        }
    } catch (const std::bad_alloc &) {
        result = ZORX_ESPACE;
    }
    libzorx_regdeltree(tree, 1);
    if (result != 0) {
        libzorx_regdelnfa(re->nfa);
        re->nfa = nullptr;
        libzorx_regdeldfa(re->dfa);
        re->dfa = nullptr;
    }
    return result;
}

}  // namespace

int libzorx_regcomp(zorx_regex *re, const char *pattern, int cflags)
{
    zorx_lexer st;
    // Going through uint32_t keeps a negative cflags from being sign-extended into the upper flag
    // bits.
    int result = compile(re, reinterpret_cast<const unsigned char *>(pattern),
                         static_cast<std::uint32_t>(cflags), st);
    std::free(st.closed);
    if (result == 0)
        return 0;
    if (st.datum.set != nullptr && st.token == OP_BRACKET)
        bktdelete(st.datum.set);
    return result;
}
