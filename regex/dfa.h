// The lazy DFA: position automaton whose states are made when a scan first needs them.
#ifndef ZORX_DFA_H
#define ZORX_DFA_H

#include <cstdint>
#include <vector>

#include "regex/tree.h"
#include "regex/zorx.h"

constexpr int DFA_SLOTS = 32;
constexpr unsigned char STOP_SKIP = 4;  // stop flag of the initial state when the scan may skip from it

// Transition columns: byte values, then characters that are never bytes.
enum : int {
    COL_LINEEND = 256,  // the line-end mark fed for a newline under ZORX_NEWLINE
    COL_INVALID = 257,  // a byte that starts no valid character
    COL_NUL_NOTEOL = 258,  // the terminating NUL when ZORX_NOTEOL is set
    COL_NUL = 259,         // the terminating NUL otherwise; byte column 0 stays empty
    DFA_COLUMNS = 260,
};

struct dfa_position {
    zorx_bracket *set = nullptr;  // bracket positions
    std::uint32_t nfollow = 0;    // size of the follow set
    std::uint64_t followat = 0;   // start of the follow set in the pool
    std::int32_t op = 0;          // leaf code
};

struct zorx_dfa {
    std::vector<unsigned char> marks;       // one per position, to collect sets without duplicates
    std::vector<std::uint32_t> follow;      // follow pool, each set ascending
    std::vector<std::uint32_t> sets;        // state pool: the ascending position lists of the states
    std::vector<std::uint32_t> work;        // list being built for the next state
    std::vector<dfa_position> posns;        // position entries
    std::vector<zorx_bracket *> owned_sets; // sets taken over from the tree
    std::uint32_t npos[DFA_SLOTS] = {};     // positions in each state's list
    std::uint64_t setat[DFA_SLOTS] = {};    // where each list starts in sets
    unsigned char accept[DFA_SLOTS] = {};   // 1 when the list holds the end position
    unsigned char hopeless[DFA_SLOTS] = {}; // 1 when no later character can ever lead to acceptance
    std::uint64_t hash[DFA_SLOTS] = {};     // hash of each state's list, to find states fast
    char skip[17] = {};                     // bytes that leave the initial state, when few; else empty
    bool can_start[128] = {};               // ASCII bytes that some match can begin with
    bool stop[256] = {};                    // with skip: the bytes a scan in the initial state stops at
    unsigned char anchored = 0;             // anchored start state
    unsigned char anchoredbol = 0;          // anchored start state at a line start
    unsigned char bolstate = 1;             // initial state after the line-start mark
    unsigned char nkeep = 2;                // slots kept by a flush
    unsigned char nstates = 0;              // slots in use
    unsigned char noteol = 0;               // ZORX_NOTEOL of the current match
    bool newline = false;                   // ZORX_NEWLINE: "^" may follow any newline
    unsigned char trans[DFA_SLOTS][256] = {};  // state number (slot + 1) by byte value, 0 when not computed
    unsigned char extra[DFA_SLOTS][DFA_COLUMNS - 256] = {};  // the same for the columns beyond the bytes
    unsigned char stopflags[DFA_SLOTS] = {};   // per slot: 1 accepting, 2 hopeless, STOP_SKIP (for the byte loop)
};

int libzorx_regdfacomp(zorx_regex *re, zorx_tree *tree, zorx_lexer *state);

// Computes the state reached from slot on c, caching it in column col (-1: never cached).
// Returns the slot; throws std::bad_alloc when memory runs out.
int regtrans(zorx_dfa *dfa, int slot, std::int32_t c, int col);

struct dfa_args {
    const unsigned char *string;
    zorx_match *match;
    std::uint64_t count;  // 0: decide; 1: extent
    std::uint64_t flags;  // working flag word
    std::int64_t begin = 0;  // offset where the search starts; the bytes before it are context
};
int libzorx_regdfaexec(zorx_dfa *dfa, const dfa_args &args);
void libzorx_regdeldfa(zorx_dfa *dfa);

#endif
