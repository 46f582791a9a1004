// The interpreter: the handler table and evaluator, temporaries, the frame
// stack, records and fields, and the table of open streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "awk.h"

struct fa;

// A handler takes the node's child slots and the node's token.
using Handler = Cell *(*)(Node **args, int token);

// ---- child slots -----------------------------------------------------------
inline Cell *argcell(Node **a, int i) { return reinterpret_cast<Cell *>(a[i]); }
inline fa *argfa(Node **a, int i) { return reinterpret_cast<fa *>(a[i]); }
inline intptr_t argint(Node **a, int i) { return reinterpret_cast<intptr_t>(a[i]); }

// ---- cell predicates ---------------------------------------------------------
inline bool istemp(const Cell *c) { return c->subkind == SUB_TEMP; }
inline bool isjump(const Cell *c) { return c->kind == JUMP_CELL; }
inline bool istrue(const Cell *c) { return c->subkind == SUB_TRUE; }
inline bool isarray(const Cell *c) { return (c->flags & ARR) != 0; }

// A buffer for cellstring.
struct NumberText { char text[32]; };
// The string of a cell (OFMT's when for output, else CONVFMT's). A whole
// number without a string of its own is written into `scratch`, which spares
// the cell a cached conversion; the text is the same.
const char *cellstring(Cell *c, NumberText &scratch, bool foroutput = false);

// ---- interpreter core (run.cpp) --------------------------------------------
// The fixed truth and jump cells.
extern Cell *truecell, *falsecell, *breakcell, *continuecell, *nextcell, *nextfilecell, *returncell;

// Thrown by the exit statement; caught only in runprogram.
struct ExitJump {};

// One active user-function call.
struct Frame {
    int nargs;          // parameters in the function's definition
    Cell *fcncell;      // the function
    Cell **args;        // given arguments first, then the locals
    Cell *retval;       // the return cell (a temporary)
};
extern Frame *frp;      // the current frame; the bottom entry while no function runs

Cell *evalnode(Node *n);
// The string of an expression, copied before its cell is released.
std::string evalstring(Node *n);
void interpret(Node *program);
Cell *newtemp();
void freetemp(Cell *c);
// Releases a handler's result when it is a temporary.
inline void tempfree(Cell *c) { if (istemp(c)) freetemp(c); }
Cell *dupcell(Cell *c);
// Grows a buffer to at least `needed` bytes, rounded up to `quantum`; the
// cursor, when given, keeps its offset. A failure is fatal with the tag.
int adjbuf(char **pbuf, int *psize, int needed, int quantum, char **pcursor, const char *tag);

Cell *runprogram(Node **a, int token);
Cell *callfunc(Node **a, int token);
Cell *argref(Node **a, int token);
Cell *jumpstmt(Node **a, int token);
[[noreturn]] Cell *illegalstatement(Node **a, int token);

// ---- records and fields (fields.cpp) ---------------------------------------
extern Cell **fldtab;       // $0, then the field cells 1 to nfields
extern int nfields;         // capacity of fldtab in fields
extern char *record;        // the record buffer, $0's string
extern int recsize;         // its size
extern int lastfld;         // NF of the current record
extern bool fieldsvalid;    // the fields reflect $0
extern bool recordvalid;    // $0 reflects the fields

void initrecord(int size);
void makefields(int first, int last);
void growfields(int n);
Cell *fieldcell(int n);
void clearfields(int first, int last);
void extendfields(int n);
void setnf(int n);
void saveinputfs();
int nextrecord(char **pbuf, int *psize, bool isrecord);
int readrec(char **pbuf, int *psize, FILE *inf, bool newflag);
void closeinput();
char *getargv(int n);
bool isassignarg(const char *s);
void doassignarg(char *s);
void fldbld();
int refldbld(const char *rec, const char *fs);
void recbld();
// Gives a cell the number of its text when that text is a numeric string.
void setnumeric(Cell *c);
// Whether the cell holds a number (NUM), testing a field's or the record's
// text first when that has not been done.
bool pendingnum(Cell *c);
inline bool hasnum(Cell *c)
{
    if (c->flags & NUM)
        return true;
    return (c->flags & (FLD | REC)) ? pendingnum(c) : false;
}
// The number of a cell, testing a field's text first (hasnum).
inline double numberof(Cell *c)
{
    hasnum(c);
    return getfval(c);
}

// ---- expressions (expr.cpp) ------------------------------------------------
Cell *arrayref(Node **a, int token);
Cell *intest(Node **a, int token);
Cell *awkdelete(Node **a, int token);
Cell *fieldref(Node **a, int token);
Cell *nfvalue(Node **a, int token);
Cell *matchexpr(Node **a, int token);
Cell *logicexpr(Node **a, int token);
Cell *compareexpr(Node **a, int token);
Cell *arithexpr(Node **a, int token);
Cell *incdec(Node **a, int token);
Cell *assignexpr(Node **a, int token);
// Copies the value of from into to: the string, and the number too when from
// has both. False, with nothing copied, when from holds neither.
bool copyvalue(Cell *to, Cell *from);
Cell *cat(Node **a, int token);
Cell *condexpr(Node **a, int token);
Cell *substr(Node **a, int token);
Cell *indexfn(Node **a, int token);
std::string subscriptkey(Node *list, const char *tag);
void makearray(Cell *c);

// ---- statements (stmt.cpp) -------------------------------------------------
Cell *patternstmt(Node **a, int token);
Cell *rangestmt(Node **a, int token);
Cell *ifstmt(Node **a, int token);
Cell *whilestmt(Node **a, int token);
Cell *dostmt(Node **a, int token);
Cell *forstmt(Node **a, int token);
Cell *forinstmt(Node **a, int token);
Cell *split(Node **a, int token);

// ---- built-ins (builtin.cpp) -----------------------------------------------
Cell *builtin(Node **a, int token);
Cell *printstmt(Node **a, int token);
Cell *closestmt(Node **a, int token);
Cell *sub(Node **a, int token);
Cell *gsub(Node **a, int token);

// ---- printf (printf.cpp) ---------------------------------------------------
// Formats the arguments by the format string, appending to `out`.
void format(std::string &out, const char *s, Node *a);
Cell *awksprintf(Node **a, int token);
Cell *awkprintf(Node **a, int token);

// ---- streams (io.cpp) ------------------------------------------------------
struct OpenFile {
    FILE *fp;           // the open stream; null marks a free entry
    char *fname;        // the name as the program gave it
    int mode;           // '|', LE (input pipe), GT (output file) or LT (input file)
};
void initstreams();
FILE *openstream(int mode, const char *name, bool *newflag);
FILE *openredirect(int mode, Node *target);
const char *streamname(FILE *fp);
void closeallstreams();
// close() of a name: 0 when an entry was closed, -1 when none had it.
int closestream(const char *name);
// fflush() of a name, or of every stream when the name is null.
int flushstream(const char *name);
Cell *getlinestmt(Node **a, int token);
