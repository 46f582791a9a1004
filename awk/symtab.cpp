// Symbol tables: hashed chains of named cells; arrays are tables too.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awk.h"

namespace {

// Keeps named cells in chained hash tables that serve both the program's variables and awk arrays,
// whose cell holds the table pointer in strval. Lookup, insertion and removal all pick the chain
// with hashname, so a name's bucket depends on the current table size and growth must relink every
// cell. A table owns its cells, and removing them releases their names and owned strings, except
// that globaltab is left untouched.
const char *ornull(const char *s) { return s != nullptr ? s : "(null)"; }

void freecell(Cell *c)
{
    std::free(c->name);
    // A DONTFREE string is not the cell's to release.
    if ((c->flags & (STR | DONTFREE)) == STR)
        std::free(c->strval);
    std::free(c);
}

}  // namespace

unsigned hashname(const char *name, int buckets)
{
    uint32_t h = 0;
    // Bytes are read as unsigned, and the sum wraps at 32 bits. For "ab" it is 97 * 31 + 98 =
    // 3105, which lands in bucket 5 of 50.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p != '\0'; p++)
        h = h * 31 + *p;
    return h % static_cast<uint32_t>(buckets);
}

SymbolTable *makesymtab(int n)
{
    auto *table = static_cast<SymbolTable *>(std::malloc(sizeof(SymbolTable)));
    Cell **buckets = static_cast<Cell **>(std::calloc(n, sizeof(Cell *)));
    if (table == nullptr || buckets == nullptr)
        fatal("out of space in makesymtab");
    table->count = 0;
    table->size = n;
    table->buckets = buckets;
    return table;
}

Cell *findcell(const char *name, SymbolTable *table)
{
    for (Cell *c = table->buckets[hashname(name, table->size)]; c != nullptr; c = c->next)
        if (std::strcmp(name, c->name) == 0)
            return c;
    return nullptr;
}

Cell *setsymtab(const char *name, const char *string, double number, int flags, SymbolTable *table)
{
    // An existing cell comes back unchanged, with the string, number and flags passed in ignored.
    if (Cell *found = findcell(name, table); found != nullptr) {
        if (dbg)
            std::printf("setsymtab found %p: n=%s s=\"%s\" f=%g t=%o\n", static_cast<void *>(found),
                        ornull(found->name), ornull(found->strval), found->numval, found->flags);
        return found;
    }
    auto *c = static_cast<Cell *>(std::malloc(sizeof(Cell)));
    if (c == nullptr)
        fatal("out of space for symbol table at %s", name);
    c->kind = VALUE_CELL;
    c->subkind = SUB_UNKNOWN;
    c->name = tostring(name);
    c->strval = tostring(string != nullptr ? string : "");
    c->numval = number;
    c->flags = flags;
    c->cached_fmt = nullptr;
    // Growth comes before hashing because the bucket depends on the size. A table of 50 grows to
    // 200 when the 101st cell is added.
    if (table->count++ >= 2 * table->size)
        growtable(table);
    unsigned h = hashname(name, table->size);
    c->next = table->buckets[h];
    table->buckets[h] = c;
    if (dbg)
        std::printf("setsymtab set %p: n=%s s=\"%s\" f=%g t=%o\n", static_cast<void *>(c), c->name,
                    c->strval, c->numval, c->flags);
    return c;
}

void growtable(SymbolTable *table)
{
    int newsize = table->size * 4;
    Cell **buckets = static_cast<Cell **>(std::calloc(newsize, sizeof(Cell *)));
    // Failure is harmless here: the old table stays valid and its chains merely get longer.
    if (buckets == nullptr)
        return;
    for (int i = 0; i < table->size; i++) {
        Cell *next;
        for (Cell *c = table->buckets[i]; c != nullptr; c = next) {
            // The successor is saved first, since relinking overwrites c->next.
            next = c->next;
            unsigned h = hashname(c->name, newsize);
            c->next = buckets[h];
            buckets[h] = c;
        }
    }
    std::free(table->buckets);
    table->buckets = buckets;
    table->size = newsize;
}

void freearray(Cell *array)
{
    // The cells of globaltab (SYMTAB) are never removed: other files hold them.
    if ((array->flags & ARR) == 0 || array->strval == nullptr || arraytable(array) == globaltab)
        return;
    SymbolTable *table = arraytable(array);
    for (int i = 0; i < table->size; i++) {
        Cell *next;
        for (Cell *c = table->buckets[i]; c != nullptr; c = next) {
            next = c->next;
            freecell(c);
            table->count--;
        }
        table->buckets[i] = nullptr;
    }
    if (table->count != 0)
        warning("can't happen: inconsistent element count freeing %s", array->name);
    std::free(table->buckets);
    std::free(table);
    // The cell keeps its ARR flag but has no table now, so a caller must install a new one before
    // using it as an array, as split does.
    array->strval = nullptr;
}

void freeelement(Cell *array, const char *key)
{
    SymbolTable *table = arraytable(array);
    if (table == globaltab)
        return;
    // Holding the address of the pointer that leads to the cell lets the first and later cells of
    // a chain be unlinked the same way.
    Cell **link = &table->buckets[hashname(key, table->size)];
    for (Cell *c = *link; c != nullptr; link = &c->next, c = c->next) {
        if (std::strcmp(key, c->name) == 0) {
            *link = c->next;
            freecell(c);
            table->count--;
            return;
        }
    }
}
