// Making tree nodes, and the helpers of the grammar's actions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awk.h"

namespace {

// The last nodes of the lists that linklist built most recently, so that a
// long statement list grows in linear time even while the lists of its
// statements are built in between. Nodes are never unlinked, so a remembered
// node stays in its list and the end is found from it.
struct ListEnd {
    // Null in an unused slot; linklist turns null lists away first, so such a slot is never
    // matched.
    Node *head;
    // Some node of the list, not surely its last, so linklist still walks on from it.
    Node *tail;
};
constexpr int LIST_ENDS = 8;
ListEnd listends[LIST_ENDS];  // the most recently grown list first

// A node of the list that starts at head, as far along as is known.
Node *knownend(Node *head)
{
    for (const ListEnd &e : listends)
        if (e.head == head)
            return e.tail;
    return head;
}

// Moves the entry to the front. With heads A, B, C, remembering C shifts A and B back and gives C,
// A, B. A new head pushes out the entry in the last slot, which only costs a longer walk later.
void rememberend(Node *head, Node *tail)
{
    int i = 0;
    while (i < LIST_ENDS - 1 && listends[i].head != head)
        i++;
    for (; i > 0; i--)
        listends[i] = listends[i - 1];
    listends[0] = {head, tail};
}

Node *makenode(int kind, int op, std::initializer_list<Node *> children)
{
    Node *x = nodealloc(static_cast<int>(children.size()));
    x->nodekind = kind;
    x->op = op;
    int i = 0;
    for (Node *child : children)
        x->args[i++] = child;
    return x;
}

// The other files read these cells' slots directly, so none may become a
// function or an array.
bool isbuiltinvariable(const Cell *c)
{
    const Cell *const cells[] = {fsloc, rsloc, ofsloc, orsloc, nfloc, nrloc, fnrloc, subseploc,
                                 rstartloc, rlengthloc, argcloc};
    // Cells are compared by address, so a cell that merely shares a name does not count.
    for (const Cell *builtin : cells)
        if (c == builtin)
            return true;
    return &c->strval == OFMT || &c->strval == CONVFMT || &c->strval == FILENAME;
}

}  // namespace

// Node already holds one child slot, so n = 3 adds room for two more. The slots are left unset and
// the caller must fill them; makenode does so in argument order.
Node *nodealloc(int n)
{
    auto *x = static_cast<Node *>(std::malloc(sizeof(Node) + (n - 1) * sizeof(Node *)));
    if (x == nullptr)
        fatal("out of space in nodealloc");
    x->nodekind = 0;
    x->next = nullptr;
    x->line = lineno;
    x->op = 0;
    return x;
}

Node *stmt1(int op, Node *a) { return makenode(NODE_STATEMENT, op, {a}); }
Node *stmt2(int op, Node *a, Node *b) { return makenode(NODE_STATEMENT, op, {a, b}); }
Node *stmt3(int op, Node *a, Node *b, Node *c) { return makenode(NODE_STATEMENT, op, {a, b, c}); }
Node *stmt4(int op, Node *a, Node *b, Node *c, Node *d) { return makenode(NODE_STATEMENT, op, {a, b, c, d}); }
Node *expr1(int op, Node *a) { return makenode(NODE_EXPRESSION, op, {a}); }
Node *expr2(int op, Node *a, Node *b) { return makenode(NODE_EXPRESSION, op, {a, b}); }
Node *expr3(int op, Node *a, Node *b, Node *c) { return makenode(NODE_EXPRESSION, op, {a, b, c}); }
Node *expr4(int op, Node *a, Node *b, Node *c, Node *d) { return makenode(NODE_EXPRESSION, op, {a, b, c, d}); }

// The kinds are written into the cell, not the node, so nodes that share a cell all see the latest
// sub-kind. isconstant reads it from there.
Node *valuenode(Cell *cell, int subkind)
{
    cell->kind = VALUE_CELL;
    cell->subkind = static_cast<unsigned char>(subkind);
    return makenode(NODE_VALUE, 0, {tonode(cell)});
}

Node *recordnode() { return expr1(INDIRECT, valuenode(zerocell, SUB_UNKNOWN)); }

Node *tostatement(Node *node)
{
    if (node == nullptr)  // after a syntax error
        return node;
    node->nodekind = NODE_STATEMENT;
    return node;
}

