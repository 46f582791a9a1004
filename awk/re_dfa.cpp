// Builds the automaton of a parse tree by the position (follow-set)
// construction; states are made lazily by `cgoto` as input arrives.
#include <algorithm>
#include <cstring>
#include <new>

#include "awk.h"
#include "re_parse.h"

namespace {

// Work set of flags indexed by position, shared by every automaton.
std::vector<unsigned char> setvec;
// The positions flagged in `setvec` since it was last emptied.
std::vector<int> touched;
// Scratch list: the flagged positions, in decreasing order.
std::vector<int> scratch;
// Nodes still to visit, for the walks over a tree of any depth.
std::vector<const ReNode *> pending;

[[noreturn]] void too_big(const char *step) {
    fatal("regular expression too big: out of space in %.30s...", step);
}

void ensure_work_arrays(size_t positions, const char *step) {
    try {
        if (setvec.size() < positions) setvec.resize(positions);
        if (scratch.capacity() < positions) scratch.reserve(positions);
        if (touched.capacity() < positions) touched.reserve(positions);
    } catch (const std::bad_alloc &) {
        too_big(step);
    }
}

void flag(int position) {
    if (setvec[position]) return;
    setvec[position] = 1;
    touched.push_back(position);
}

// Lists the flagged positions in `scratch`, highest first, and empties the
// work set.
const std::vector<int> &flagged() {
    scratch.assign(touched.begin(), touched.end());
    std::sort(scratch.begin(), scratch.end(), std::greater<int>());
    for (int position : touched) setvec[position] = 0;
    touched.clear();
    return scratch;
}

// The leaves of a wrapped tree, by position number.
struct Numbered {
    std::vector<ReNode *> leaves;
};

// Numbers the leaves from 0 in left-to-right order, records every node's
// parent, and marks which nodes can match the empty string.
void penter(ReNode *root, Numbered &numbered) {
    static std::vector<ReNode *> preorder, stack;
    preorder.clear();
    stack.assign(1, root);
    while (!stack.empty()) {
        ReNode *node = stack.back();
        stack.pop_back();
        preorder.push_back(node);
        switch (node->op) {
        case CHAR: case DOT: case ALL: case CCL: case NCCL: case EMPTYRE: case FINAL:
            node->position = static_cast<int>(numbered.leaves.size());
            numbered.leaves.push_back(node);
            break;
        case STAR: case QUEST: case PLUS:
            node->left->parent = node;
            node->left->climb = node->op == QUEST ? node->climb : node->left.get();
            stack.push_back(node->left.get());
            break;
        case CAT: case OR:
            node->left->parent = node;
            node->right->parent = node;
            node->left->climb = node->op == CAT ? node->left.get() : node->climb;
            node->right->climb = node->climb;
            stack.push_back(node->right.get());
            stack.push_back(node->left.get());
            break;
        case ZERO:
            break;
        default:
            fatal("can't happen: unknown type %d in penter", node->op);
        }
    }
    // Children come after their parent in `preorder`.
    for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) {
        ReNode *node = *it;
        switch (node->op) {
        case EMPTYRE: case STAR: case QUEST: case ZERO: node->nullable = true; break;
        case CCL: node->nullable = node->list->codes.empty(); break;
        case PLUS: node->nullable = node->left->nullable; break;
        case OR: node->nullable = node->left->nullable || node->right->nullable; break;
        case CAT: node->nullable = node->left->nullable && node->right->nullable; break;
        default: node->nullable = false; break;
        }
    }
}

// Flags the positions that can begin a match of `node`; 0 when the node can
// match the empty string, 1 when it cannot. An empty bracket list flags its
// own position although it matches only the empty string.
int first(const ReNode *node) {
    pending.assign(1, node);
    while (!pending.empty()) {
        const ReNode *n = pending.back();
        pending.pop_back();
        switch (n->op) {
        case EMPTYRE: case ZERO:
            break;
        case CHAR: case DOT: case ALL: case CCL: case NCCL: case FINAL:
            flag(n->position);
            break;
        case STAR: case QUEST: case PLUS:
            pending.push_back(n->left.get());
            break;
        case OR:
            pending.push_back(n->right.get());
            pending.push_back(n->left.get());
            break;
        case CAT:
            if (n->left->nullable) pending.push_back(n->right.get());
            pending.push_back(n->left.get());
            break;
        default:
            fatal("can't happen: unknown type %d in first", n->op);
        }
    }
    return node->nullable ? 0 : 1;
}

