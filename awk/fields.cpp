// Records and fields: reading the main input over the ARGV operands,
// splitting $0 into fields on demand and rebuilding $0 from them.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <vector>

#include "re.h"
#include "run.h"

Cell **fldtab = nullptr;
int nfields = 2;
char *record = nullptr;
int recsize = 8192;
int lastfld = 0;
bool fieldsvalid = false;
bool recordvalid = true;

namespace {

char *fieldsbuf = nullptr;      // the text of all fields, NUL-separated
size_t fieldssize = 0;          // its size
char *inputFS = nullptr;        // FS as it was when the record was read
size_t inputFSsize = 0;         // size of that copy

// Whether a field's text is a numeric string is found out when first asked
// (hasnum): pendingtext[i] is the text of field i that has not been tested
// yet, and recordpending says the same of $0's text in the record buffer.
std::vector<const char *> pendingtext;

// The text each field got from the last split, with its length, so that
// rebuilding the record need not measure fields that kept it.
struct SplitText { const char *text; size_t length; };
std::vector<SplitText> splittext;
size_t splitused = 0;   // entries above this one are all empty

// The bytes that separate fields under the default FS, and those that end
// a field there (the separators and the terminating NUL).
struct ByteTable {
    bool b[256] = {};
    constexpr ByteTable(bool withnul) { b[' '] = b['\t'] = b['\n'] = true; b[0] = withnul; }
    constexpr bool operator[](unsigned char c) const { return b[c]; }
};
constexpr ByteTable blankbyte{false};
constexpr ByteTable fieldend{true};
bool recordpending = false;

int argno = 1;                  // the next ARGV element to look at
FILE *infile = nullptr;         // the current main input stream
bool firsttime = true;          // the input walk has not started yet
bool innew = false;             // the next record starts its stream (regular-expression RS)

// FILENAME's cell, which the front end keeps only as a string slot.
Cell *filenamecell()
{
    static Cell *c = nullptr;
    if (c == nullptr)
        c = findcell("FILENAME", globaltab);
    return c;
}

double argcvalue()
{
    Cell *c = argcloc;
    if (c != nullptr && (c->flags & (NUM | STR)) == NUM && !dbg)
        return c->numval;
    return c ? getfval(c) : 0.0;
}

Cell *newfieldcell(int i)
{
    Cell *c = static_cast<Cell *>(calloc(1, sizeof(Cell)));
    char name[24];
    if (c == nullptr)
        fatal("out of space in makefields %d", i);
    snprintf(name, sizeof name, "%d", i);
    c->kind = VALUE_CELL;
    c->subkind = SUB_FIELD;
    c->name = tostring(name);
    c->strval = emptystr;
    c->flags = FLD | STR | DONTFREE;
    return c;
}

// The fields buffer holds at least n bytes.
void fieldsroom(size_t n, const char *message)
{
    if (n <= fieldssize)
        return;
    char *nb = static_cast<char *>(realloc(fieldsbuf, n));
    if (nb == nullptr)
        fatal(message, static_cast<int>(n));
    fieldsbuf = nb;
    fieldssize = n;
}

// Gives a field or record cell text it does not own, freeing what it owned.
void pointcellat(Cell *c, char *text, int flags)
{
    if ((c->flags & (STR | DONTFREE)) == STR)
        free(c->strval);
    c->strval = text;
    c->flags = flags;
    c->cached_fmt = nullptr;
}

// Points field i at text in the fields buffer.
void setfieldtext(int i, char *text)
{
    if (i > nfields)
        growfields(i);
    pointcellat(fldtab[i], text, FLD | STR | DONTFREE);
}

// An empty ARGV element is passed over and an assignment is done; either
// way argno moves past it and true is returned. A file name returns false.
bool passargument(char *file)
{
    if (file == nullptr || *file == '\0') {
        argno++;
        return true;
    }
    if (isassignarg(file)) {
        doassignarg(file);
        argno++;
        return true;
    }
    return false;
}

void startinput()
{
    for (int i = 1; i < argcvalue(); i++) {
        char *file = getargv(i);
        if (passargument(file))
            continue;
        setsval(filenamecell(), file);
        return;
    }
    infile = stdin;
    innew = true;
}

void setrecordcell(char *buf)
{
    Cell *r = fldtab[0];
    pointcellat(r, buf, REC | STR | DONTFREE);
    recordpending = buf == record;
    if (!recordpending)
        setnumeric(r);
}

// NR or FNR plus one; a plain number is simply increased.
void countrecord(Cell *c)
{
    if ((c->flags & (NUM | STR)) == NUM && !dbg)
        c->numval += 1;
    else
        setfval(c, getfval(c) + 1);
}

[[gnu::noinline]] void growsplit(int i) { splittext.resize(static_cast<size_t>(i) * 2 + 2); }

// Called for every field split: the growth stays out of the loop.
inline void notesplit(int i, const char *text, size_t length)
{
    if (static_cast<size_t>(i) >= splittext.size()) [[unlikely]]
        growsplit(i);
    splittext[i] = {text, length};
}

// Forgets the texts of the fields above n, which the last split did not make.
void forgetsplit(int n)
{
    for (size_t j = static_cast<size_t>(n) + 1; j <= splitused && j < splittext.size(); j++)
        splittext[j].text = nullptr;
    splitused = static_cast<size_t>(n);
}

// The number of a field cell, from its name.
size_t fieldindex(const Cell *c)
{
    size_t i = 0;
    for (const char *p = c->name; *p >= '0' && *p <= '9'; p++)
        i = i * 10 + static_cast<size_t>(*p - '0');
    return i;
}

}  // namespace

