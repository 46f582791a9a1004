// Parse tree nodes and the parser state shared by the parser, the bracket compiler and the matchers.
#ifndef ZORX_TREE_H
#define ZORX_TREE_H

#include <cstdint>

#include "regex/bracket.h"

// Token and tree-node codes (non-negative codes are literal characters).
enum : std::int32_t {
    OP_NOP = -1,
    OP_BOL = -2,
    OP_EOL = -3,
    OP_ANYMARK = -4,
    OP_ANY = -5,
    OP_ANYNONL = -6,
    OP_EMPTY = -7,
    OP_NOTHING = -8,
    OP_BRACKET = -9,
    OP_BRACKETREF = -10,
    OP_WORDSTART = -11,
    OP_WORDEND = -12,
    OP_BACKREF = -13,
    OP_END = -14,
    OP_STAR = -17,
    OP_PLUS = -18,
    OP_QUEST = -19,
    OP_INTERVAL = -20,
    OP_GROUP = -21,
    OP_GROUPCLOSE = -22,
    OP_ALT = -33,
    OP_CAT = -34,
};

constexpr std::uint16_t NO_MAXIMUM = 65535;
constexpr unsigned MAX_COUNT = 5100;

// The value travelling with a token or kept in a leaf, group or interval node.
struct zorx_datum {
    zorx_bracket *set = nullptr;  // bracket leaves
    std::uint64_t number = 0;     // group or back-reference number
    std::uint16_t min = 0;        // interval bounds
    std::uint16_t max = 0;
};

struct zorx_tree {
    zorx_tree *left = nullptr;    // only child, or first of two
    zorx_tree *right = nullptr;   // second of two
    zorx_tree *parent = nullptr;
    std::int32_t op = 0;
    zorx_datum datum;
};

inline bool has_one_child(std::int32_t op) { return op <= -16 && op >= -31; }
inline bool has_two_children(std::int32_t op) { return op <= -32 && op >= -47; }

zorx_tree *libzorx_reg1tree(std::int32_t op, zorx_tree *child);
zorx_tree *libzorx_reg2tree(std::int32_t op, zorx_tree *left, zorx_tree *right);
void libzorx_regdeltree(zorx_tree *node, int freesets);

// Parser state, one per compilation.
struct zorx_lexer {
    zorx_datum datum;                 // value of the current token
    const unsigned char *pos;         // position in the pattern
    unsigned char *closed = nullptr;  // per group: 0 while open, 1 once closed
    const zorx_collinfo *coll = nullptr;
    std::uint64_t flags = 0;          // compile flags plus ZORX_HASNFA and the bracket bit
    std::int32_t token = 0;           // current token
    std::int32_t prevtoken = OP_ALT;  // token before the current one
    std::uint64_t maxref = 0;         // highest back-reference number seen
    std::uint64_t opened = 0;         // groups opened so far
    std::uint64_t nclosed = 0;        // groups closed so far
    std::uint64_t closedcap = 0;      // capacity of closed
    std::uint32_t bktflags = 0;       // bracket flags derived from the compile flags
    int error = 0;                    // error code to report
    int mb_max = 4;
};

int nexttoken(zorx_lexer *state);
zorx_tree *parsealt(zorx_lexer *state);
// Compiles a bracket expression from just after "[" into state->datum.set; 0, or -1 with error set.
int compile_bracket(zorx_lexer *state);
// Reads a backslash escape value for octal/hex/control escapes shared with brackets.
// Returns 1 with *value set, 0 if the escape is not one of these, -1 with error set.
int control_escape(zorx_lexer *state, bool in_bracket, std::int32_t *value);

#endif
