// The cache of automata for expressions that the program builds at run time.
#include <cstring>

#include "re.h"
#include "awk.h"
#include "re_cache.h"

fa *fatab[NFA];
int nfatab;
int64_t faclock = 1;

fa *makedfa(const char *text, int anchored) {
    anchored &= 1;
    if (compile_time != 0) return mkdfa(text, anchored);
    for (int i = 0; i < nfatab; i++) {
        fa *pfa = fatab[i];
        if (pfa->anchored == anchored && pfa->text == text) {
            pfa->use = faclock++;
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
            if (fatab[i]->use < fatab[slot]->use) slot = i;
        freefa(fatab[slot]);
    }
    fatab[slot] = pfa;
    pfa->use = faclock++;
    return pfa;
}
