// Building the lazy DFA: positions, follow sets and the fixed start states; computing transitions.
#include "regex/dfa.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "regex/mbchar.h"

namespace {

// Limits that keep nested intervals from exhausting memory; beyond them compile fails with ZORX_ESPACE.
constexpr std::size_t MAX_POSITIONS = 1u << 20;
constexpr std::size_t MAX_FOLLOW = 1u << 24;
constexpr std::size_t MAX_WORK = 1u << 25;  // subtree visits while computing follow sets

constexpr std::int32_t NONE = -1;

// Links are indexes into preparer::nodes, since growing that vector would leave pointers dangling.
// position has a meaning only for leaves that preparer::has_position accepts.
struct prep_node {
    std::int32_t op;
    std::int32_t left = NONE, right = NONE, parent = NONE;
    zorx_bracket *set = nullptr;
    std::uint32_t position = 0;
};

struct too_large {};

struct preparer {
    zorx_dfa *dfa;
    bool icase;
    std::vector<prep_node> nodes;
    std::size_t leaves = 0;

    std::int32_t add(std::int32_t op, std::int32_t left = NONE, std::int32_t right = NONE)
    {
        if (has_position(op) && ++leaves > MAX_POSITIONS)
            throw too_large();
        prep_node n{op};
        n.left = left;
        n.right = right;
        nodes.push_back(n);
        std::int32_t id = static_cast<std::int32_t>(nodes.size() - 1);
        if (left != NONE)
            nodes[left].parent = id;
        if (right != NONE)
            nodes[right].parent = id;
        return id;
    }

    static bool has_position(std::int32_t op)
    {
        return op >= 0 || op == OP_BOL || op == OP_EOL || op == OP_ANYMARK || op == OP_ANY || op == OP_ANYNONL ||
               op == OP_NOTHING || op == OP_BRACKET || op == OP_BRACKETREF || op == OP_END;
    }

    std::int32_t cat(std::int32_t a, std::int32_t b)
    {
        if (a == NONE)
            return b;
        return add(OP_CAT, a, b);
    }

    // A structural copy of the tree; each call makes new positions.
    std::int32_t convert(zorx_tree *t)
    {
        switch (t->op) {
        case OP_CAT:
        case OP_ALT: {
            std::int32_t l = convert(t->left);
            std::int32_t r = convert(t->right);
            return add(t->op, l, r);
        }
        case OP_GROUP:
            return convert(t->left);
        case OP_STAR:
        case OP_PLUS:
        case OP_QUEST:
            return add(t->op, convert(t->left));
        case OP_INTERVAL: {
            // x{2,4} becomes x x x? x?, x{2,} becomes x x+, and x{0} becomes OP_EMPTY. Each copy
            // needs positions of its own, since what may follow differs from copy to copy.
            unsigned min = t->datum.min, max = t->datum.max;
            std::int32_t chain = NONE;
            for (unsigned k = 1; k <= min; k++) {
                std::int32_t copy = convert(t->left);
                if (k == min && max == NO_MAXIMUM)
                    copy = add(OP_PLUS, copy);
                chain = cat(chain, copy);
            }
            if (max != NO_MAXIMUM)
                for (unsigned k = min; k < max; k++)
                    chain = cat(chain, add(OP_QUEST, convert(t->left)));
            return chain == NONE ? add(OP_EMPTY) : chain;
        }
        case OP_BRACKET:
        case OP_BRACKETREF: {
            std::int32_t n = add(OP_BRACKETREF);
            nodes[n].set = t->datum.set;
            // The first conversion moves the set to the DFA; the changed op keeps a further copy,
            // made for an interval, from entering it in owned_sets again and having it freed
            // twice. The push comes first, so if it throws the tree still owns the set.
            if (t->op == OP_BRACKET) {
                dfa->owned_sets.push_back(t->datum.set);
                t->op = OP_BRACKETREF;  // the tree no longer owns it
            }
            return n;
        }
        default:
            // Case folding of a literal is settled here: 97 becomes an alternative of 97 and 65,
            // so accepts() can compare codes exactly. Brackets fold when they are tested.
            if (t->op >= 0 && icase) {
                std::int32_t up = zorx::upper(t->op);
                if (up != t->op)
                    return add(OP_ALT, add(t->op), add(up));
            }
            return add(t->op);
        }
    }
};

// marks keeps a position from being listed twice. It is shared with the DFA and not cleared here:
// whoever reads out must reset the marks of its entries before the next leaf.
struct follower {
    const std::vector<prep_node> &nodes;
    std::vector<unsigned char> &marks;
    std::vector<std::uint32_t> &out;
    std::int32_t collapse = 0;  // an anchor code that counts as empty, or 0
    std::size_t work = 0;

