// The NFA built once more with every dominated context kept: the reference the pruning is checked against.
#define ZORX_KEEP_DOMINATED
#define libzorx_regnfaexec libzorx_regnfaexec_keep_all
#include "regex/nfaexec.cpp"
