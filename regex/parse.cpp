// The recursive-descent parser and the parse-tree nodes.
#include <new>
#include <vector>

#include "regex/tree.h"
#include "regex/zorx.h"

// Builds the parse tree by recursive descent over the lexer's tokens: parsealt_at gathers
// alternatives, parsecat gathers the atoms of one alternative, and parseatom reads an atom with
// its repetition, going back to parsealt_at for a group. Each of them starts with its first token
// already in st->token and, on success, leaves there the first token it did not use. Failure is a
// null return with the reason in st->error. The node constructors take over their children and
// free them when allocation fails, so callers must not free those children again.
zorx_tree *libzorx_reg1tree(std::int32_t op, zorx_tree *child)
{
    zorx_tree *node = new (std::nothrow) zorx_tree;
    if (node == nullptr) {
        libzorx_regdeltree(child, 1);
        return nullptr;
    }
    node->op = op;
    node->left = child;
    if (child != nullptr)
        child->parent = node;
    return node;
}

// Neither child may be null, unlike in libzorx_reg1tree, because both parent links are set without
// a check.
zorx_tree *libzorx_reg2tree(std::int32_t op, zorx_tree *left, zorx_tree *right)
{
    zorx_tree *node = new (std::nothrow) zorx_tree;
    if (node == nullptr) {
        libzorx_regdeltree(left, 1);
        libzorx_regdeltree(right, 1);
        return nullptr;
    }
    node->op = op;
    node->left = left;
    node->right = right;
    left->parent = node;
    right->parent = node;
    return node;
}

// Accepts null. With freesets zero, the bracket sets survive their nodes, so something else must
// still own them.
void libzorx_regdeltree(zorx_tree *node, int freesets)
{
    // Iterative, so that no pattern is too long to free.
    std::vector<zorx_tree *> pending;
    if (node != nullptr)
        pending.push_back(node);
    while (!pending.empty()) {
        zorx_tree *n = pending.back();
        pending.pop_back();
        // The child pointers are saved before n is deleted; nothing may read the node after that.
        if (has_two_children(n->op)) {
            pending.push_back(n->right);
            pending.push_back(n->left);
        } else if (has_one_child(n->op)) {
            if (n->left != nullptr)
                pending.push_back(n->left);
        } else if (n->op == OP_BRACKET && freesets) {
            bktdelete(n->datum.set);
        }
        delete n;
    }
}

