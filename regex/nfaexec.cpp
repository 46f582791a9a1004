// Running the NFA: contexts advance one character at a time, without backtracking over the input.
#include <cstring>
#include <new>

#include "regex/mbchar.h"
#include "regex/nfa.h"

namespace {

constexpr std::uint32_t NO_CONTEXT = 0xffffffffu;
constexpr std::uint16_t COUNT_HOLD = 5100;

// Word offsets inside a context record.
enum : std::size_t {
    W_AT,       // graph node
    W_PENDING,  // loop or waiting node the context is inside, or NO_NODE
    W_MARK,     // loop: position of the last pass; waiting: where the wait ends
    W_COUNT,    // iteration count of the current interval
    W_NSET,     // slots given values, from the front
    W_DEPTH,    // saved loop states on the stack
    W_DEAD,     // dropped: can never win
    W_CHAIN,    // next context of the following list at the same node
    W_FRAMES,   // frames: pending, mark, count
};
constexpr std::size_t FRAME_WORDS = 3;

struct matcher {
    zorx_nfa *nfa;
    const nfa_args &args;
    const unsigned char *s;
    std::int64_t pos = 0;       // offset of the current character
    std::int32_t c = 0;         // current character (-1 invalid)
    int clen = 1;               // its length
    std::int32_t prev = -1;     // previous character, -1 at the start
    bool icase, newline, notbol, noteol, noemptystart, longsub;
    std::size_t slots_at;       // word offset of the slots
    std::vector<zorx_match> best;
    bool found = false;
    bool decided = false;       // count 0: a match ends the search at once

    matcher(zorx_nfa *n, const nfa_args &a) : nfa(n), args(a), s(a.string)
    {
        std::uint64_t f = a.flags;
        icase = f & ZORX_ICASE;
        newline = f & ZORX_NEWLINE;
        notbol = f & ZORX_NOTBOL;
        noteol = f & ZORX_NOTEOL;
        noemptystart = f & ZORX_NOEMPTYSTART;
        longsub = f & ZORX_LONGSUB;
        slots_at = W_FRAMES + FRAME_WORDS * nfa->maxdepth;
        best.resize(a.count);
    }

    std::int64_t *ctx(std::uint32_t i) { return nfa->arena.data() + static_cast<std::size_t>(i) * nfa->stride; }
    zorx_match *slots(std::int64_t *x) { return reinterpret_cast<zorx_match *>(x + slots_at); }

    std::uint32_t alloc()
    {
        if (!nfa->freelist.empty()) {
            std::uint32_t i = nfa->freelist.back();
            nfa->freelist.pop_back();
            return i;
        }
        std::size_t n = nfa->arena.size() / nfa->stride;
        if (n >= NO_CONTEXT - 1)
            throw std::bad_alloc();
        nfa->arena.resize(nfa->arena.size() + nfa->stride);
        return static_cast<std::uint32_t>(n);
    }
    void release(std::uint32_t i) { nfa->freelist.push_back(i); }

    std::uint32_t start_context()
    {
        std::uint32_t i = alloc();
        std::int64_t *x = ctx(i);
        x[W_AT] = nfa->graph;
        x[W_PENDING] = NO_NODE;
        x[W_MARK] = -1;
        x[W_COUNT] = 0;
        x[W_NSET] = 0;
        x[W_DEPTH] = 0;
        x[W_DEAD] = 0;
        return i;
    }

    std::uint32_t fork(std::uint32_t from)
    {
        std::uint32_t i = alloc();
        std::int64_t *src = ctx(from), *dst = ctx(i);
        std::memcpy(dst, src, (W_FRAMES + FRAME_WORDS * src[W_DEPTH]) * sizeof(std::int64_t));
        std::memcpy(dst + slots_at, src + slots_at, static_cast<std::size_t>(src[W_NSET]) * sizeof(zorx_match));
        return i;
    }

    void push_frame(std::int64_t *x)
    {
        std::int64_t *f = x + W_FRAMES + FRAME_WORDS * x[W_DEPTH];
        f[0] = x[W_PENDING];
        f[1] = x[W_MARK];
        f[2] = x[W_COUNT];
        x[W_DEPTH]++;
    }
    void pop_frame(std::int64_t *x)
    {
        x[W_DEPTH]--;
        std::int64_t *f = x + W_FRAMES + FRAME_WORDS * x[W_DEPTH];
        x[W_PENDING] = f[0];
        x[W_MARK] = f[1];
        x[W_COUNT] = f[2];
    }

