// Building the NFA graph from the parse tree.
#include "regex/nfa.h"

#include <algorithm>

namespace {

// A fragment of the graph, entered at first and left through last, whose next is still unset for
// the caller to link.
struct piece {
    std::int32_t first;
    std::int32_t last;
    bool empty;  // can match the empty string
};

struct builder {
    zorx_nfa *nfa;
    std::uint32_t depth = 0;

    std::int32_t add(std::int32_t op)
    {
        // Growing the vector can move the nodes, so build keeps indexes, not references, across
        // its recursive calls.
        nfa->nodes.emplace_back();
        nfa->nodes.back().op = op;
        return static_cast<std::int32_t>(nfa->nodes.size() - 1);
    }
    void link(std::int32_t from, std::int32_t to) { nfa->nodes[from].next = to; }

    piece single(std::int32_t op, bool empty)
    {
        std::int32_t n = add(op);
        return {n, n, empty};
    }

    piece build(zorx_tree *t)
    {
        switch (t->op) {
        case OP_CAT: {
            piece l = build(t->left);
            piece r = build(t->right);
            link(l.last, r.first);
            return {l.first, r.last, l.empty && r.empty};
        }
        case OP_ALT: {
            std::int32_t branch = add(OP_ALT);
            piece l = build(t->left);
            piece r = build(t->right);
            std::int32_t join = add(OP_NOP);
            nfa->nodes[branch].next = l.first;
            nfa->nodes[branch].alt = r.first;
            link(l.last, join);
            link(r.last, join);
            return {branch, join, l.empty || r.empty};
        }
        case OP_GROUP: {
            std::int32_t open = add(OP_GROUP);
            nfa->nodes[open].group = t->datum.number;
            piece body = build(t->left);
            std::int32_t close = add(OP_GROUPCLOSE);
            nfa->nodes[close].group = t->datum.number;
            link(open, body.first);
            link(body.last, close);
            return {open, close, body.empty};
        }
        case OP_STAR:
        case OP_PLUS: {
            piece body = loop_body(t->left, true);
            // A pass that consumes nothing would circle a plain branch forever at one position. A
            // body that can be empty, as in (a|)*, therefore gets OP_CAT, where the matcher
            // compares the position with that of the last pass; a* gets OP_ALT.
            std::int32_t loop = add(body.empty ? OP_CAT : OP_ALT);
            nfa->nodes[loop].alt = body.first;
            link(body.last, loop);
            if (t->op == OP_STAR)
                return {loop, loop, true};
            return {body.first, loop, body.empty};
        }
        case OP_QUEST: {
            std::int32_t branch = add(OP_ALT);
            piece body = build(t->left);
            std::int32_t skip = add(OP_NOP);
            nfa->nodes[branch].alt = skip;
            nfa->nodes[branch].next = body.first;
            link(body.last, skip);
            return {branch, skip, true};
        }
        case OP_INTERVAL: {
            std::int32_t counter = add(OP_INTERVAL);
            std::int32_t guard = add(OP_CAT);
            piece body = loop_body(t->left, false);
            nfa->nodes[counter].next = guard;
            // The guard only stores the body in alt and the exit in next; the matcher reads both
            // from the counter without stepping onto it.
            nfa->nodes[guard].alt = body.first;
            link(body.last, counter);
            std::uint16_t min = t->datum.min, max = t->datum.max;
            nfa_node &c = nfa->nodes[counter];
            // The first pass runs before the counter is reached, so the counter holds one less:
            // {2,4} stores 1 and 3. NO_MAXIMUM is a marker and must not be decremented.
            if (min > 0) {
                c.min = static_cast<std::uint16_t>(min - 1);
                c.max = max == NO_MAXIMUM ? NO_MAXIMUM : static_cast<std::uint16_t>(max - 1);
                return {body.first, guard, body.empty};
            }
            c.min = min;
            c.max = max;
            return {counter, guard, true};
        }
        case OP_EMPTY:
            return single(OP_NOP, true);
        case OP_BACKREF: {
            // The referenced group may have matched nothing, so a loop over it needs the position
            // check.
            piece p = single(OP_BACKREF, true);
            nfa->nodes[p.first].group = t->datum.number;
            return p;
        }
        case OP_BRACKET:
        case OP_BRACKETREF: {
            piece p = single(OP_BRACKETREF, false);
            nfa->nodes[p.first].set = t->datum.set;
            if (t->op == OP_BRACKET) {
                nfa->owned_sets.push_back(t->datum.set);
                t->op = OP_BRACKETREF;  // the tree no longer owns it
            }
            return p;
        }
        case OP_BOL:
        case OP_EOL:
        case OP_WORDSTART:
        case OP_WORDEND:
            return single(t->op, true);
        default:  // literals, ".", end, nothing
            return single(t->op, false);
        }
    }

