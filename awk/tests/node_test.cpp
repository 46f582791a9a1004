// Tree makers and list helpers: list order, truth wrapping, arrays, functions.
#include <gtest/gtest.h>

#include <vector>

#include "awk.h"

namespace {

// Builds small syntax trees by hand and checks their shape, without parsing or running a program.
// Statement nodes that carry an integer tag stand in for real statements, so the order of a linked
// list can be read back as a vector of numbers. The makers read globals such as lineno, errorflag
// and paramlist. SetUp clears errorflag before each test; a test that sets one of the other two
// puts it back itself.
class NodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (globaltab == nullptr) {
            globaltab = makesymtab(1);
            initvars();
        }
    }
    // One test leaves errorflag at 2, which would stop linklist from linking in those that follow.
    void SetUp() override { errorflag = 0; }
    // The tag travels in the child pointer through itonp and comes back through ptoi in tags. It
    // is not an address and must not be followed.
    static Node *leaf(int tag) { return stmt1(NEXT, itonp(tag)); }
    static std::vector<int> tags(Node *list)
    {
        std::vector<int> out;
        for (Node *p = list; p != nullptr; p = p->next)
            out.push_back(ptoi(p->args[0]));
        return out;
    }
};

TEST_F(NodeTest, LinklistKeepsOrderThroughNestedAndInterleavedLists)
{
    Node *outer = linklist(leaf(1), leaf(2));
    Node *inner = linklist(leaf(10), leaf(11));
    outer = linklist(outer, leaf(3));
    inner = linklist(inner, leaf(12));
    outer = linklist(outer, inner);  // a block flattened into its parent
    outer = linklist(outer, leaf(4));
    Node *other = linklist(leaf(20), nullptr);
    // A null on either side yields the other list, so an empty statement adds nothing.
    other = linklist(nullptr, other);
    outer = linklist(outer, linklist(other, leaf(21)));
    outer = linklist(outer, leaf(5));
    EXPECT_EQ(tags(outer), (std::vector<int>{1, 2, 3, 10, 11, 12, 4, 20, 21, 5}));
}

TEST_F(NodeTest, LinklistKeepsOrderWhenMoreListsGrowThanItRemembers)
{
    // Twelve lists grow in turn, so a list's last node has to be found again after eleven others
    // were extended. Tags show which list a node belongs to: list 3 must read 300 to 305.
    std::vector<Node *> lists;
    for (int i = 0; i < 12; i++)
        lists.push_back(leaf(100 * i));
    for (int round = 1; round <= 5; round++)
        for (int i = 0; i < 12; i++)
            lists[i] = linklist(lists[i], leaf(100 * i + round));
    for (int i = 0; i < 12; i++) {
        std::vector<int> want;
        for (int round = 0; round <= 5; round++)
            want.push_back(100 * i + round);
        EXPECT_EQ(tags(lists[i]), want) << "list " << i;
    }
}

TEST_F(NodeTest, LinklistStopsLinkingAfterASyntaxError)
{
    Node *a = leaf(1);
    errorflag = 2;
    EXPECT_EQ(linklist(a, leaf(2)), a);
    EXPECT_EQ(a->next, nullptr);
    // With errorflag set the first argument comes back untouched, even when it is null and the
    // second is not.
    EXPECT_EQ(linklist(nullptr, a), nullptr);
}

TEST_F(NodeTest, TruthnodeWrapsAllButComparisonsAndBooleans)
{
    for (int op : {EQ, GE, GT, LE, LT, NE, NOT, AND, BOR}) {
        Node *x = expr2(op, nullptr, nullptr);
        EXPECT_EQ(truthnode(x), x) << tokenname(op);
    }
    // The wrapper compares the expression with nullnode using NE. MATCH and INTEST are wrapped as
    // well, although they too answer yes or no.
    for (int op : {MATCH, INTEST, ADD, CAT, CALL}) {
        Node *x = expr2(op, nullptr, nullptr);
        Node *t = truthnode(x);
        EXPECT_EQ(t->op, NE) << tokenname(op);
        EXPECT_EQ(t->args[0], x);
        EXPECT_EQ(t->args[1], nullnode);
    }
    Node *value = valuenode(setsymtab("tv", "", 0, STR | NUM, globaltab), SUB_VARIABLE);
    EXPECT_EQ(truthnode(value)->op, NE);
}

TEST_F(NodeTest, MakersSetKindOperatorChildrenAndLine)
{
    lineno = 7;
    Node *s = stmt3(IF, itonp(1), itonp(2), nullptr);
    EXPECT_EQ(s->nodekind, NODE_STATEMENT);
    EXPECT_EQ(s->op, IF);
    EXPECT_EQ(s->line, 7);
    EXPECT_EQ(ptoi(s->args[1]), 2);
    Node *e = expr4(SPLIT, nullptr, nullptr, nullptr, itonp(REGEXPR));
    EXPECT_EQ(e->nodekind, NODE_EXPRESSION);
    EXPECT_EQ(ptoi(e->args[3]), REGEXPR);
    EXPECT_EQ(tostatement(e)->nodekind, NODE_STATEMENT);
    Node *record = recordnode();
    EXPECT_EQ(record->op, INDIRECT);
    EXPECT_EQ(nodecell(record->args[0]), zerocell);
    // A new node is made per call, since nodes carry their own next link and line.
    EXPECT_NE(recordnode(), record);
    lineno = 1;
}

TEST_F(NodeTest, AsarrayMakesAVariableAnArrayOnce)
{
    Cell *c = setsymtab("arrayvar", "", 0, STR | NUM, globaltab);
    Node *v = valuenode(c, SUB_VARIABLE);
    asarray(v);
    EXPECT_EQ(c->flags, ARR);
    SymbolTable *table = arraytable(c);
    EXPECT_EQ(table->size, NSYMTAB);
    asarray(v);
    // A second call must keep the table, or elements already stored would be lost.
    EXPECT_EQ(arraytable(c), table);
    Node *arg = expr1(ARG, itonp(0));
    // A parameter node holds an index rather than a cell, so there is nothing to convert and it
    // comes back as it is.
    EXPECT_EQ(asarray(arg), arg);
}

TEST_F(NodeTest, DefinefuncCountsParametersAndArgindexFindsThem)
{
    Cell *f = setsymtab("func1", "", 0, STR | NUM, globaltab);
    Node *params = linklist(valuenode(setsymtab("p", "", 0, STR | NUM, globaltab), SUB_VARIABLE),
                            valuenode(setsymtab("q", "", 0, STR | NUM, globaltab), SUB_VARIABLE));
    // argindex searches this global list by name and gives the position from 0, or -1 for a name
    // that is not a parameter.
    paramlist = params;
    EXPECT_EQ(argindex("p"), 0);
    EXPECT_EQ(argindex("q"), 1);
    EXPECT_EQ(argindex("r"), -1);
    paramlist = nullptr;
    Node *body = stmt1(RETURN, nullptr);
    definefunc(f, params, body);
    EXPECT_EQ(f->flags, FCN);
    // A function cell keeps its parameter count in numval.
    EXPECT_EQ(f->numval, 2);
    EXPECT_EQ(functionbody(f), body);
    EXPECT_EQ(errorflag, 0);
}

}  // namespace