    bool waiting(std::int64_t pending) const
    {
        return pending != NO_NODE && nfa->nodes[static_cast<std::size_t>(pending)].op == OP_BACKREF;
    }

    // Same loop state: then both contexts have the same future, whatever their slots.
    bool same_state(std::int64_t *a, std::int64_t *b)
    {
        if (a[W_PENDING] != b[W_PENDING] || a[W_COUNT] != b[W_COUNT] || a[W_DEPTH] != b[W_DEPTH])
            return false;
        // Loop marks all lie behind the next position, so only a wait's end tells contexts apart.
        if (waiting(a[W_PENDING]) && a[W_MARK] != b[W_MARK])
            return false;
        for (std::int64_t d = 0; d < a[W_DEPTH]; d++) {
            std::int64_t *fa = a + W_FRAMES + FRAME_WORDS * d, *fb = b + W_FRAMES + FRAME_WORDS * d;
            if (fa[0] != fb[0] || fa[2] != fb[2] || (waiting(fa[0]) && fa[1] != fb[1]))
                return false;
        }
        return true;
    }

    bool same_slots(std::int64_t *a, std::int64_t *b)
    {
        return a[W_NSET] == b[W_NSET] &&
               std::memcmp(a + slots_at, b + slots_at, static_cast<std::size_t>(a[W_NSET]) * sizeof(zorx_match)) == 0;
    }

    std::uint64_t state_hash(const std::int64_t *x) const
    {
        std::uint64_t h = static_cast<std::uint64_t>(x[W_AT]) * 0x9e3779b97f4a7c15u;
        auto mix = [&h](std::int64_t v) { h = (h ^ static_cast<std::uint64_t>(v)) * 0x100000001b3u; };
        mix(x[W_PENDING]);
        mix(x[W_COUNT]);
        mix(x[W_DEPTH]);
        for (std::int64_t d = 0; d < x[W_DEPTH]; d++) {
            mix(x[W_FRAMES + FRAME_WORDS * d]);
            mix(x[W_FRAMES + FRAME_WORDS * d + 2]);
        }
        return h ^ (h >> 29);
    }

    // The bucket for a hash in the current generation, claimed if new.
    zorx_nfa::state_bucket &bucket(std::uint64_t hash)
    {
        std::vector<zorx_nfa::state_bucket> &b = nfa->buckets;
        if (2 * (nfa->bucket_count + 1) > b.size()) {
            std::vector<zorx_nfa::state_bucket> old;
            old.swap(b);
            b.assign(old.empty() ? 64 : old.size() * 2, {});
            nfa->bucket_count = 0;
            for (const zorx_nfa::state_bucket &e : old)
                if (e.stamp == nfa->generation) {
                    zorx_nfa::state_bucket &slot = find_bucket(e.hash);
                    slot = e;
                    nfa->bucket_count++;
                }
        }
        zorx_nfa::state_bucket &slot = find_bucket(hash);
        if (slot.stamp != nfa->generation) {
            slot.stamp = nfa->generation;
            slot.hash = hash;
            slot.head = NO_CONTEXT;
            nfa->bucket_count++;
        }
        return slot;
    }

    zorx_nfa::state_bucket &find_bucket(std::uint64_t hash)
    {
        std::vector<zorx_nfa::state_bucket> &b = nfa->buckets;
        std::size_t mask = b.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
            if (b[i].stamp != nfa->generation || b[i].hash == hash)
                return b[i];
    }

    // Whether x's slots are strictly better than y's as they stand, read as the end comparison reads them.
    bool prefer(std::int64_t *x, std::int64_t *y)
    {
        zorx_match *sx = slots(x), *sy = slots(y);
        std::uint64_t nx = static_cast<std::uint64_t>(x[W_NSET]), ny = static_cast<std::uint64_t>(y[W_NSET]);
        for (std::uint64_t k = 0; k < nfa->inuse; k++) {
            zorx_match gx = k < nx ? sx[k] : zorx_match{-1, -1};
            zorx_match gy = k < ny ? sy[k] : zorx_match{-1, -1};
            if (gx.start != gy.start)
                return k == 0 ? gx.start < gy.start : gx.start > gy.start;
            if (gx.end != gy.end)
                return gx.end > gy.end;
        }
        return false;
    }