    // Adds the first positions of n; returns whether n can match the empty string.
    bool first(std::int32_t n)
    {
        if (++work > MAX_WORK)
            throw too_large();
        const prep_node &p = nodes[n];
        switch (p.op) {
        case OP_CAT:
            if (!first(p.left))
                return false;
            return first(p.right);
        case OP_ALT: {
            // Both sides run before the || so that a left side that can be empty does not hide the
            // positions of the right side.
            bool a = first(p.left);
            bool b = first(p.right);
            return a || b;
        }
        case OP_PLUS:
            return first(p.left);
        case OP_STAR:
        case OP_QUEST:
            first(p.left);
            return true;
        case OP_EMPTY:
            return true;
        default:
            // After "^" a second "^" is passed over, so "^^a" needs a single OP_BOL step to reach
            // "a"; "$" is treated alike.
            if (collapse != 0 && p.op == collapse)
                return true;
            if (!marks[p.position]) {
                marks[p.position] = 1;
                out.push_back(p.position);
            }
            return false;
        }
    }

    // The follow set of a leaf, by walking up through its parents.
    void follow_of(std::int32_t leaf)
    {
        // The climb passes OP_ALT, OP_QUEST and the right side of a concatenation without adding
        // anything. In (ab)*c the leaf b gets a from the star and c from the concatenation above
        // it; the leaf a gets b and stops, because b cannot be empty.
        std::int32_t child = leaf;
        for (std::int32_t up = nodes[leaf].parent; up != NONE; child = up, up = nodes[up].parent) {
            const prep_node &p = nodes[up];
            if (p.op == OP_STAR || p.op == OP_PLUS) {
                first(p.left);
            } else if (p.op == OP_CAT && p.left == child) {
                if (!first(p.right))
                    return;
            }
        }
    }
};

bool is_hopeless_op(std::int32_t op) { return op == OP_ANYMARK || op == OP_BOL || op == OP_NOTHING; }

std::uint64_t list_hash(const std::uint32_t *list, std::size_t n)
{
    std::uint64_t h = 0xcbf29ce484222325u ^ n;
    for (std::size_t k = 0; k < n; k++)
        h = (h ^ list[k]) * 0x100000001b3u;
    return h;
}

// Finds or adds the state whose list is work; sets *flushed when the cache had to be emptied.
int addstate(zorx_dfa *dfa, bool *flushed)
{
    *flushed = false;
    // The list in work must be sorted, or one set of positions could become several states. The
    // hash only narrows the search; the lists are still compared. An empty list finds slot 0, the
    // dead state.
    const std::vector<std::uint32_t> &w = dfa->work;
    std::uint64_t h = list_hash(w.data(), w.size());
    for (int s = dfa->nstates - 1; s >= 0; s--)
        if (dfa->hash[s] == h && dfa->npos[s] == w.size() &&
            std::equal(w.begin(), w.end(), dfa->sets.begin() + static_cast<std::ptrdiff_t>(dfa->setat[s])))
            return s;
    if (dfa->nstates == DFA_SLOTS) {
        // Anchored views share their lists with other states, so the end to keep is the greatest
        // one, not that of the last kept state.
        std::uint64_t keep_end = 0;
        for (int s = 0; s < dfa->nkeep; s++)
            keep_end = std::max(keep_end, dfa->setat[s] + dfa->npos[s]);
        dfa->sets.resize(keep_end);
        for (int s = dfa->nkeep; s < DFA_SLOTS; s++)
            dfa->accept[s] = 0;
        // The rows of the kept states go too, since they may name slots that are about to be
        // reused.
        std::memset(dfa->trans, 0, sizeof dfa->trans);
        std::memset(dfa->extra, 0, sizeof dfa->extra);
        dfa->nstates = dfa->nkeep;
        *flushed = true;
    }
    int s = dfa->nstates++;
    dfa->setat[s] = dfa->sets.size();
    dfa->npos[s] = static_cast<std::uint32_t>(w.size());
    dfa->sets.insert(dfa->sets.end(), w.begin(), w.end());
    // Position 0 is OP_END and the list is sorted, so its presence shows in the first entry alone.
    dfa->accept[s] = !w.empty() && w[0] == 0;
    dfa->hash[s] = h;
    // With only these positions left, no character can lead to a match: "^" is accepted just for
    // OP_BOL, and the any-character only brings back the initial list. In newline mode no state is
    // marked so, as "^" can hold again after a newline.
    bool hopeless = !dfa->accept[s];
    for (std::size_t k = 0; hopeless && k < w.size(); k++)
        hopeless = is_hopeless_op(dfa->posns[w[k]].op);
    dfa->hopeless[s] = hopeless && !dfa->newline;
    dfa->stopflags[s] = static_cast<unsigned char>(dfa->accept[s] | dfa->hopeless[s] << 1);
    return s;
}

// Besides characters, c can be 0, which "$" takes as the end unless noteol is set, or an anchor
// code fed as a step of its own, as OP_BOL is in libzorx_regdfacomp.
bool accepts(const zorx_dfa *dfa, const dfa_position &p, std::int32_t c)
{
    switch (p.op) {
    case OP_ANY:
        return c >= 1;
    case OP_ANYNONL:
        return c >= 1 && c != '\n';
    case OP_BRACKETREF:
        return c >= 1 && libzorx_bktmbexec(p.set, c, nullptr, 4) == 0;
    case OP_ANYMARK:
        return c != 0;
    case OP_EOL:
        return c == OP_EOL || (c == 0 && !dfa->noteol);
    case OP_END:
    case OP_NOTHING:
        return false;
    default:
        return c == p.op;  // literals and "^"
    }
}

// A shared view of an existing state's list without its last entry (the repeated any-character).
int anchored_view(zorx_dfa *dfa, int of)
{
    // Dropping the any-character ties a match to the place where the scan starts. It is the last
    // entry because it has the highest number, so this works only for a state that contains it, as
    // slot 1 and the state after "^" do.
    int s = dfa->nstates++;
    dfa->setat[s] = dfa->setat[of];
    dfa->npos[s] = dfa->npos[of] - 1;
    dfa->accept[s] = dfa->accept[of];
    dfa->hopeless[s] = 0;
    dfa->stopflags[s] = dfa->accept[s];
    dfa->hash[s] = list_hash(dfa->sets.data() + dfa->setat[s], dfa->npos[s]);
    return s;
}

// A position that can only ever accept ASCII bytes, whatever the character.
bool ascii_only(const dfa_position &p, bool icase)
{
    if (p.op >= 1 && p.op < 0x80)
        return true;
    // With folding, a non-ASCII character may have an ASCII counterpart, so the bitmap alone
    // proves nothing.
    if (p.op != OP_BRACKETREF || icase)
        return false;
    const zorx_bracket *set = p.set;
    if ((set->bflags & BKT_NEGATED) || set->ncls != 0 || set->nwide != 0)
        return false;
    for (int w = 8; w < 16; w++)
        if (set->map[w] != 0)
            return false;
    return true;
}

// The first byte of a multibyte literal's encoding, or 0 for any other position. A lead byte
// never continues another character, so a match of the literal begins exactly there.
unsigned char lead_byte(const dfa_position &p, bool icase)
{
    if (p.op < 0x80 || icase)
        return 0;
    if (p.op < 0x800)
        return static_cast<unsigned char>(0xc0 | p.op >> 6);
    if (p.op < 0x10000)
        return static_cast<unsigned char>(0xe0 | p.op >> 12);
    return static_cast<unsigned char>(0xf0 | p.op >> 18);
}

// The bytes that a match can begin with, for skipping where no match can start. A character
// outside them leaves the initial state where it is, so the scan may jump to the next of them.
void start_bytes(zorx_dfa *dfa, bool icase)
{
    const std::uint32_t *list = dfa->sets.data() + dfa->setat[1];
    std::uint32_t n = dfa->npos[1] - 1;  // the last entry is the repeated any-character
    // One position that is neither kind, such as ".", "^" or a negated set, rules out skipping
    // altogether; can_start is still filled for bytes 1 to 127.
    bool skippable = true;
    for (std::uint32_t k = 0; k < n; k++)
        skippable = skippable && (ascii_only(dfa->posns[list[k]], icase) || lead_byte(dfa->posns[list[k]], icase));
    int nskip = 0;
    for (int b = 1; b < 128; b++) {
        bool starts = false;
        for (std::uint32_t k = 0; k < n && !starts; k++)
            starts = accepts(dfa, dfa->posns[list[k]], b);
        dfa->can_start[b] = starts || dfa->accept[1] || b == '\n';  // an empty match may begin anywhere
        if (starts && nskip < 16)
            dfa->skip[nskip] = static_cast<char>(b);
        // nskip counts on past the 16 stored bytes, so that the test below can tell there were too
        // many and turn skipping off.
        nskip += starts;
    }
    for (std::uint32_t k = 0; k < n; k++) {
        unsigned char lead = lead_byte(dfa->posns[list[k]], icase);
        if (lead == 0 || (nskip < 16 && std::memchr(dfa->skip, lead, static_cast<std::size_t>(nskip)) != nullptr))
            continue;
        if (nskip < 16)
            dfa->skip[nskip] = static_cast<char>(lead);
        nskip++;
    }
    if (!skippable || nskip > 16 || nskip == 0) {
        dfa->skip[0] = '\0';
        return;
    }
    dfa->skip[nskip] = '\0';
    // The NUL must stop a skipping scan as well, or it would run past the end of the input.
    dfa->stop[0] = true;
    for (int k = 0; k < nskip; k++)
        dfa->stop[static_cast<unsigned char>(dfa->skip[k])] = true;
    if (dfa->stopflags[1] == 0)
        dfa->stopflags[1] = STOP_SKIP;
}

}  // namespace