namespace {

// Group nesting beyond this fails with ZORX_ESPACE rather than exhausting the stack.
constexpr int MAX_NESTING = 1000;
// Longer alternations are joined as a balanced tree to keep the tree shallow.
constexpr std::size_t LEFT_DEEP_ALTERNATIVES = 256;

zorx_tree *parsecat(zorx_lexer *st, int depth);
zorx_tree *parsealt_at(zorx_lexer *st, int depth);

// Keeps an error code that is already set, so an earlier and more precise reason is not
// overwritten by ZORX_ESPACE.
zorx_tree *nomem(zorx_lexer *st)
{
    if (st->error == 0)
        st->error = ZORX_ESPACE;
    return nullptr;
}

// Unlike nomem, this replaces the code. Calls that pass st->error itself keep the lexer's code and
// use the function only to free the tree.
zorx_tree *error(zorx_lexer *st, int code, zorx_tree *free_me = nullptr)
{
    libzorx_regdeltree(free_me, 1);
    st->error = code;
    return nullptr;
}

zorx_tree *leaf(zorx_lexer *st, std::int32_t op)
{
    zorx_tree *node = libzorx_reg1tree(op, nullptr);
    return node != nullptr ? node : nomem(st);
}

bool is_repeat(std::int32_t t) { return t == OP_STAR || t == OP_PLUS || t == OP_QUEST; }

// The operator byte just read, for a repetition that stands where an atom must.
std::int32_t operator_byte(const zorx_lexer *st) { return st->pos[-1]; }

// Joins parts as a balanced tree of op nodes; depth stays logarithmic for long patterns.
zorx_tree *join(zorx_lexer *st, std::int32_t op, std::vector<zorx_tree *> &parts, std::size_t from,
                std::size_t to)
{
    // The range must not be empty, or the halving would never end. Five parts split at 0 + 5 / 2 =
    // 2, giving two on the left and three on the right.
    if (to - from == 1)
        return parts[from];
    std::size_t mid = from + (to - from) / 2;
    zorx_tree *left = join(st, op, parts, from, mid);
    // A failed call has already freed its own range, so only the parts from mid onwards are left
    // to free.
    if (left == nullptr) {
        for (std::size_t i = mid; i < to; i++)
            libzorx_regdeltree(parts[i], 1);
        return nullptr;
    }
    zorx_tree *right = join(st, op, parts, mid, to);
    if (right == nullptr) {
        libzorx_regdeltree(left, 1);
        return nullptr;
    }
    zorx_tree *node = libzorx_reg2tree(op, left, right);
    return node != nullptr ? node : nomem(st);
}

void free_all(std::vector<zorx_tree *> &parts)
{
    for (zorx_tree *t : parts)
        libzorx_regdeltree(t, 1);
    parts.clear();
}

zorx_tree *parseatom(zorx_lexer *st, int depth)
{
    zorx_tree *atom;
    std::int32_t t = st->token;
    switch (t) {
    case OP_GROUP: {
        // The outermost group is read at depth 0, so 1000 nested groups pass this check and the
        // 1001st fails.
        if (depth >= MAX_NESTING)
            return error(st, ZORX_ESPACE);
        // Saved before reading on, because groups inside this one advance st->opened. In "((a)b)"
        // the outer group must keep 1 although the inner one raises the count to 2.
        std::uint64_t number = st->opened;
        if (nexttoken(st) != 0)
            return nullptr;
        zorx_tree *child;
        if (st->token == OP_GROUPCLOSE) {
            if (st->flags & ZORX_EMPTYERR)
                return error(st, ZORX_EEMPTYGROUP);
            child = leaf(st, (st->flags & ZORX_EMPTYNONE) ? OP_NOTHING : OP_EMPTY);
            if (child == nullptr)
                return nullptr;
        } else {
            child = parsealt_at(st, depth + 1);
            if (child == nullptr)
                return nullptr;
            // The inner alternation stopped at something other than a closing token. Unequal group
            // counts mean that a group is still open.
            if (st->token != OP_GROUPCLOSE)
                return error(st, st->opened != st->nclosed ? ZORX_EPAREN : ZORX_EATOM, child);
        }
        atom = libzorx_reg1tree(OP_GROUP, child);
        if (atom == nullptr)
            return nomem(st);
        atom->datum.number = number;
        break;
    }
    case OP_STAR:
    case OP_PLUS:
    case OP_QUEST:
        // A repetition with nothing to repeat is taken as a literal: a leading "*" becomes a leaf
        // for the "*" byte. A last byte of "}" shows that it was spelled as an interval, which has
        // no single operator byte to use.
        if ((st->flags & ZORX_STRICTREP) || operator_byte(st) == '}')
            return error(st, ZORX_EREPEAT);
        atom = leaf(st, operator_byte(st));
        if (atom == nullptr)
            return nullptr;
        break;
    case OP_INTERVAL:
    case OP_EMPTY:
    case OP_NOP:
        return error(st, ZORX_EREPEAT);
    case OP_BACKREF:
    case OP_BRACKET:
        atom = leaf(st, t);
        if (atom == nullptr) {
            if (t == OP_BRACKET)
                bktdelete(st->datum.set);
            return nullptr;
        }
        atom->datum = st->datum;
        // The node now owns the set. Clearing the lexer's pointer keeps libzorx_regcomp from
        // freeing it again if a later step fails.
        st->datum.set = nullptr;
        break;
    case OP_BOL:
    case OP_EOL:
    case OP_WORDSTART:
    case OP_WORDEND:
        atom = leaf(st, t);
        if (atom == nullptr)
            return nullptr;
        if (nexttoken(st) != 0)
            return error(st, st->error, atom);
        if (is_repeat(st->token)) {
            if ((st->flags & ZORX_STRICTREP) || operator_byte(st) == '}')
                return error(st, ZORX_EREPEAT, atom);
            // The operator becomes an ordinary character token, so in "^*" the next parseatom call
            // reads a literal "*".
            st->token = operator_byte(st);
        } else if (st->token == OP_INTERVAL || st->token == OP_EMPTY || st->token == OP_NOP) {
            return error(st, ZORX_EREPEAT, atom);
        }
        return atom;  // an anchor never takes a repetition
    case OP_ANY:
    case OP_ANYNONL:
        atom = leaf(st, t);
        if (atom == nullptr)
            return nullptr;
        break;
    default:
        // A token that is not negative is a character and serves directly as the op of its leaf.
        if (t < 0)
            return error(st, ZORX_EATOM);
        atom = leaf(st, t);
        if (atom == nullptr)
            return nullptr;
        break;
    }

    if (nexttoken(st) != 0)
        return error(st, st->error, atom);
    // At most one repetition is applied per atom. A second one stays in st->token and meets the
    // next parseatom call as a repetition without an atom. OP_NOP leaves the atom as it is, while
    // OP_EMPTY discards it for a leaf that matches empty.
    switch (st->token) {
    case OP_NOP:
        break;
    case OP_EMPTY:
        libzorx_regdeltree(atom, 1);
        atom = leaf(st, OP_EMPTY);
        if (atom == nullptr)
            return nullptr;
        break;
    case OP_STAR:
    case OP_PLUS:
    case OP_QUEST:
    case OP_INTERVAL: {
        zorx_datum bounds = st->datum;
        atom = libzorx_reg1tree(st->token, atom);
        if (atom == nullptr)
            return nomem(st);
        atom->datum.min = bounds.min;
        atom->datum.max = bounds.max;
        break;
    }
    default:
        return atom;
    }
    if (nexttoken(st) != 0)
        return error(st, st->error, atom);
    return atom;
}

zorx_tree *parsecat(zorx_lexer *st, int depth)
{
    std::vector<zorx_tree *> parts;
    // The body runs before the test, so an empty alternative reaches parseatom and fails there,
    // and join gets at least one part.
    do {
        zorx_tree *atom = parseatom(st, depth);
        if (atom == nullptr) {
            free_all(parts);
            return nullptr;
        }
        parts.push_back(atom);
    } while (st->token != OP_ALT && st->token != OP_GROUPCLOSE && st->token != OP_END);
    return join(st, OP_CAT, parts, 0, parts.size());
}

zorx_tree *parsealt_at(zorx_lexer *st, int depth)
{
    std::vector<zorx_tree *> parts;
    zorx_tree *first = parsecat(st, depth);
    if (first == nullptr)
        return nullptr;
    parts.push_back(first);
    while (st->token == OP_ALT) {
        if (nexttoken(st) != 0) {
            free_all(parts);
            return nullptr;
        }
        if (st->token == OP_END)
            break;  // a trailing separator is ignored
        zorx_tree *next = parsecat(st, depth);
        if (next == nullptr) {
            free_all(parts);
            return nullptr;
        }
        parts.push_back(next);
    }
    if (parts.size() > LEFT_DEEP_ALTERNATIVES)
        return join(st, OP_ALT, parts, 0, parts.size());
    // Left-deep, so the alternatives are tried in their usual order.
    zorx_tree *tree = parts[0];
    // Three alternatives a, b and c become ALT(ALT(a, b), c).
    for (std::size_t i = 1; i < parts.size(); i++) {
        tree = libzorx_reg2tree(OP_ALT, tree, parts[i]);
        // The failed call has freed both the tree so far and parts[i], which leaves only the later
        // parts.
        if (tree == nullptr) {
            for (std::size_t j = i + 1; j < parts.size(); j++)
                libzorx_regdeltree(parts[j], 1);
            return nomem(st);
        }
    }
    return tree;
}

}  // namespace

// The first token must have been read already. Success does not mean that the whole pattern was
// used, so the caller has to check for OP_END.
zorx_tree *parsealt(zorx_lexer *st)
{
    try {
        return parsealt_at(st, 0);
    } catch (const std::bad_alloc &) {
        return nomem(st);
    }
}