// Positions that can follow leaf `leafnode`, climbing towards the root.
// Parents that are OR or QUEST, and CAT above its right child, add nothing
// and are stepped over through `climb`.
void follow(const ReNode *leafnode) {
    for (const ReNode *u = leafnode->climb; u != nullptr;) {
        const ReNode *p = u->parent;
        switch (p->op) {
        case STAR: case PLUS:
            first(u);
            break;
        case CAT:
            if (first(p->right.get()) == 1) return;
            break;
        default:
            fatal("can't happen: unknown type %d in cfoll", p->op);
        }
        u = p->climb;
    }
}

void cfoll(fa *pfa, const Numbered &numbered) {
    for (const ReNode *leaf : numbered.leaves) {
        PositionRow &row = pfa->positions[leaf->position];
        row.kind = leaf->op;
        row.code = leaf->code;
        follow(leaf);
        try {
            const std::vector<int> &set = flagged();
            row.follow_begin = static_cast<int>(pfa->follows.size());
            pfa->follows.insert(pfa->follows.end(), set.begin(), set.end());
            row.follow_end = static_cast<int>(pfa->follows.size());
        } catch (const std::bad_alloc &) {
            too_big("cfoll");
        }
    }
}

// Hands the explicit lists to the position rows; the tree is freed after.
void freetr(fa *pfa, const Numbered &numbered) {
    for (ReNode *leaf : numbered.leaves) {
        if (leaf->op == CCL || leaf->op == NCCL)
            pfa->positions[leaf->position].list = std::move(leaf->list);
    }
}

// A state's transition row is cleared when the state is made; rows past
// `current` are never read.
void clear_row(fa *pfa, int state) {
    std::memset(&pfa->transitions[static_cast<size_t>(state) * NCHARS], 0, NCHARS * sizeof(int32_t));
}

void resize_state(fa *pfa, int state) {
    try {
        size_t rows = static_cast<size_t>(state) + 11;
        if (rows > pfa->transition_rows) {
            size_t capacity = std::max(rows, 2 * pfa->transition_rows);
            std::unique_ptr<int32_t[]> grown(new int32_t[capacity * NCHARS]);
            if (pfa->transitions)
                std::memcpy(grown.get(), pfa->transitions.get(),
                            static_cast<size_t>(pfa->current + 1) * NCHARS * sizeof(int32_t));
            pfa->transitions = std::move(grown);
            pfa->transition_rows = capacity;
        }
        pfa->accepting.resize(rows);
        pfa->sets.resize(rows);
        pfa->staterows = static_cast<int32_t>(rows);
    } catch (const std::bad_alloc &) {
        too_big("resize_state");
    }
}

// Below this many states, the state lookup compares sets one by one; above
// it, an index of the sets is built and kept.
constexpr int INDEX_FROM = 32;

void set_state(fa *pfa, int state, const std::vector<int> &set) {
    pfa->sets[state] = set;
    if (!pfa->state_index.empty()) pfa->state_index.emplace(pfa->sets[state], state);
}

// The lowest state whose set is `set`, or 0.
int find_state(fa *pfa, const std::vector<int> &set) {
    if (pfa->current < INDEX_FROM) {
        for (int state = 1; state <= pfa->current; state++)
            if (pfa->sets[state] == set) return state;
        return 0;
    }
    if (pfa->state_index.empty())
        for (int state = 1; state <= pfa->current; state++) pfa->state_index.emplace(pfa->sets[state], state);
    auto found = pfa->state_index.find(set);
    return found == pfa->state_index.end() ? 0 : found->second;
}