// The new list is the union of the follow sets of the positions that accept c. For "ab" the
// numbers are end 0, b 1, a 2, any-character 3: slot 1 holds {2,3}, "a" leads to {1,2,3}, and "b"
// from there to {0,2,3}, which accepts. A col of -1 leaves the step uncached.
int regtrans(zorx_dfa *dfa, int slot, std::int32_t c, int col)
{
    if (dfa->npos[slot] == 0)
        return slot;
    std::vector<std::uint32_t> &w = dfa->work;
    w.clear();
    // list points into dfa->sets, which addstate may grow or cut, so it is used only before that
    // call.
    const std::uint32_t *list = dfa->sets.data() + dfa->setat[slot];
    for (std::uint32_t k = 0; k < dfa->npos[slot]; k++) {
        const dfa_position &p = dfa->posns[list[k]];
        if (!accepts(dfa, p, c))
            continue;
        const std::uint32_t *f = dfa->follow.data() + p.followat;
        for (std::uint32_t j = 0; j < p.nfollow; j++)
            if (!dfa->marks[f[j]]) {
                dfa->marks[f[j]] = 1;
                w.push_back(f[j]);
            }
    }
    for (std::uint32_t q : w)
        dfa->marks[q] = 0;
    std::sort(w.begin(), w.end());
    bool flushed;
    int next = addstate(dfa, &flushed);
    // After a flush, slot may no longer name the state it did, so its row is left alone. The
    // stored value is next + 1 because 0 marks a step not yet computed.
    if (col >= 0 && !flushed)
        (col < 256 ? dfa->trans[slot][col] : dfa->extra[slot][col - 256]) = static_cast<unsigned char>(next + 1);
    return next;
}

