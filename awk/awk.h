// awk's program-wide state: the settings of the command line, the parse-time
// state, the built-in variables and the diagnostics' state. Defined in
// state.cpp unless a comment names another file.
#pragma once

#include <cstdio>
#include <vector>

#include "cell.h"
#include "diag.h"
#include "node.h"
#include "tokens.h"

// ---- Command line

extern const char *cmdname;   // argv[0] exactly as given; every message starts with it
extern int dbg;               // debug level: traces at 1 or more, fatal aborts at 2 or more
extern bool safe;             // -safe: no system, no redirections, no ENVIRON
extern const char *version;   // "version 20210106"
extern const char *lexprog;   // the program text given on the command line, or null
extern std::vector<char *> pfile;  // the -f program files in command-line order
extern int curpfile;          // index in pfile of the file being read
extern FILE *pfile_stream;    // the open program file, or null
extern const char *fs;        // the value of -F, or null
extern double prev_seed;      // the previous seed of srand, 1.0 at start

// ---- Phase and errors

enum : int { PHASE_RUNNING = 0, PHASE_PARSING = 1, PHASE_OPTIONS = 2 };
extern int compile_time;      // the phase: PHASE_OPTIONS at start, then parsing, then running
extern int errorflag;         // 2 after a syntax error; the exit status
extern const char *curfname;  // name of the function being defined, for messages
extern Node *curnode;         // statement being executed (set by the interpreter)

// ---- Lexer

extern int lineno;            // source line counter, 1 at the start of each program file
extern int bracecnt;          // open braces
extern int brackcnt;          // open brackets
extern int parencnt;          // open parentheses
constexpr int CONTEXT_SIZE = 300;
// The context ring: the last program characters read; the byte after the
// ring stays NUL, so that the write position can always be read.
extern char ebuf[CONTEXT_SIZE + 1];
extern char *ep;              // the ring's write position

// ---- Parse-time state

extern Node *winner;          // the program tree after a successful parse
extern Node *beginloc;        // BEGIN actions, linked in order
extern Node *endloc;          // END actions, linked in order
extern int inloop;            // enclosing loops of the statement being parsed
extern bool infunc;           // a function definition is being parsed
extern Node *paramlist;       // parameters of the function being defined
extern int rangecount;        // pat,pat items made so far

// ---- Symbol tables and fixed cells

extern SymbolTable *globaltab;   // variables, functions and constants
extern Cell *zerocell;           // "0": the cell of the record node
extern Cell *nullcell;           // "": compared with by conditions
extern Node *nullnode;           // value node of nullcell
extern char emptystr[1];         // the one empty string of templates (DONTFREE)

// Built-in variables: the cells and the slots other files read through.
extern Cell *fsloc, *rsloc, *ofsloc, *orsloc, *nfloc, *nrloc, *fnrloc, *subseploc;
extern Cell *rstartloc, *rlengthloc, *symtabloc, *argcloc, *argvloc, *envloc;
extern char **FS, **RS, **OFS, **ORS, **OFMT, **CONVFMT, **FILENAME, **SUBSEP;
extern double *NF, *NR, *FNR, *RSTART, *RLENGTH, *ARGC;

// ---- Provided by the interpreter (records, fields, core)

extern bool recordvalid;      // $0 reflects the fields (fields.cpp)
extern bool fieldsvalid;      // the fields reflect $0 (fields.cpp)
extern int lastfld;           // number of fields of the current record (fields.cpp)
void initrecord(int size);
void fldbld();
void recbld();
void setnf(int n);
void extendfields(int n);
void saveinputfs();
bool isassignarg(const char *text);
void doassignarg(char *text);
void interpret(Node *program);
int adjbuf(char **pbuf, int *psize, int needed, int quantum, char **pcursor, const char *tag);

// ---- Provided by the regular expressions

struct fa;
fa *makedfa(const char *text, int anchored);

// ---- The parser (grammar.y)

int yyparse();
