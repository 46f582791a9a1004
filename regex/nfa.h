// The NFA matcher: a graph walked by match contexts that advance in step, with group offsets.
#ifndef ZORX_NFA_H
#define ZORX_NFA_H

#include <cstdint>
#include <vector>

#include "regex/tree.h"
#include "regex/zorx.h"

constexpr std::int32_t NO_NODE = -1;

struct nfa_node {
    std::int32_t op = OP_NOP;     // tree code; -33 plain branch, -34 loop guard, -22 group close
    std::int32_t next = NO_NODE;  // successor, NO_NODE only after the end node
    std::int32_t alt = NO_NODE;   // branch and loop nodes: the alternative path
    std::uint64_t group = 0;      // group and back-reference nodes
    zorx_bracket *set = nullptr;  // bracket nodes
    std::uint16_t min = 0;        // interval counter: remaining minimum and maximum passes
    std::uint16_t max = 0;
};

struct zorx_nfa {
    std::vector<nfa_node> nodes;             // the graph
    std::int32_t graph = NO_NODE;            // first node
    std::vector<zorx_bracket *> owned_sets;  // sets taken over from the tree
    std::uint64_t nslots = 0;                // group slots each context holds
    std::uint64_t refslots = 0;              // maxref + 1, or 0 without back-references
    std::uint64_t inuse = 0;                 // slots maintained in the current match
    std::int32_t firstlit = 0;               // literal every match begins with, -2 for "^", 0 unknown
    std::uint32_t maxdepth = 1;              // deepest loop nesting, plus one for a waiting back-reference
    std::int64_t anchored = -1;              // groups 1..anchored open only where the match starts; -1 unknown

    // Match contexts live in one arena of fixed-size records, reused across calls.
    std::vector<std::int64_t> arena;
    std::size_t stride = 0;                 // words per context
    std::vector<std::uint32_t> freelist;    // free context records
    std::vector<std::uint32_t> current;     // contexts at this position
    std::vector<std::uint32_t> following;   // contexts for the next position
    // Contexts of the next list by loop state, to find those that share a future.
    struct state_bucket {
        std::uint32_t stamp = 0;  // generation the bucket belongs to
        std::uint32_t head = 0;   // first context with this state hash
        std::uint64_t hash = 0;
    };
    std::vector<state_bucket> buckets;  // open addressing, a power of two in size
    std::size_t bucket_count = 0;       // buckets of the current generation in use
    std::uint32_t generation = 0;
};

int libzorx_regnfacomp(zorx_regex *re, zorx_tree *tree, zorx_lexer *state);

struct nfa_args {
    const unsigned char *string;
    zorx_match *match;
    std::uint64_t count;  // clamped match count
    std::uint64_t flags;  // working flag word
    int mb_max;
    std::int64_t only_start = -1;  // when not negative: the one offset where the match starts
    std::int64_t begin = 0;        // offset where the search starts; the bytes before it are context
};
int libzorx_regnfaexec(zorx_nfa *nfa, const nfa_args &args);
void libzorx_regdelnfa(zorx_nfa *nfa);

#endif