bool pendingnum(Cell *c)
{
    if (c->flags & FLD) {
        size_t i = fieldindex(c);
        if (i < pendingtext.size() && pendingtext[i] != nullptr) {
            if (pendingtext[i] == c->strval && (c->flags & STR))
                setnumeric(c);
            pendingtext[i] = nullptr;
        }
    } else if ((c->flags & REC) && recordpending) {
        recordpending = false;
        if (c->strval == record && (c->flags & STR))
            setnumeric(c);
    }
    return (c->flags & NUM) != 0;
}

void setnumeric(Cell *c)
{
    // A short run of digits reads as strtod would read it, without strtod.
    const char *s = c->strval;
    int64_t digits = 0;
    int n = 0;
    while (n < 15 && s[n] >= '0' && s[n] <= '9')
        digits = digits * 10 + (s[n++] - '0');
    if (n > 0 && s[n] == '\0') {
        c->numval = static_cast<double>(digits);
        c->flags |= NUM;
        return;
    }
    double v;
    bool whole;
    if (isnumstr(c->strval, false, &whole, &v)) {
        c->numval = v;
        c->flags |= NUM;
    }
}

void initrecord(int size)
{
    recsize = size;
    record = static_cast<char *>(malloc(size));
    fieldsbuf = static_cast<char *>(malloc(size + 1));
    fldtab = static_cast<Cell **>(calloc(nfields + 2, sizeof(Cell *)));
    Cell *r = static_cast<Cell *>(calloc(1, sizeof(Cell)));
    if (record == nullptr || fieldsbuf == nullptr || fldtab == nullptr || r == nullptr)
        fatal("out of space for $0 and fields");
    fieldssize = size + 1;
    record[0] = '\0';
    r->kind = VALUE_CELL;
    r->subkind = SUB_FIELD;
    r->name = tostring("0");
    r->strval = record;
    r->flags = REC | STR | DONTFREE;
    fldtab[0] = r;
    makefields(1, nfields);
}

void makefields(int first, int last)
{
    for (int i = first; i <= last; i++)
        fldtab[i] = newfieldcell(i);
}

void growfields(int n)
{
    int64_t cap = static_cast<int64_t>(nfields) * 2;
    if (n > cap)
        cap = n;
    if (cap > INT_MAX - 2)
        fatal("out of space creating %d fields", n);
    Cell **nt = static_cast<Cell **>(realloc(fldtab, (cap + 2) * sizeof(Cell *)));
    if (nt == nullptr)
        fatal("out of space creating %d fields", n);
    fldtab = nt;
    int old = nfields;
    nfields = static_cast<int>(cap);
    fldtab[nfields + 1] = nullptr;
    makefields(old + 1, nfields);
}

// How many fields a program may ask for beyond the record's own, by a field
// number or NF: far more than any real program wants, and few enough that an
// absurd number is refused at once instead of filling memory slowly.
namespace {
constexpr int maxextrafields = 1000000;
bool toomanyfields(int n) { return n - lastfld > maxextrafields; }
}  // namespace

Cell *fieldcell(int n)
{
    if (n < 0)
        fatal("trying to access out of range field %d", n);
    if (n > nfields) {
        // The record's own fields count, so it is split before judging.
        if (toomanyfields(n) && !fieldsvalid)
            fldbld();
        if (toomanyfields(n))
            fatal("trying to access out of range field %d", n);
        if (n > nfields)
            growfields(n);
    }
    return fldtab[n];
}