    static bool consumes(std::int32_t op)
    {
        return op >= 0 || op == OP_ANY || op == OP_ANYNONL || op == OP_BRACKETREF || op == OP_BACKREF;
    }

    // How many groups from 1 on can open only where the match starts: no path reaches their
    // open node after a character was consumed.
    std::int64_t anchored_groups()
    {
        if (nfa->anchored >= 0)
            return nfa->anchored;
        std::vector<nfa_node> &nodes = nfa->nodes;
        std::vector<char> late(nodes.size(), 0);
        std::vector<std::int32_t> todo;
        for (const nfa_node &n : nodes)
            if (consumes(n.op))
                todo.push_back(n.next);
        while (!todo.empty()) {
            std::int32_t at = todo.back();
            todo.pop_back();
            if (at == NO_NODE || late[static_cast<std::size_t>(at)])
                continue;
            late[static_cast<std::size_t>(at)] = 1;
            const nfa_node &n = nodes[static_cast<std::size_t>(at)];
            todo.push_back(n.next);
            if (n.op == OP_ALT || n.op == OP_CAT)
                todo.push_back(n.alt);
        }
        std::uint64_t limit = nfa->nslots;
        for (std::size_t k = 0; k < nodes.size(); k++)
            if (nodes[k].op == OP_GROUP && late[k] && nodes[k].group > 0)
                limit = std::min(limit, nodes[k].group);
        nfa->anchored = static_cast<std::int64_t>(limit) - 1;
        return nfa->anchored;
    }

    // Under ZORX_LONGSUB without back-references, whether y's match can never be chosen because
    // x's always beats it. Both have the same future, which never reads the slots. Let d be the
    // first group where they differ. A future that opens a group up to d makes them equal; any
    // other keeps groups 1..d as they are, since a closed group closes again only after it
    // opens again. Groups 1..d open only where the match starts, so among the matches of one
    // extent these groups have one start or none, and they order the matches strictly: set
    // before unset, then longer before shorter. The chosen match is among the first in that
    // order, and y's, beaten there by x's, never is.
    bool dominates(std::int64_t *x, std::int64_t *y)
    {
        zorx_match *sx = slots(x), *sy = slots(y);
        std::uint64_t nx = static_cast<std::uint64_t>(x[W_NSET]), ny = static_cast<std::uint64_t>(y[W_NSET]);
        std::int64_t anchored = anchored_groups();
        for (std::uint64_t k = 1; k < nfa->inuse && static_cast<std::int64_t>(k) <= anchored; k++) {
            zorx_match gx = k < nx ? sx[k] : zorx_match{-1, -1};
            zorx_match gy = k < ny ? sy[k] : zorx_match{-1, -1};
            if (gx.start == gy.start && gx.end == gy.end)
                continue;
            if (gx.end < 0 || (gy.start >= 0 && gy.end < 0))
                return false;
            return gy.start < 0 || gx.end > gy.end;
        }
        return false;
    }

    // Joins the list for the next position, dropping contexts that can provably never win.
    // Contexts at the same node in the same loop state have the same future. Without
    // back-references that future never reads the slots, and a group opened later rewrites
    // every group after it, so the context whose slots compare better now can never end up
    // worse: without ZORX_LONGSUB only that one is kept. Otherwise only exact copies, and
    // (without back-references) contexts with a later start, are dropped.
    void keep(std::uint32_t i)
    {
        std::int64_t *x = ctx(i);
        bool by_start = nfa->inuse > 0 && x[W_NSET] > 0;
        if (found && by_start && slots(x)[0].start > best[0].start) {
            release(i);
            return;
        }
        zorx_nfa::state_bucket &b = bucket(state_hash(x));
        if (!longsub && nfa->refslots == 0) {
            if (b.head != NO_CONTEXT) {
                std::int64_t *y = ctx(b.head);
                if (y[W_AT] != x[W_AT] || !same_state(y, x)) {
                    nfa->following.push_back(i);  // a hash collision: keep it, unshared
                    return;
                }
                if (!prefer(x, y)) {
                    release(i);
                    return;
                }
                y[W_DEAD] = 1;
            }
            b.head = i;
            nfa->following.push_back(i);
            return;
        }
        for (std::uint32_t e = b.head; e != NO_CONTEXT;) {
            std::int64_t *y = ctx(e);
            std::uint32_t after = static_cast<std::uint32_t>(y[W_CHAIN]);
            if (!y[W_DEAD] && y[W_AT] == x[W_AT] && same_state(y, x)) {
                if (same_slots(y, x)) {
                    release(i);
                    return;
                }
                if (nfa->refslots == 0 && by_start && y[W_NSET] > 0) {
                    if (slots(y)[0].start < slots(x)[0].start) {
                        release(i);
                        return;
                    }
                    if (slots(x)[0].start < slots(y)[0].start)
                        y[W_DEAD] = 1;
#ifndef ZORX_KEEP_DOMINATED
                    else if (dominates(y, x)) {
                        release(i);
                        return;
                    } else if (dominates(x, y))
                        y[W_DEAD] = 1;
#endif
                }
            }
            e = after;
        }
        x[W_CHAIN] = b.head;
        b.head = i;
        nfa->following.push_back(i);
    }

