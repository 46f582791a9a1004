// Definitions of the program-wide state declared in awk.h.
#include "awk.h"

// Gives storage and starting values to the global state that the interpreter's other code shares,
// from option and parser settings to the symbol table and the cells of built-in variables. No
// logic runs here.
const char *cmdname = "awk";
int dbg = 0;
bool safe = false;
const char *version = "version 20210106";
const char *lexprog = nullptr;
std::vector<char *> pfile;
int curpfile = 0;
FILE *pfile_stream = nullptr;
const char *fs = nullptr;
double prev_seed = 1.0;

int compile_time = PHASE_OPTIONS;
int errorflag = 0;
const char *curfname = nullptr;
Node *curnode = nullptr;

int lineno = 1;
int bracecnt = 0;
int brackcnt = 0;
int parencnt = 0;
char ebuf[CONTEXT_SIZE + 1];
char *ep = ebuf;

Node *winner = nullptr;
Node *beginloc = nullptr;
Node *endloc = nullptr;
int inloop = 0;
bool infunc = false;
Node *paramlist = nullptr;
int rangecount = 0;

SymbolTable *globaltab = nullptr;
Cell *zerocell = nullptr;
Cell *nullcell = nullptr;
Node *nullnode = nullptr;
char emptystr[1] = "";

// With no initialiser, these and the pointers below start out null, so they must be set before
// anything dereferences them.
Cell *fsloc, *rsloc, *ofsloc, *orsloc, *nfloc, *nrloc, *fnrloc, *subseploc;
Cell *rstartloc, *rlengthloc, *symtabloc, *argcloc, *argvloc, *envloc;
char **FS, **RS, **OFS, **ORS, **OFMT, **CONVFMT, **FILENAME, **SUBSEP;
double *NF, *NR, *FNR, *RSTART, *RLENGTH, *ARGC;
