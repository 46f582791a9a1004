// The four matchers. Input is fed byte by byte, then the string's
// terminating NUL, which is how "$" matches.
#include <cstring>

#include "awk.h"
#include "re.h"

const char *matchstart;
int matchlength;

namespace {

inline int step(fa *pfa, int s, int c) {
    int next = pfa->transitions[static_cast<size_t>(s) * NCHARS + c];
    return next != 0 ? next : cgoto(pfa, s, c);
}

// The bytes on which state 2 can move to another state: those that the
// positions of state 2, but the any-character loop, move on. With the loop,
// every other byte leads back to state 2, so `match` may skip over them;
// without it (anchored), a walk from state 2 ends at once on any other byte,
// so `pmatch` and `nematch` may skip such start positions. A single byte is
// searched for with strchr, a few with a table; the NUL always stops. When
// every match must begin with a run of literal bytes, the run is searched
// for with memmem.
struct StartBytes {
    int kind;                       // NONE, BYTE, TABLE or PREFIX
    int byte;
    const unsigned char *table;
    const char *prefix;
    size_t prefixlength;
};
enum { NONE, BYTE, TABLE, PREFIX };

// The literal run that starts every match: from the one position that can
// begin a match, CHAR positions each followed only by the next.
void find_prefix(fa *pfa) {
    int start = -1;
    for (int position : pfa->sets[2]) {
        if (position == 0 && pfa->positions[0].kind == ALL) continue;
        if (start >= 0) return;
        start = position;
    }
    for (int q = start; q >= 0;) {
        const PositionRow &row = pfa->positions[q];
        if (row.kind != CHAR || row.code <= 0 || row.code > 255) break;
        pfa->startprefix += static_cast<char>(row.code);
        q = row.follow_end - row.follow_begin == 1 ? pfa->follows[row.follow_begin] : -1;
    }
}

StartBytes start_bytes(fa *pfa) {
    if (pfa->startbyte == -2) {
        bool useful = !pfa->accepting[2];
        int count = 0, last = 0;
        auto mark = [&](int b) {
            if (b <= 0 || b > 255 || pfa->startset[b]) return;
            pfa->startset[b] = 1;
            count++;
            last = b;
        };
        for (int position : pfa->sets[2]) {
            const PositionRow &row = pfa->positions[position];
            switch (row.kind) {
            case ALL: case FINAL: case EMPTYRE:
                break;
            case CHAR:
                mark(row.code);   // HAT, NUL and codes above 255 move on no byte but the NUL
                break;
            case CCL:
                for (int code : row.list->codes) mark(code);
                break;
            default:              // DOT and NCCL move on nearly every byte
                useful = false;
            }
        }
        if (!useful || count > 128) pfa->startbyte = -1;
        else if (count == 1) pfa->startbyte = last;
        else pfa->startbyte = 0;
        pfa->startset[0] = 1;
        if (pfa->startbyte > 0) find_prefix(pfa);
    }
    if (pfa->startprefix.size() > 1)
        return {PREFIX, 0, nullptr, pfa->startprefix.data(), pfa->startprefix.size()};
    if (pfa->startbyte > 0) return {BYTE, pfa->startbyte, nullptr, nullptr, 0};
    if (pfa->startbyte == 0) return {TABLE, 0, pfa->startset, nullptr, 0};
    return {NONE, 0, nullptr, nullptr, 0};
}

// The first place from `p` on where state 2 can move, or the NUL.
inline const unsigned char *skip(const StartBytes &start, const unsigned char *p) {
    if (start.kind == BYTE || start.kind == PREFIX) {
        const char *text = reinterpret_cast<const char *>(p);
        if (start.kind == BYTE) {
            const char *q = strchr(text, start.byte);
            return q != nullptr ? reinterpret_cast<const unsigned char *>(q) : p + strlen(text);
        }
        size_t length = strlen(text);
        const void *q = memmem(text, length, start.prefix, start.prefixlength);
        return q != nullptr ? static_cast<const unsigned char *>(q) : p + length;
    }
    while (!start.table[*p]) p++;
    return p;
}

// Walks from `p` in state `s`, recording in matchlength the longest
// accepted length; the NUL is fed but never counted.
void walk(fa *pfa, int s, const unsigned char *p) {
    for (const unsigned char *q = p;; q++) {
        if (pfa->accepting[s]) matchlength = static_cast<int>(q - p);
        int c = *q;
        s = step(pfa, s, c);
        if (s == 1) return;
        if (c == 0) {
            if (pfa->accepting[s]) matchlength = static_cast<int>(q - p);
            return;
        }
    }
}

}  // namespace