    // Whether the candidate's slots replace the best so far.
    bool better(const zorx_match *cand)
    {
        if (!found)
            return true;
        if (cand[0].start != best[0].start)
            return cand[0].start < best[0].start;
        if (cand[0].end != best[0].end)
            return cand[0].end > best[0].end;
        for (std::uint64_t k = 1; k < args.count; k++) {
            const zorx_match &cg = cand[k], &bg = best[k];
            if (!longsub) {
                if (cg.start != bg.start)
                    return cg.start > bg.start;
                if (cg.end != bg.end)
                    return cg.end > bg.end;
                continue;
            }
            bool long_enough = bg.start < 0 || cg.end - cg.start >= bg.end - bg.start;
            if (long_enough && cg.start > bg.start)
                return true;
            if (cg.start < bg.start)
                return false;
            if (long_enough && cg.end > bg.end)
                return true;
            if (cg.end < bg.end)
                return false;
        }
        return false;
    }

    void accept(std::int64_t *x)
    {
        zorx_match *sl = slots(x);
        for (std::uint64_t k = static_cast<std::uint64_t>(x[W_NSET]); k < args.count; k++)
            sl[k] = {-1, -1};
        if (better(sl)) {
            std::memcpy(best.data(), sl, args.count * sizeof(zorx_match));
            found = true;
        }
    }

    // Length of the input at pos that equals the group text, or -1.
    std::int64_t compare_text(std::int64_t start, std::int64_t length)
    {
        const unsigned char *text = s + start, *in = s + pos;
        if (std::strncmp(reinterpret_cast<const char *>(text), reinterpret_cast<const char *>(in),
                         static_cast<std::size_t>(length)) == 0)
            return length;
        if (!icase)
            return -1;
        const unsigned char *end = text + length, *p = in;
        while (text < end) {
            zorx::char_at a = zorx::read_char(text), b = zorx::read_char(p);
            if (*p == '\0' || zorx::lower(a.value) != zorx::lower(b.value) || (a.value < 0 && *text != *p))
                return -1;
            text += a.length;
            p += b.length;
        }
        return p - in;
    }

    bool word_start() const
    {
        if (pos == 0)
            return !notbol;
        return zorx::is_word_char(c) && !zorx::is_word_char(prev);
    }
    // A word ends where a word character is followed by a non-word character or the end.
    bool word_end() const { return pos > 0 && zorx::is_word_char(prev) && !zorx::is_word_char(c); }