void makeinit(fa *pfa, bool anchored) {
    pfa->current = 2;
    const PositionRow &loop = pfa->positions[0];
    scratch.assign(pfa->follows.begin() + loop.follow_begin, pfa->follows.begin() + loop.follow_end);
    set_state(pfa, 2, scratch);
    const std::vector<int> &start = pfa->sets[2];
    pfa->accepting[2] = !start.empty() && start[0] == pfa->accept;
    clear_row(pfa, 2);
    pfa->initial = cgoto(pfa, 2, HAT);
    if (!anchored) return;
    // Drop the any-character loop, which is position 0, the last element
    // (no index of the sets exists yet).
    pfa->sets[2].pop_back();
    if (pfa->current > 2) pfa->sets[pfa->current].pop_back();
    pfa->sets[0] = pfa->sets[2];
    pfa->accepting[0] = pfa->accepting[2];
}

bool moves_on(const PositionRow &row, int c) {
    switch (row.kind) {
    case CHAR: return row.code == c;
    case DOT: return c != 0 && c != HAT;
    case ALL: return c != 0;
    case CCL: return c != 0 && c < 256 && row.list->member[c];
    case NCCL: return c != 0 && c != HAT && !row.list->member[c];
    default: return false;
    }
}

}  // namespace

size_t StateSetHash::operator()(const std::vector<int> &set) const {
    size_t h = set.size();
    for (int position : set) h = h * 1000003u ^ static_cast<size_t>(position);
    return h;
}

int cgoto(fa *pfa, int s, int c) {
    try {
        ensure_work_arrays(pfa->accept + 1, "cgoto");
        for (int position : pfa->sets[s]) {
            const PositionRow &row = pfa->positions[position];
            if (!moves_on(row, c)) continue;
            for (int i = row.follow_begin; i < row.follow_end; i++) flag(pfa->follows[i]);
        }
        const std::vector<int> &set = flagged();
        int target = find_state(pfa, set);
        if (target == 0) {
            target = pfa->current + 1;
            if (target >= pfa->staterows - 1) resize_state(pfa, target);
            pfa->current = target;
            clear_row(pfa, target);
            pfa->accepting[target] = !set.empty() && set[0] == pfa->accept;
            set_state(pfa, target, set);
        }
        if (c != HAT) pfa->transitions[static_cast<size_t>(s) * NCHARS + c] = target;
        return target;
    } catch (const std::bad_alloc &) {
        too_big("cgoto");
    }
}

fa *mkdfa(const char *text, int anchored) {
    std::unique_ptr<ReNode> tree = reparse(text);
    // CAT(CAT(STAR(ALL), tree), FINAL)
    auto all = std::make_unique<ReNode>();
    all->op = ALL;
    auto loop = std::make_unique<ReNode>();
    loop->op = STAR;
    loop->left = std::move(all);
    auto front = std::make_unique<ReNode>();
    front->op = CAT;
    front->left = std::move(loop);
    front->right = std::move(tree);
    auto final_leaf = std::make_unique<ReNode>();
    final_leaf->op = FINAL;
    auto root = std::make_unique<ReNode>();
    root->op = CAT;
    root->left = std::move(front);
    root->right = std::move(final_leaf);

    static Numbered numbered;   // reused: mkdfa is not re-entered
    numbered.leaves.clear();
    penter(root.get(), numbered);
    int count = static_cast<int>(numbered.leaves.size());
    fa *pfa;
    try {
        pfa = new fa;
        pfa->positions.resize(count);
    } catch (const std::bad_alloc &) {
        too_big("mkdfa");
    }
    pfa->accept = count - 1;
    ensure_work_arrays(count, "cfoll");
    cfoll(pfa, numbered);
    freetr(pfa, numbered);
    root.reset();
    resize_state(pfa, 1);
    clear_row(pfa, 0);
    clear_row(pfa, 1);
    pfa->current = 1;
    set_state(pfa, 1, {});
    makeinit(pfa, anchored & 1);
    pfa->anchored = anchored & 1;
    try {
        pfa->text = text;
    } catch (const std::bad_alloc &) {
        too_big("makeinit");
    }
    free_rewritten_text();
    return pfa;
}

void freefa(fa *pfa) { delete pfa; }