int match(fa *pfa, const char *string) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(string);
    int s = pfa->initial;
    if (pfa->accepting[s]) return 1;
    StartBytes start = pfa->anchored ? StartBytes{NONE, 0, nullptr, nullptr, 0} : start_bytes(pfa);
    do {
        if (s == 2 && start.kind != NONE) p = skip(start, p);
        s = step(pfa, s, *p);
        if (pfa->accepting[s]) return 1;
        if (s == 1) return 0;  // the dead state never accepts
    } while (*p++ != 0);
    return 0;
}

int pmatch(fa *pfa, const char *string) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(string);
    matchstart = string;
    matchlength = -1;
    int s = pfa->initial;
    StartBytes start = pfa->anchored ? start_bytes(pfa) : StartBytes{NONE, 0, nullptr, nullptr, 0};
    do {
        if (s == 2 && start.kind != NONE) p = skip(start, p);
        walk(pfa, s, p);
        if (matchlength >= 0) {
            matchstart = reinterpret_cast<const char *>(p);
            return 1;
        }
        s = 2;
    } while (*p++ != 0);
    return 0;
}

int nematch(fa *pfa, const char *string) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(string);
    matchstart = string;
    matchlength = -1;
    int s = pfa->initial;
    StartBytes start = pfa->anchored ? start_bytes(pfa) : StartBytes{NONE, 0, nullptr, nullptr, 0};
    for (; *p != 0; p++) {
        if (s == 2 && start.kind != NONE && (p = skip(start, p), *p == 0)) break;
        walk(pfa, s, p);
        if (matchlength > 0) {
            matchstart = reinterpret_cast<const char *>(p);
            return 1;
        }
        s = 2;
    }
    return 0;
}

bool fnematch(fa *pfa, FILE *stream, char **pbuf, int *pbufsize, int quantum) {
    char *buf = *pbuf;
    int bufsize = *pbufsize;
    int read = 0;      // characters stored in buf
    int eof_at = -1;   // index of the NUL that stands for end of file
    matchlength = 0;
    int i = 0;
    for (;; i++) {
        int s = i == 0 ? pfa->initial : 2;
        for (int l = 0;; l++) {
            int k = i + l;
            if (k == read) {
                int c = getc(stream);
                if (c == EOF) {
                    c = 0;
                    eof_at = k;
                }
                if (k == bufsize) adjbuf(&buf, &bufsize, k + 1, quantum, nullptr, "fnematch");
                buf[read++] = static_cast<char>(c);
            }
            int c = static_cast<unsigned char>(buf[k]);
            s = step(pfa, s, c);
            if (pfa->accepting[s]) matchlength = c == 0 ? l : l + 1;
            if (s == 1 || c == 0) break;
        }
        if (matchlength != 0 || buf[i] == 0) break;
    }
    *pbuf = buf;
    *pbufsize = bufsize;
    if (matchlength == 0) return false;
    matchstart = buf + i;
    int end = i + matchlength;
    // Everything read beyond the match goes back, last first; a NUL byte of
    // the input goes back too, only the end-of-file marker is dropped.
    for (int k = read - 1; k >= end; k--) {
        if (k == eof_at) continue;
        int c = static_cast<unsigned char>(buf[k]);
        if (ungetc(c, stream) == EOF) fatal("unable to ungetc '%c'", c);
    }
    buf[end] = 0;
    return true;
}