void clearfields(int first, int last)
{
    for (int i = first; i <= last; i++) {
        Cell *p = fldtab[i];
        pointcellat(p, emptystr, FLD | STR | DONTFREE);
        p->numval = 0.0;
    }
}

void extendfields(int n)
{
    if (n > nfields)
        growfields(n);
    clearfields(lastfld + 1, n);
    lastfld = n;
    setfval(nfloc, n);
}

void setnf(int n)
{
    if (n < 0)
        fatal("cannot set NF to a negative value");
    if (n > nfields) {
        if (toomanyfields(n))
            fatal("out of space creating %d fields", n);
        growfields(n);
    }
    if (lastfld < n)
        clearfields(lastfld + 1, n);
    else
        clearfields(n + 1, lastfld);
    lastfld = n;
}

void saveinputfs()
{
    // The strings FS is given are never freed, so the same pointer is the same text.
    static const char *savedfrom = nullptr;
    if ((fsloc->flags & (NUM | STR | DONTFREE)) == (STR | DONTFREE) && fsloc->strval == savedfrom
        && inputFS != nullptr && !dbg)
        return;
    const char *fs = getsval(fsloc);
    savedfrom = (fsloc->flags & (NUM | STR | DONTFREE)) == (STR | DONTFREE) ? fs : nullptr;
    size_t len = strlen(fs);
    if (len + 1 > inputFSsize) {
        char *n = static_cast<char *>(realloc(inputFS, len + 1));
        if (n == nullptr)
            fatal("field separator %.10s... is too long", fs);
        inputFS = n;
        inputFSsize = len + 1;
    }
    memcpy(inputFS, fs, len + 1);
}

char *getargv(int n)
{
    Cell *argv = argvloc;
    char name[24];
    snprintf(name, sizeof name, "%d", n);
    Cell *x = argv && isarray(argv) ? findcell(name, arraytable(argv)) : nullptr;
    char *s = x ? getsval(x) : nullptr;
    if (dbg)
        printf("getargv(%d) returns |%s|\n", n, s ? s : "(null)");
    return s;
}

bool isassignarg(const char *s)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    if (!(isalpha(*p) || *p == '_'))
        return false;
    for (p++; *p; p++) {
        if (*p == '=')
            return true;
        if (!(isalnum(*p) || *p == '_'))
            return false;
    }
    return false;
}

void doassignarg(char *s)
{
    char *eq = strchr(s, '=');
    if (eq == nullptr)
        return;
    *eq = '\0';
    char *value = qstring(eq + 1, '\0');
    Cell *q = setsymtab(s, value, 0.0, STR, globaltab);
    setsval(q, value);
    setnumeric(q);
    if (dbg)
        printf("command line set %s to |%s|\n", s, value);
    free(value);
}

int nextrecord(char **pbuf, int *psize, bool isrecord)
{
    if (firsttime) {
        firsttime = false;
        startinput();
    }
    if (dbg)
        printf("RS=<%s>, FS=<%s>, ARGC=%g, FILENAME=%s\n", getsval(rsloc),
               getsval(fsloc), argcvalue(), getsval(filenamecell()));
    if (isrecord) {
        fieldsvalid = false;
        recordvalid = true;
        saveinputfs();
    }
    char saveb0 = **pbuf;
    **pbuf = '\0';
    while (argno < argcvalue() || infile == stdin) {
        if (dbg)
            printf("argno=%d, file=|%s|\n", argno, infile == stdin ? "stdin" : "");
        if (infile == nullptr) {
            char *file = getargv(argno);
            if (passargument(file))
                continue;
            // FILENAME keeps a copy of its own: the ARGV element may be deleted meanwhile.
            setsval(filenamecell(), file);
            if (dbg)
                printf("opening file %s\n", file);
            if (file[0] == '-' && file[1] == '\0') {
                infile = stdin;
            } else if ((infile = fopen(file, "r")) == nullptr) {
                fatal("can't open file %s", file);
            } else {
                __fsetlocking(infile, FSETLOCKING_BYCALLER);
                setvbuf(infile, nullptr, _IOFBF, 1 << 16);
            }
            setfval(fnrloc, 0.0);
        }
        bool newflag = innew;
        innew = false;
        int c = readrec(pbuf, psize, infile, newflag);
        if (c != 0 || **pbuf != '\0') {
            if (isrecord)
                setrecordcell(*pbuf);
            countrecord(nrloc);
            countrecord(fnrloc);
            return 1;
        }
        if (infile != stdin)
            fclose(infile);
        infile = nullptr;
        argno++;
    }
    **pbuf = saveb0;
    return 0;
}