    // Runs a context through zero-width nodes until it consumes the character, waits or dies.
    void run(std::uint32_t i)
    {
        for (;;) {
            std::int64_t *x = ctx(i);
            const nfa_node &n = nfa->nodes[static_cast<std::size_t>(x[W_AT])];
            std::int32_t op = n.op;
            if (op >= 0) {
                if (c == op || (icase && zorx::lower(c) == op))
                    return consume(i, n.next);
                return release(i);
            }
            switch (op) {
            case OP_ANY:
                if (c > 0)
                    return consume(i, n.next);
                return release(i);
            case OP_ANYNONL:
                if (c > 0 && c != '\n')
                    return consume(i, n.next);
                return release(i);
            case OP_BRACKETREF:
                if (libzorx_bktmbexec(n.set, c, s + pos + clen, args.mb_max) >= 0)
                    return consume(i, n.next);
                return release(i);
            case OP_BOL:
                if ((pos == 0 && !notbol) || (newline && prev == '\n'))
                    break;
                return release(i);
            case OP_EOL:
                if ((c == 0 && !noteol) || (newline && c == '\n'))
                    break;
                return release(i);
            case OP_WORDSTART:
                if (word_start())
                    break;
                return release(i);
            case OP_WORDEND:
                if (word_end())
                    break;
                return release(i);
            case OP_GROUP:
                if (n.group < nfa->inuse) {
                    zorx_match *sl = slots(x);
                    for (std::uint64_t k = static_cast<std::uint64_t>(x[W_NSET]); k < n.group; k++)
                        sl[k] = {-1, -1};
                    sl[n.group] = {pos, -1};
                    x[W_NSET] = static_cast<std::int64_t>(n.group + 1);
                }
                break;
            case OP_GROUPCLOSE:
                if (n.group < static_cast<std::uint64_t>(x[W_NSET]))
                    slots(x)[n.group].end = pos;
                break;
            case OP_BACKREF: {
                if (x[W_PENDING] == x[W_AT]) {  // waiting for the end of the referenced text
                    if (pos < x[W_MARK]) {
                        keep(i);
                        return;
                    }
                    if (pos > x[W_MARK])
                        return release(i);
                    pop_frame(x);
                    break;
                }
                if (n.group >= static_cast<std::uint64_t>(x[W_NSET]))
                    return release(i);
                zorx_match g = slots(x)[n.group];
                if (g.start < 0 || g.end < 0)
                    return release(i);
                if (g.end == g.start)
                    break;
                std::int64_t length = compare_text(g.start, g.end - g.start);
                if (length < 0 || length < clen)
                    return release(i);
                if (length == clen)
                    return consume(i, n.next);
                push_frame(x);
                x[W_PENDING] = x[W_AT];
                x[W_MARK] = pos + length;
                x[W_COUNT] = 0;
                keep(i);
                return;
            }
            case OP_ALT: {
                std::uint32_t f = fork(i);
                ctx(f)[W_AT] = n.alt;
                nfa->current.push_back(f);
                x = ctx(i);
                x[W_AT] = n.next;
                continue;
            }
            case OP_CAT:
            case OP_INTERVAL: {
                std::int32_t body = n.alt, exit = n.next;
                if (op == OP_INTERVAL) {
                    const nfa_node &guard = nfa->nodes[static_cast<std::size_t>(n.next)];
                    body = guard.alt;
                    exit = guard.next;
                }
                if (x[W_PENDING] != x[W_AT]) {
                    push_frame(x);
                    x[W_PENDING] = x[W_AT];
                    x[W_COUNT] = 0;
                } else if (x[W_MARK] == pos) {
                    pop_frame(x);
                    x[W_AT] = exit;
                    continue;
                }
                x[W_MARK] = pos;
                if (op == OP_INTERVAL) {
                    std::uint16_t count = static_cast<std::uint16_t>(x[W_COUNT]);
                    if (count == n.max) {
                        pop_frame(x);
                        x[W_AT] = exit;
                        continue;
                    }
                    // Without a maximum, counts past the minimum all behave alike: hold them there.
                    if (n.max == NO_MAXIMUM && count >= n.min)
                        x[W_COUNT] = n.min;
                    else if (count < COUNT_HOLD)
                        x[W_COUNT] = count + 1;
                    if (count < n.min) {
                        x[W_AT] = body;
                        continue;
                    }
                }
                std::uint32_t f = fork(i);
                ctx(f)[W_AT] = body;
                nfa->current.push_back(f);
                x = ctx(i);
                pop_frame(x);
                x[W_AT] = exit;
                continue;
            }
            case OP_END:
                if (noemptystart && pos == args.begin)
                    return release(i);
                if (args.count == 0) {
                    decided = true;
                    return release(i);
                }
                accept(x);
                return release(i);
            default:  // nothing matches here
                return release(i);
            }
            x = ctx(i);
            x[W_AT] = n.next;
        }
    }

    void consume(std::uint32_t i, std::int32_t next)
    {
        ctx(i)[W_AT] = next;
        keep(i);
    }

    bool may_start() const
    {
        std::int32_t first = nfa->firstlit;
        if (first == 0)
            return true;
        if (first == OP_BOL)
            return (pos == 0 && !notbol) || (newline && prev == '\n');
        return c == first || (icase && zorx::lower(c) == first);
    }