// Converts the cell in place on its first use as an array, dropping its scalar value; a cell that
// is already an array keeps its table.
Node *asarray(Node *node)
{
    if (node->nodekind != NODE_VALUE)
        return node;
    Cell *c = nodecell(node);
    if (c->flags & FCN) {
        syntaxerror("%s is a function, not an array", c->name);
    } else if (isbuiltinvariable(c)) {
        syntaxerror("%s is a built-in variable, not an array", c->name);
    } else if ((c->flags & ARR) == 0) {
        // DONTFREE marks a string that must not be released here.
        if ((c->flags & (STR | DONTFREE)) == STR)
            std::free(c->strval);
        // The table's address takes over the strval slot, so the flags are replaced as a whole: a
        // leftover STR would let the table pass for text.
        c->strval = reinterpret_cast<char *>(makesymtab(NSYMTAB));
        c->flags = ARR;
    }
    return node;
}

Node *pairpattern(Node *first, Node *second, Node *action)
{
    // The range's number is the count before the increment: 0 for the first range, 49 for the
    // fiftieth. The next one is reported as over the limit.
    Node *x = stmt4(PASTAT2, first, second, action, itonp(rangecount));
    if (rangecount++ >= MAX_RANGES)
        syntaxerror("limited to %d pat,pat statements", MAX_RANGES);
    return x;
}

// Appends b to a in place and returns the head of the result. The two must be separate lists:
// joining a list to itself would make a ring, and the walk below would never end.
Node *linklist(Node *a, Node *b)
{
    if (errorflag)
        return a;
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    Node *last = knownend(a);
    while (last->next != nullptr)
        last = last->next;
    last->next = b;
    // b may be a whole list, so its own end becomes the end of the joined one.
    for (last = knownend(b); last->next != nullptr; last = last->next)
        ;
    rememberend(a, last);
    return a;
}

void definefunc(Cell *cell, Node *parameters, Node *body)
{
    if (cell->flags & ARR) {
        syntaxerror("`%s' is an array name and a function name", cell->name);
        return;
    }
    if (isbuiltinvariable(cell)) {
        syntaxerror("`%s' is a built-in variable and a function name", cell->name);
        return;
    }
    int count = 0;
    for (Node *p = parameters; p != nullptr; p = p->next) {
        // Checked before the cell is touched, so a rejected definition leaves it as it was.
        if (std::strcmp(nodecell(p)->name, cell->name) == 0) {
            syntaxerror("`%s' is both function name and argument name", cell->name);
            return;
        }
        count++;
    }
    // From here strval holds the body and numval the parameter count.
    cell->flags = FCN;
    cell->strval = reinterpret_cast<char *>(body);
    cell->numval = count;
    if (dbg)
        std::printf("defining func %s (%d args)\n", cell->name, count);
}

int argindex(const char *name)
{
    int i = 0;
    for (Node *p = paramlist; p != nullptr; p = p->next, i++)
        if (std::strcmp(nodecell(p)->name, name) == 0)
            return i;
    return -1;
}

// Comparisons and logical operators pass through unchanged; anything else, including a value node
// with its op of 0, becomes a comparison "node != nullnode".
Node *truthnode(Node *node)
{
    if (node == nullptr)  // after a syntax error
        return node;
    switch (node->op) {
    case EQ: case GE: case GT: case LE: case LT: case NE: case NOT: case AND: case BOR:
        return node;
    default:
        return expr2(NE, node, nullnode);
    }
}

void checkfuncname(Cell *cell)
{
    if (cell->flags & ARR)
        syntaxerror("%s is an array, not a function", cell->name);
    else if (cell->flags & FCN)
        syntaxerror("you can't define function %s more than once", cell->name);
    curfname = cell->name;
}

// Call this before the cell's own node joins the list, or the cell would be found as its own
// duplicate.
void checkparam(Node *list, Cell *cell)
{
    for (Node *p = list; p != nullptr; p = p->next) {
        if (std::strcmp(nodecell(p)->name, cell->name) == 0) {
            syntaxerror("duplicate argument %s", cell->name);
            return;
        }
    }
}

bool isconstant(const Node *node)
{
    // The kind is tested before nodecell, since only a value node has a cell in args[0].
    return node != nullptr && node->nodekind == NODE_VALUE && nodecell(node)->subkind == SUB_CONSTANT;
}
