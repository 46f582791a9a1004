// The regular-expression parser: text to parse tree.
#pragma once

#include <memory>

#include "re.h"

// A character code that no input can equal: what an octal escape above 255
// decodes to, so that it stays a literal that never matches.
constexpr int NOCHAR = -1;

// One node of a regular-expression parse tree. `op` is the node kind (a
// token code: CHAR, DOT, CCL, CAT, STAR, ...).
struct ReNode {
    int op = 0;
    std::unique_ptr<ReNode> left;     // the operand, or the left operand
    std::unique_ptr<ReNode> right;    // the right operand of CAT and OR
    int code = 0;                     // CHAR: the character code
    std::unique_ptr<CharList> list;   // CCL, NCCL: the explicit list
    int position = -1;                // leaf number, set when the automaton is built
    ReNode *parent = nullptr;         // set when the automaton is built
    bool nullable = false;            // matches the empty string; set with `parent`
    // This node or its nearest ancestor whose parent is STAR or PLUS, or a
    // CAT of which it is the left operand: where climbing to the root next
    // adds positions. Null when there is none. Set with `parent`.
    ReNode *climb = nullptr;

    ReNode() = default;
    ReNode(const ReNode &) = delete;
    ReNode &operator=(const ReNode &) = delete;
    // Frees the subtree without recursion, however deep it is.
    ~ReNode();
    // Nodes are recycled through a free list: a pattern compiled at run time
    // makes and frees a tree each time.
    static void *operator new(size_t size);
    static void operator delete(void *node);
};

// Parses `text`; errors are fatal.
std::unique_ptr<ReNode> reparse(const char *text);
// Next token of the text being lexed.
int relex();
// Decodes the collected text of a bracket expression into its list.
std::unique_ptr<CharList> cclenter(const char *collected);
// Frees the rewritten copy of the text that brace repetitions made.
void free_rewritten_text();
