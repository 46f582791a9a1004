// The cache of automata for expressions that the program builds at run time.
#include <cstring>
#include <string_view>

#include "awk.h"
#include "re.h"
#include "re_cache.h"

fa *fatab[NFA];
int nfatab;
int64_t faclock = 1;

namespace {

// Hash of each slot's text: the scan compares texts only where these agree.
size_t slothash[NFA];
// The filled slots from the oldest stamp to the newest: every stamp is new
// and unique, so the slot with the smallest stamp is the head.
int older[NFA], newer[NFA];
int oldest = -1, newest = -1;

void unlink(int slot) {
    if (older[slot] >= 0) newer[older[slot]] = newer[slot];
    else oldest = newer[slot];
    if (newer[slot] >= 0) older[newer[slot]] = older[slot];
    else newest = older[slot];
}

void stamp(int slot) {
    fatab[slot]->use = faclock++;
    older[slot] = newest;
    newer[slot] = -1;
    if (newest >= 0) newer[newest] = slot;
    else oldest = slot;
    newest = slot;
}

}  // namespace

fa *makedfa(const char *text, int anchored) {
    anchored &= 1;
    if (compile_time != 0) return mkdfa(text, anchored);
    std::string_view key(text);
    size_t hash = std::hash<std::string_view>{}(key);
    for (int i = 0; i < nfatab; i++) {
        if (slothash[i] != hash) continue;
        fa *pfa = fatab[i];
        if (pfa->anchored == anchored && pfa->text == key) {
            unlink(i);
            stamp(i);
            return pfa;
        }
    }
    fa *pfa = mkdfa(text, anchored);
    int slot;
    if (nfatab < NFA) {
        slot = nfatab++;
    } else {
        slot = oldest;
        unlink(slot);
        freefa(fatab[slot]);
    }
    fatab[slot] = pfa;
    slothash[slot] = hash;
    stamp(slot);
    return pfa;
}
