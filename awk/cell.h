// Cells (every run-time value), symbol tables, and the conversions between
// numbers and strings.
#pragma once

#include <cstdint>

struct Node;

// Cell kinds.
enum : unsigned char { VALUE_CELL = 1, BOOL_CELL = 2, JUMP_CELL = 3 };

// Cell sub-kinds.
enum : unsigned char {
    SUB_UNKNOWN = 0, SUB_FIELD = 1, SUB_VARIABLE = 2, SUB_TEMP = 4, SUB_CONSTANT = 5, SUB_COPY = 6,
    SUB_TRUE = 11, SUB_FALSE = 12,
    SUB_EXIT = 21, SUB_NEXT = 22, SUB_BREAK = 23, SUB_CONTINUE = 24, SUB_RETURN = 25,
    SUB_NEXTFILE = 26,
};

// Flag bits of Cell::flags.
enum : int {
    NUM = 01,        // numval is valid
    STR = 02,        // strval is valid
    DONTFREE = 04,   // strval is not owned
    CON = 010,       // constant of the program text
    ARR = 020,       // an array: strval holds its SymbolTable
    FCN = 040,       // a user function: strval holds its body
    FLD = 0100,      // a field cell ($1, $2, ...)
    REC = 0200,      // the record cell $0
    CONVC = 0400,    // strval was made from numval with CONVFMT
    CONVO = 01000,   // strval was made from numval with OFMT
};

struct Cell {
    unsigned char kind;     // VALUE_CELL, BOOL_CELL or JUMP_CELL
    unsigned char subkind;  // SUB_...
    char *name;             // owned; null for cells never looked up
    char *strval;           // the string; the table of an ARR, the body of an FCN
    double numval;          // the number; a function's parameter count
    int flags;              // NUM, STR, ...
    char *cached_fmt;       // format strval was last made with (compared by pointer)
    Cell *next;             // next cell in the bucket; chains free temporaries
};

struct SymbolTable {
    int count;       // cells held
    int size;        // number of buckets
    Cell **buckets;  // heads of the chains through Cell::next
};

// An array cell's table and a function cell's body, both kept in strval.
inline SymbolTable *arraytable(const Cell *c) { return reinterpret_cast<SymbolTable *>(c->strval); }
inline Node *functionbody(const Cell *c) { return reinterpret_cast<Node *>(c->strval); }

constexpr int NSYMTAB = 50;  // buckets of every array, ARGV and ENVIRON

unsigned hashname(const char *name, int buckets);
SymbolTable *makesymtab(int n);
Cell *findcell(const char *name, SymbolTable *table);
Cell *setsymtab(const char *name, const char *string, double number, int flags, SymbolTable *table);
void growtable(SymbolTable *table);
void freearray(Cell *array);
void freeelement(Cell *array, const char *key);

char *tostring(const char *s);
char *tostringsized(const char *s, std::size_t n);
Cell *catconst(Cell *a, Cell *b);
char *qstring(const char *s, int delimiter);

double setfval(Cell *c, double f);
char *setsval(Cell *c, const char *s);
double getfval(Cell *c);
char *getsval(Cell *c);       // the string under CONVFMT
char *getprintsval(Cell *c);  // the string under OFMT
char *getsvalfmt(Cell *c, char **format_slot);
void badcellkind(Cell *c, const char *verb);

// The numeric-string test: trailing text after the number is accepted when
// trailing_ok; *whole (if given) says whether the whole text was a number.
bool isnumstr(const char *s, bool trailing_ok, bool *whole, double *result);

// The format actually used for a CONVFMT or OFMT value: the value itself when
// it holds exactly one floating conversion, else "%.6g".
const char *usable_number_format(const char *format);

// Number-to-integer conversions that saturate: NaN gives 0, values beyond the
// range give the nearest bound, the same on every machine.
int saturate_int(double d);
int64_t saturate_int64(double d);

void initvars();
void initargv(int count, char **vector);
void initenviron(char **environment);
