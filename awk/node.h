// The syntax tree: nodes, their makers and the list helpers of the grammar.
#pragma once

#include <cstdint>

struct Cell;

// Node kinds.
enum : int { NODE_VALUE = 1, NODE_STATEMENT = 2, NODE_EXPRESSION = 3 };

struct Node {
    int nodekind;   // NODE_VALUE, NODE_STATEMENT or NODE_EXPRESSION
    Node *next;     // next node of a list
    int line;       // source line when the node was made
    int op;         // token code; 0 for a value node
    Node *args[1];  // children: allocated with exactly as many slots as asked
};

// A child slot holding a small integer, a cell, a string or an automaton.
inline Node *itonp(intptr_t i) { return reinterpret_cast<Node *>(i); }
inline int ptoi(const void *p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
template <class T> Node *tonode(T *p) { return reinterpret_cast<Node *>(p); }
inline Cell *nodecell(const Node *value_node) { return reinterpret_cast<Cell *>(value_node->args[0]); }

// Ranges of a program: at most this many pat,pat items.
constexpr int MAX_RANGES = 50;

Node *nodealloc(int n);
Node *stmt1(int op, Node *a);
Node *stmt2(int op, Node *a, Node *b);
Node *stmt3(int op, Node *a, Node *b, Node *c);
Node *stmt4(int op, Node *a, Node *b, Node *c, Node *d);
Node *expr1(int op, Node *a);
Node *expr2(int op, Node *a, Node *b);
Node *expr3(int op, Node *a, Node *b, Node *c);
Node *expr4(int op, Node *a, Node *b, Node *c, Node *d);
Node *valuenode(Cell *cell, int subkind);
Node *recordnode();
Node *tostatement(Node *node);
Node *asarray(Node *node);
Node *pairpattern(Node *first, Node *second, Node *action);
Node *linklist(Node *a, Node *b);
void definefunc(Cell *cell, Node *parameters, Node *body);
int argindex(const char *name);

// Grammar helpers.
Node *truthnode(Node *node);
void checkfuncname(Cell *cell);
void checkparam(Node *list, Cell *cell);
bool isconstant(const Node *node);  // a value node of sub-kind SUB_CONSTANT
