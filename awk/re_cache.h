// The cache of compiled automata, exposed for its tests.
#pragma once

#include <cstdint>

#include "re.h"

constexpr int NFA = 128;     // cache slots
extern fa *fatab[NFA];       // the slots, filled from 0
extern int nfatab;           // slots filled
extern int64_t faclock;      // stamps hits and insertions; 64-bit so it cannot wrap
