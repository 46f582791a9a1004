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
// Scratch list: the positions flagged in `setvec`, collected in decreasing order.
std::vector<int> scratch;

[[noreturn]] void too_big(const char *step) {
    fatal("regular expression too big: out of space in %.30s...", step);
}

void ensure_work_arrays(size_t positions, const char *step) {
    try {
        if (setvec.size() < positions) setvec.resize(positions);
        if (scratch.capacity() < positions) scratch.reserve(positions);
    } catch (const std::bad_alloc &) {
        too_big(step);
    }
}

bool is_leaf(int op) {
    switch (op) {
    case CHAR: case DOT: case ALL: case CCL: case NCCL: case EMPTYRE: case FINAL:
        return true;
    default:
        return false;
    }
}

void penter(ReNode *node, int &count) {
    switch (node->op) {
    case CHAR: case DOT: case ALL: case CCL: case NCCL: case EMPTYRE: case FINAL:
        node->position = count++;
        break;
    case STAR: case QUEST: case PLUS:
        penter(node->left.get(), count);
        node->left->parent = node;
        break;
    case CAT: case OR:
        penter(node->left.get(), count);
        penter(node->right.get(), count);
        node->left->parent = node;
        node->right->parent = node;
        break;
    case ZERO:
        break;
    default:
        fatal("can't happen: unknown type %d in penter", node->op);
    }
}

// Flags the positions that can begin a match of `node`; 0 when the node can
// match the empty string, 1 when it cannot.
int first(const ReNode *node) {
    switch (node->op) {
    case EMPTYRE:
        setvec[node->position] = 0;
        return 0;
    case CCL:
        setvec[node->position] = 1;
        return node->list->codes.empty() ? 0 : 1;
    case CHAR: case DOT: case ALL: case NCCL: case FINAL:
        setvec[node->position] = 1;
        return 1;
    case STAR: case QUEST:
        first(node->left.get());
        return 0;
    case PLUS:
        return first(node->left.get());
    case OR: {
        int left = first(node->left.get());
        int right = first(node->right.get());
        return left == 1 && right == 1 ? 1 : 0;
    }
    case CAT:
        if (first(node->left.get()) == 1) return 1;
        return first(node->right.get());
    case ZERO:
        return 0;
    default:
        fatal("can't happen: unknown type %d in first", node->op);
    }
}

void clear_setvec(size_t count) { std::fill(setvec.begin(), setvec.begin() + count, 0); }

// Lists the flagged positions of `setvec` in `scratch`, highest first.
const std::vector<int> &flagged(int accept) {
    scratch.clear();
    for (int position = accept; position >= 0; position--)
        if (setvec[position]) scratch.push_back(position);
    return scratch;
}

// Positions that can follow leaf `leafnode`, climbing towards the root.
void follow(const ReNode *leafnode) {
    const ReNode *u = leafnode;
    for (const ReNode *p = u->parent; p != nullptr; u = p, p = p->parent) {
        switch (p->op) {
        case STAR: case PLUS:
            first(u);
            break;
        case OR: case QUEST:
            break;
        case CAT:
            if (u == p->left.get() && first(p->right.get()) == 1) return;
            break;
        default:
            fatal("can't happen: unknown type %d in cfoll", p->op);
        }
    }
}

void cfoll(fa *pfa, ReNode *node) {
    switch (node->op) {
    case CHAR: case DOT: case ALL: case CCL: case NCCL: case EMPTYRE: case FINAL: {
        PositionRow &row = pfa->positions[node->position];
        row.kind = node->op;
        row.code = node->code;
        clear_setvec(pfa->accept + 1);
        follow(node);
        row.follow = flagged(pfa->accept);
        break;
    }
    case STAR: case QUEST: case PLUS:
        cfoll(pfa, node->left.get());
        break;
    case CAT: case OR:
        cfoll(pfa, node->left.get());
        cfoll(pfa, node->right.get());
        break;
    case ZERO:
        break;
    default:
        fatal("can't happen: unknown type %d in cfoll", node->op);
    }
}

// Hands the explicit lists of numbered leaves to their position rows and
// checks the kinds of the tree, which is freed afterwards.
void freetr(fa *pfa, ReNode *node) {
    if (is_leaf(node->op)) {
        pfa->positions[node->position].list = std::move(node->list);
        return;
    }
    switch (node->op) {
    case STAR: case QUEST: case PLUS:
        freetr(pfa, node->left.get());
        break;
    case ZERO:
        break;
    case CAT: case OR:
        freetr(pfa, node->left.get());
        freetr(pfa, node->right.get());
        break;
    default:
        fatal("can't happen: unknown type %d in freetr", node->op);
    }
}

void resize_state(fa *pfa, int state) {
    try {
        int rows = state + 11;
        pfa->transitions.resize(static_cast<size_t>(rows) * NCHARS);
        pfa->accepting.resize(rows);
        pfa->sets.resize(rows);
        pfa->staterows = rows;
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
    set_state(pfa, 2, pfa->positions[0].follow);
    const std::vector<int> &start = pfa->sets[2];
    pfa->accepting[2] = !start.empty() && start[0] == pfa->accept;
    std::fill_n(pfa->transitions.begin() + 2 * NCHARS, NCHARS, 0);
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
        clear_setvec(pfa->accept + 1);
        for (int position : pfa->sets[s]) {
            const PositionRow &row = pfa->positions[position];
            if (!moves_on(row, c)) continue;
            for (int next : row.follow) setvec[next] = 1;
        }
        const std::vector<int> &set = flagged(pfa->accept);
        int target = find_state(pfa, set);
        if (target == 0) {
            target = pfa->current + 1;
            if (target >= pfa->staterows - 1) resize_state(pfa, target);
            pfa->current = target;
            pfa->accepting[target] = setvec[pfa->accept];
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

    int count = 0;
    penter(root.get(), count);
    fa *pfa;
    try {
        pfa = new fa;
        pfa->positions.resize(count);
    } catch (const std::bad_alloc &) {
        too_big("mkdfa");
    }
    pfa->accept = count - 1;
    ensure_work_arrays(count, "cfoll");
    cfoll(pfa, root.get());
    freetr(pfa, root.get());
    root.reset();
    resize_state(pfa, 1);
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