    void read_current()
    {
        zorx::char_at ch = zorx::read_char(s + pos);
        c = ch.value;
        clen = ch.length;
    }

    // Moves to the next position where a match may begin; false at the end of the string.
    bool skip_to_start()
    {
        std::int32_t first = nfa->firstlit;
        if (first > 0 && !icase) {
            // A multibyte literal: its encoding, whose lead byte never continues another character.
            char text[5] = {static_cast<char>(first)};
            if (first >= 0x80) {
                int extra = first < 0x800 ? 1 : first < 0x10000 ? 2 : 3;
                text[0] = static_cast<char>(((0xff00 >> (extra + 1)) & 0xff) | first >> 6 * extra);
                for (int k = 1; k <= extra; k++)
                    text[k] = static_cast<char>(0x80 | ((first >> 6 * (extra - k)) & 0x3f));
            }
            const void *hit = std::strstr(reinterpret_cast<const char *>(s + pos), text);
            if (hit == nullptr)
                return false;
            pos = static_cast<const unsigned char *>(hit) - s;
            prev = -1;  // not read: the first node consumes the literal
            read_current();
            return true;
        }
        if (first == OP_BOL && !(newline && pos > 0 && prev == '\n') && !(pos == 0 && !notbol)) {
            if (!newline)
                return false;
            const void *hit = std::strchr(reinterpret_cast<const char *>(s + pos), '\n');
            if (hit == nullptr)
                return false;
            pos = static_cast<const unsigned char *>(hit) - s + 1;
            prev = '\n';
            read_current();
            return true;
        }
        while (!may_start()) {
            if (c == 0)
                return false;
            prev = c;
            pos += clen;
            read_current();
        }
        return true;
    }

    int match()
    {
        nfa->inuse = std::max<std::uint64_t>(args.count, nfa->refslots);
        bool single = args.only_start >= 0;
        pos = single ? args.only_start : args.begin;
        if (pos > 0)
            prev = zorx::read_char_before(s, pos).value;
        read_current();
        bool started = false;
        for (;;) {
            if (nfa->current.empty() && !found && (single ? started : !skip_to_start()))
                return ZORX_NOMATCH;
            if (!found && !(single && started)) {
                nfa->current.push_back(start_context());
                started = true;
            }
            nfa->generation++;
            nfa->bucket_count = 0;
            if (nfa->generation == 0) {
                for (zorx_nfa::state_bucket &e : nfa->buckets)
                    e.stamp = 0;
                nfa->generation = 1;
            }
            for (std::size_t k = 0; k < nfa->current.size(); k++) {
                std::uint32_t i = nfa->current[k];
                if (ctx(i)[W_DEAD]) {
                    release(i);
                    continue;
                }
                run(i);
                if (decided) {
                    for (std::size_t rest = k + 1; rest < nfa->current.size(); rest++)
                        release(nfa->current[rest]);
                    nfa->current.clear();
                    return 0;
                }
            }
            nfa->current.clear();
            if (c == 0)
                break;
            std::swap(nfa->current, nfa->following);
            if (nfa->current.empty() && found)
                break;
            prev = c;
            pos += clen;
            read_current();
        }
        if (!found)
            return ZORX_NOMATCH;
        std::memcpy(args.match, best.data(), args.count * sizeof(zorx_match));
        return 0;
    }
};

}  // namespace

int libzorx_regnfaexec(zorx_nfa *nfa, const nfa_args &args)
{
    nfa->stride = W_FRAMES + FRAME_WORDS * nfa->maxdepth + 2 * nfa->nslots;
    int result;
    try {
        matcher m(nfa, args);
        result = m.match();
    } catch (const std::bad_alloc &) {
        // The lists may be half updated: start the context memory afresh.
        nfa->arena.clear();
        nfa->freelist.clear();
        nfa->current.clear();
        nfa->following.clear();
        return ZORX_ESPACE;
    }
    // Every context goes back to the free list; the memory stays for the next call.
    for (std::uint32_t i : nfa->current)
        nfa->freelist.push_back(i);
    for (std::uint32_t i : nfa->following)
        nfa->freelist.push_back(i);
    nfa->current.clear();
    nfa->following.clear();
    return result;
}
