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

// When every position of state 2 but the any-character loop is the same
// literal byte, state 2 moves to another state only on that byte: with the
// loop, every other byte leads back to state 2, so `match` may skip to it;
// without the loop (anchored), a walk from state 2 ends at once on any other
// byte, so `pmatch` and `nematch` may skip their start to it. Returns the
// byte, or -1.
int start_byte(fa *pfa) {
    if (pfa->startbyte != -2) return pfa->startbyte;
    int found = -1;
    for (int position : pfa->sets[2]) {
        const PositionRow &row = pfa->positions[position];
        if (position == 0 && row.kind == ALL) continue;
        if (row.kind == CHAR && row.code == HAT) continue;   // moves on no byte
        if (row.kind != CHAR || row.code <= 0 || row.code > 255 || (found >= 0 && row.code != found)) {
            found = -1;
            break;
        }
        found = row.code;
    }
    if (pfa->accepting[2]) found = -1;
    pfa->startbyte = found;
    return found;
}

// The first place from `p` on where state 2 can move: `c` or the NUL.
inline const unsigned char *skip_to(const unsigned char *p, int c) {
    const char *q = strchr(reinterpret_cast<const char *>(p), c);
    return q != nullptr ? reinterpret_cast<const unsigned char *>(q) : p + strlen(reinterpret_cast<const char *>(p));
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
    int skip = pfa->anchored ? -1 : start_byte(pfa);
    do {
        if (s == 2 && skip > 0) p = skip_to(p, skip);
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
    int skip = pfa->anchored ? start_byte(pfa) : -1;
    do {
        // From state 2 a walk can start only at the skip byte or the NUL.
        if (s == 2 && skip > 0) p = skip_to(p, skip);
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
    int skip = pfa->anchored ? start_byte(pfa) : -1;
    for (; *p != 0; p++) {
        if (s == 2 && skip > 0 && (p = skip_to(p, skip), *p == 0)) break;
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
