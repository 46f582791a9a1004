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
// Each slot's stamp, the same as its automaton's `use`, kept here so that
// the scan for the oldest reads one small array.
int64_t slotuse[NFA];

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
            slotuse[i] = pfa->use = faclock++;
            return pfa;
        }
    }
    fa *pfa = mkdfa(text, anchored);
    int slot;
    if (nfatab < NFA) {
        slot = nfatab++;
    } else {
        slot = 0;
        for (int i = 1; i < NFA; i++)
            if (slotuse[i] < slotuse[slot]) slot = i;
        freefa(fatab[slot]);
    }
    fatab[slot] = pfa;
    slothash[slot] = hash;
    slotuse[slot] = pfa->use = faclock++;
    return pfa;
}
