// Stand-in for the regular-expression compiler, so that the unit tests of the
// front end link before the engine is in the tree.
#include "awk.h"

fa *makedfa(const char *, int) { return nullptr; }