    // A loop body, counting the nesting of loops that push their state.
    piece loop_body(zorx_tree *t, bool star_like)
    {
        depth++;
        piece body = build(t);
        // A star or plus over a body that cannot be empty is a plain branch and pushes nothing.
        std::uint32_t pushes = (star_like && !body.empty) ? depth - 1 : depth;
        nfa->maxdepth = std::max(nfa->maxdepth, pushes + 1);
        depth--;
        return body;
    }
};

std::int32_t skip_nops(const zorx_nfa *nfa, std::int32_t n)
{
    // A chain of no-operations always ends at a real node; the bound guards against a cycle.
    for (std::size_t steps = 0; n != NO_NODE && nfa->nodes[n].op == OP_NOP && steps <= nfa->nodes.size(); steps++)
        n = nfa->nodes[n].next;
    return n;
}

// Finds the literal, or OP_BOL, that every match must begin with, or 0 if none is known; the
// matcher uses it to skip ahead. abc|axe gives 'a', ab|b gives 0. A star falls to the default and
// gives 0, so OP_CAT need only look left.
std::int32_t firstop(const zorx_tree *t)
{
    switch (t->op) {
    case OP_ALT: {
        std::int32_t a = firstop(t->left);
        return a == firstop(t->right) ? a : 0;
    }
    case OP_INTERVAL:
        return t->datum.min == 0 ? 0 : firstop(t->left);
    case OP_CAT:
    case OP_GROUP:
    case OP_PLUS:
        return firstop(t->left);
    case OP_BOL:
        return OP_BOL;
    default:
        return t->op >= 0 ? t->op : 0;
    }
}

}  // namespace

int libzorx_regnfacomp(zorx_regex *re, zorx_tree *tree, zorx_lexer *state)
{
    zorx_nfa *nfa = new zorx_nfa;
    builder b{nfa};
    piece whole = b.build(tree);
    nfa->nodes[whole.last].next = NO_NODE;
    // The matcher drops a context that lands on OP_NOP, so every edge and the entry must bypass
    // these joins.
    for (nfa_node &n : nfa->nodes) {
        n.next = skip_nops(nfa, n.next);
        n.alt = skip_nops(nfa, n.alt);
    }
    nfa->graph = skip_nops(nfa, whole.first);
    // Slot 0 is the whole match, hence the extra one. Back-references need their slots even under
    // ZORX_NOSUB: with maxref 2, three remain.
    nfa->refslots = state->maxref != 0 ? state->maxref + 1 : 0;
    nfa->nslots = (state->flags & ZORX_NOSUB) ? 0 : re->nsub + 1;
    nfa->nslots = std::max(nfa->nslots, nfa->refslots);
    nfa->firstlit = firstop(tree);
    re->nfa = nfa;
    return 0;
}

void libzorx_regdelnfa(zorx_nfa *nfa)
{
    if (nfa == nullptr)
        return;
    // Sets that arrived as OP_BRACKETREF are not in this list and are not freed here.
    for (zorx_bracket *set : nfa->owned_sets)
        bktdelete(set);
    delete nfa;
}