// On success re owns the DFA. On failure re->dfa is not touched, and the sets already moved out of
// the tree are freed with the partial DFA.
int libzorx_regdfacomp(zorx_regex *re, zorx_tree *tree, zorx_lexer *state)
{
    zorx_dfa *dfa = new (std::nothrow) zorx_dfa;
    if (dfa == nullptr)
        return ZORX_ESPACE;
    try {
        preparer prep{dfa, (state->flags & ZORX_ICASE) != 0, {}};
        // The tree is cat(pattern, end); a repeated any-character in front lets a match begin anywhere.
        std::int32_t any = prep.add(OP_STAR, prep.add(OP_ANYMARK));
        std::int32_t pattern = prep.convert(tree->left);
        std::int32_t end = prep.add(OP_END);
        std::int32_t root = prep.add(OP_CAT, prep.add(OP_CAT, any, pattern), end);

        // Number the positions, right child before left: the end gets 0, the any-character the highest.
        std::vector<std::int32_t> leaves;
        // Other code depends on this order: addstate finds acceptance by the 0, and start_bytes
        // and anchored_view leave out the last entry as the any-character. OP_EMPTY gets no
        // number, so it appears in no list.
        std::vector<std::int32_t> stack{root};
        while (!stack.empty()) {
            std::int32_t n = stack.back();
            stack.pop_back();
            prep_node &p = prep.nodes[n];
            if (has_two_children(p.op)) {
                stack.push_back(p.left);
                stack.push_back(p.right);
            } else if (has_one_child(p.op)) {
                stack.push_back(p.left);
            } else if (preparer::has_position(p.op)) {
                p.position = static_cast<std::uint32_t>(leaves.size());
                leaves.push_back(n);
            }
        }
        std::size_t npos = leaves.size();
        dfa->posns.resize(npos);
        dfa->marks.assign(npos, 0);
        dfa->newline = (state->flags & ZORX_NEWLINE) != 0;
        std::vector<std::uint32_t> collected;
        follower fol{prep.nodes, dfa->marks, collected};
        for (std::size_t q = 0; q < npos; q++) {
            const prep_node &leaf = prep.nodes[leaves[q]];
            dfa_position &pos = dfa->posns[q];
            pos.op = leaf.op;
            pos.set = leaf.set;
            collected.clear();
            fol.collapse = (leaf.op == OP_EOL || leaf.op == OP_BOL) ? leaf.op : 0;
            fol.follow_of(leaves[q]);
            for (std::uint32_t f : collected)
                dfa->marks[f] = 0;
            // The initial state below takes one of these lists as it is, and addstate needs it
            // sorted.
            std::sort(collected.begin(), collected.end());
            if (dfa->follow.size() + collected.size() > MAX_FOLLOW)
                throw too_large();
            pos.followat = dfa->follow.size();
            pos.nfollow = static_cast<std::uint32_t>(collected.size());
            dfa->follow.insert(dfa->follow.end(), collected.begin(), collected.end());
        }

        // Slot 0 is the dead state; slot 1 the initial state.
        dfa->nstates = 1;
        dfa->npos[0] = 0;
        dfa->hash[0] = list_hash(nullptr, 0);
        // The any-character repeats and stands before the pattern, so its follow set is the
        // initial state: itself, the first positions of the pattern and, if the pattern can be
        // empty, the end.
        const dfa_position &highest = dfa->posns[npos - 1];
        dfa->work.assign(dfa->follow.begin() + static_cast<std::ptrdiff_t>(highest.followat),
                         dfa->follow.begin() + static_cast<std::ptrdiff_t>(highest.followat + highest.nfollow));
        bool flushed;
        addstate(dfa, &flushed);
        // Without a "^" that can come first, this step leads back to the same list, so bolstate is
        // 1 and one anchored view serves both cases.
        dfa->bolstate = static_cast<unsigned char>(regtrans(dfa, 1, OP_BOL, -1));
        dfa->nkeep = dfa->nstates;
        if (!(state->flags & ZORX_NOSUB)) {
            dfa->anchored = dfa->anchoredbol = static_cast<unsigned char>(anchored_view(dfa, 1));
            if (dfa->bolstate != 1)
                dfa->anchoredbol = static_cast<unsigned char>(anchored_view(dfa, dfa->bolstate));
            // The views are made only once, so a flush must keep them too.
            dfa->nkeep = dfa->nstates;
        }
        start_bytes(dfa, (state->flags & ZORX_ICASE) != 0);
    } catch (const std::bad_alloc &) {
        libzorx_regdeldfa(dfa);
        return ZORX_ESPACE;
    } catch (const too_large &) {
        libzorx_regdeldfa(dfa);
        return ZORX_ESPACE;
    }
    re->dfa = dfa;
    return 0;
}

void libzorx_regdeldfa(zorx_dfa *dfa)
{
    if (dfa == nullptr)
        return;
    // A set stands here once, because convert changes the op of its tree node when it hands the
    // set over.
    for (zorx_bracket *set : dfa->owned_sets)
        bktdelete(set);
    delete dfa;
}