void closeinput()
{
    if (infile != nullptr && infile != stdin)
        fclose(infile);
    if (infile != nullptr) {
        infile = nullptr;
        argno++;
    }
}

int readrec(char **pbuf, int *psize, FILE *inf, bool newflag)
{
    const char *rs = (rsloc->flags & (NUM | STR)) == STR && !dbg ? rsloc->strval : getsval(rsloc);
    char *buf = *pbuf;
    int bufsize = *psize;
    bool isrec;
    if (rs[0] != '\0' && rs[1] != '\0') {
        fa *pfa = makedfa(rs, 1);
        int saved = pfa->initial;
        if (!newflag)
            pfa->initial = 2;
        bool found = fnematch(pfa, inf, &buf, &bufsize, recsize);
        pfa->initial = saved;
        if (found)
            *const_cast<char *>(matchstart) = '\0';
        isrec = found || *buf != '\0';
    } else if (rs[0] != '\0') {
        // One separator byte: a line-oriented read.
        size_t cap = static_cast<size_t>(bufsize);
        ssize_t n = getdelim(&buf, &cap, static_cast<unsigned char>(rs[0]), inf);
        if (cap > static_cast<size_t>(INT_MAX))
            fatal("out of memory in %s", "readrec 1");
        bufsize = static_cast<int>(cap);
        if (n < 0) {
            buf[0] = '\0';
            isrec = false;
        } else {
            if (n > 0 && buf[n - 1] == rs[0])
                buf[n - 1] = '\0';
            isrec = true;
        }
    } else {
        // Paragraph mode: records end at a blank line.
        int c;
        while ((c = getc(inf)) == '\n')
            ;
        if (c != EOF)
            ungetc(c, inf);
        char *rr = buf;
        for (;;) {
            while ((c = getc(inf)) != '\n' && c != EOF) {
                if (rr - buf + 1 >= bufsize)
                    adjbuf(&buf, &bufsize, 2 + static_cast<int>(rr - buf), recsize, &rr, "readrec 1");
                *rr++ = static_cast<char>(c);
            }
            if (c == EOF)
                break;
            if ((c = getc(inf)) == '\n' || c == EOF)
                break;
            if (rr - buf + 2 >= bufsize)
                adjbuf(&buf, &bufsize, 3 + static_cast<int>(rr - buf), recsize, &rr, "readrec 2");
            *rr++ = '\n';
            *rr++ = static_cast<char>(c);
        }
        adjbuf(&buf, &bufsize, 1 + static_cast<int>(rr - buf), recsize, &rr, "readrec 3");
        *rr = '\0';
        isrec = !(c == EOF && rr == buf);
    }
    *pbuf = buf;
    *psize = bufsize;
    if (dbg)
        printf("readrec saw <%s>, returns %d\n", buf, isrec);
    return isrec ? 1 : 0;
}

void fldbld()
{
    if (fieldsvalid)
        return;
    Cell *r = fldtab[0];
    if (!(r->flags & STR)) {
        getsval(r);
        r = fldtab[0];
    }
    char *rec = r->strval;
    size_t len = strlen(rec);
    // Room for every field's text and terminator, whatever the record's length.
    fieldsroom(len + 2, "out of space for fields in fldbld %d");
    if (inputFS == nullptr)
        saveinputfs();
    int i = 0;
    // Whether the rule below noted each field's length (notesplit).
    bool measured = inputFS[0] != '\0' && inputFS[1] == '\0';
    if (strlen(inputFS) > 1) {
        i = refldbld(rec, inputFS);
    } else if (inputFS[0] == ' ') {
        // The fields are cut out of a copy of the record in place.
        memcpy(fieldsbuf, rec, len + 1);
        unsigned char *p = reinterpret_cast<unsigned char *>(fieldsbuf);
        for (;;) {
            while (blankbyte[*p])
                p++;
            if (*p == '\0')
                break;
            char *start = reinterpret_cast<char *>(p);
            while (!fieldend[*p])
                p++;
            setfieldtext(++i, start);
            notesplit(i, start, static_cast<size_t>(reinterpret_cast<char *>(p) - start));
            if (*p == '\0')
                break;
            *p++ = '\0';
        }
    } else if (inputFS[0] == '\0') {
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(rec); *p != '\0'; p++) {
            i++;
            if (i > nfields)
                growfields(i);
            Cell *f = fldtab[i];
            if ((f->flags & (STR | DONTFREE)) == STR)
                free(f->strval);
            char one[2] = {static_cast<char>(*p), '\0'};
            f->strval = tostring(one);
            f->flags = FLD | STR;
            f->cached_fmt = nullptr;
        }
    } else if (*rec != '\0') {
        memcpy(fieldsbuf, rec, len + 1);
        char sep = inputFS[0];
        bool paragraph = getsval(rsloc)[0] == '\0';
        char *p = fieldsbuf;
        for (;;) {
            char *start = p;
            while (*p != sep && *p != '\0' && !(paragraph && *p == '\n'))
                p++;
            setfieldtext(++i, start);
            notesplit(i, start, static_cast<size_t>(p - start));
            if (*p == '\0')
                break;
            *p++ = '\0';
        }
    }
    if (i < lastfld)
        clearfields(i + 1, lastfld);
    lastfld = i;
    fieldsvalid = true;
    if (pendingtext.size() < static_cast<size_t>(lastfld) + 1) {
        pendingtext.resize(static_cast<size_t>(lastfld) + 1);
        splittext.resize(static_cast<size_t>(lastfld) + 1);
    }
    forgetsplit(lastfld);
    for (int j = 1; j <= lastfld; j++) {
        pendingtext[j] = fldtab[j]->strval;
        if (!measured || splittext[j].text != fldtab[j]->strval)
            splittext[j].text = nullptr;
    }
    // A plain numeric NF takes the count in place: assigning it would only
    // find the fields as they now are.
    if ((nfloc->flags & (NUM | STR | CONVC | CONVO)) == NUM && !dbg) {
        nfloc->numval = lastfld;
        nfloc->cached_fmt = nullptr;
    } else {
        setfval(nfloc, lastfld);
    }
    recordvalid = true;
    if (dbg)
        for (int j = 0; j <= lastfld; j++)
            printf("field %d (%s): |%s|\n", j, fldtab[j]->name, fldtab[j]->strval);
}

