// The built-in variables, ARGC, ARGV and ENVIRON.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awk.h"

namespace {

// A variable that is an array from the start, with a table of its own. A
// scalar of the name made earlier (by -v) becomes the array.
Cell *makearray(const char *name, SymbolTable *table)
{
    Cell *c = setsymtab(name, "", 0, ARR, globaltab);
    // The cell may have held a scalar's string, which has to be released before the table pointer
    // takes over strval; DONTFREE marks a string that must not go to free.
    if ((c->flags & DONTFREE) == 0)
        std::free(c->strval);
    c->strval = reinterpret_cast<char *>(table);
    // Plain assignment drops the STR, NUM and DONTFREE bits of a former scalar, leaving ARR alone
    // to tell that strval holds a table.
    c->flags = ARR;
    return c;
}

// An element whose string may also be a number.
void setelement(const char *name, const char *value, SymbolTable *table)
{
    double number;
    // number is read only when isnumstr accepts the text: "10" is stored as string and number,
    // "abc" as a string with 0.
    if (isnumstr(value, false, nullptr, &number))
        setsymtab(name, value, number, STR | NUM, table);
    else
        setsymtab(name, value, 0, STR, table);
}

}  // namespace

void initvars()
{
    zerocell = setsymtab("0", "0", 0, NUM | STR | CON | DONTFREE, globaltab);
    nullcell = setsymtab("$zero&null", "", 0, NUM | STR | CON | DONTFREE, globaltab);
    nullnode = valuenode(nullcell, SUB_CONSTANT);

    fsloc = setsymtab("FS", " ", 0, STR | DONTFREE, globaltab);
    // FS points at the cell's field, not at the characters, so it still gives the current string
    // after strval is replaced. The pointers below work the same way.
    FS = &fsloc->strval;
    rsloc = setsymtab("RS", "\n", 0, STR | DONTFREE, globaltab);
    RS = &rsloc->strval;
    ofsloc = setsymtab("OFS", " ", 0, STR | DONTFREE, globaltab);
    OFS = &ofsloc->strval;
    orsloc = setsymtab("ORS", "\n", 0, STR | DONTFREE, globaltab);
    ORS = &orsloc->strval;
    OFMT = &setsymtab("OFMT", "%.6g", 0, STR | DONTFREE, globaltab)->strval;
    CONVFMT = &setsymtab("CONVFMT", "%.6g", 0, STR | DONTFREE, globaltab)->strval;
    FILENAME = &setsymtab("FILENAME", "", 0, STR | DONTFREE, globaltab)->strval;
    nfloc = setsymtab("NF", "", 0, NUM, globaltab);
    NF = &nfloc->numval;
    nrloc = setsymtab("NR", "", 0, NUM, globaltab);
    NR = &nrloc->numval;
    fnrloc = setsymtab("FNR", "", 0, NUM, globaltab);
    FNR = &fnrloc->numval;
    subseploc = setsymtab("SUBSEP", "\034", 0, STR | DONTFREE, globaltab);
    SUBSEP = &subseploc->strval;
    rstartloc = setsymtab("RSTART", "", 0, NUM, globaltab);
    RSTART = &rstartloc->numval;
    rlengthloc = setsymtab("RLENGTH", "", 0, NUM, globaltab);
    RLENGTH = &rlengthloc->numval;
    // SYMTAB gets no table of its own: its elements are the entries of globaltab, itself included.
    symtabloc = makearray("SYMTAB", globaltab);
}

void initargv(int count, char **vector)
{
    argcloc = setsymtab("ARGC", "", count, NUM, globaltab);
    ARGC = &argcloc->numval;
    argvloc = makearray("ARGV", makesymtab(NSYMTAB));
    SymbolTable *table = arraytable(argvloc);
    for (int i = 0; i < count; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "%d", i);
        setelement(name, vector[i], table);
    }
}

void initenviron(char **environment)
{
    envloc = makearray("ENVIRON", makesymtab(NSYMTAB));
    SymbolTable *table = arraytable(envloc);
    for (char **entry = environment; *entry != nullptr; entry++) {
        // The entry is cut at its first '=' for the call and joined again after it, so the
        // environment strings end unchanged: "A=b=c" gives A the value "b=c". Entries without '='
        // or with an empty name are skipped.
        char *equals = std::strchr(*entry, '=');
        if (equals == nullptr || equals == *entry)
            continue;
        *equals = '\0';
        setelement(*entry, equals + 1, table);
        *equals = '=';
    }
}