int refldbld(const char *rec, const char *fs)
{
    size_t len = strlen(rec);
    fieldsroom(len + 2, "out of space for fields in refldbld %d");
    char *fr = fieldsbuf;
    if (*rec == '\0')
        return 0;
    fa *pfa = makedfa(fs, 1);
    if (dbg)
        printf("into refldbld, rec = <%s>, pat = <%s>\n", rec, fs);
    int saved = pfa->initial;
    int i;
    for (i = 1;; i++) {
        setfieldtext(i, fr);
        if (dbg)
            printf("refldbld: i=%d\n", i);
        if (nematch(pfa, rec)) {
            pfa->initial = 2;
            if (dbg)
                printf("match %s (%d chars)\n", matchstart, matchlength);
            size_t n = static_cast<size_t>(matchstart - rec);
            memcpy(fr, rec, n);
            fr += n;
            *fr++ = '\0';
            rec = matchstart + matchlength;
        } else {
            if (dbg)
                printf("no match %s\n", rec);
            strcpy(fr, rec);
            break;
        }
    }
    pfa->initial = saved;
    return i;
}

void recbld()
{
    if (recordvalid)
        return;
    const char *ofs = getsval(ofsloc);
    int nf = static_cast<int>(getfval(nfloc));
    char *r = record;
    char *end = record + recsize - 1;   // room for the terminator stays
    auto append = [&](const char *p, size_t n) {
        if (n > static_cast<size_t>(end - r)) {
            size_t need = static_cast<size_t>(r - record) + n + 1;
            if (need > static_cast<size_t>(INT_MAX))
                fatal("out of memory in %s", "recbld 2");
            adjbuf(&record, &recsize, static_cast<int>(need), recsize, &r, "recbld 2");
            end = record + recsize - 1;
        }
        memcpy(r, p, n);
        r += n;
    };
    size_t ofslen = strlen(ofs);
    for (int i = 1; i <= nf; i++) {
        Cell *f = fieldcell(i);
        const char *p = (f->flags & STR) ? f->strval : getsval(f);
        bool known = static_cast<size_t>(i) < splittext.size() && splittext[i].text == p;
        append(p, known ? splittext[i].length : strlen(p));
        if (i == nf)
            break;
        // The usual one-byte OFS is stored without a copy call.
        if (ofslen == 1 && r < end)
            *r++ = ofs[0];
        else
            append(ofs, ofslen);
    }
    adjbuf(&record, &recsize, 1 + static_cast<int>(r - record), recsize, &r, "recbld 3");
    *r = '\0';
    if (dbg)
        printf("in recbld inputFS=%s, fldtab[0]=%p\n", inputFS ? inputFS : "", static_cast<void *>(fldtab[0]));
    pointcellat(fldtab[0], record, REC | STR | DONTFREE);
    recordvalid = true;
    recordpending = false;
    if (dbg)
        printf("recbld = |%s|\n", record);
}
