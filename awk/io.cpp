// The table of open streams named by the program, output redirections,
// close() and fflush() lookups, and every form of getline.
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "run.h"

namespace {

// Keeps one table of the streams a running program has open, looked up by name and mode, and
// serves redirection, close, flush and getline from it. initstreams must run first, because it
// puts the three standard streams in the first slots. After that openstream finds a matching entry
// or opens one, and openredirect, flushstream and getlinestmt all go through it. closestream
// empties a slot for reuse, and closeallstreams shuts down what is left. A slot is free exactly
// when its fp is null.
constexpr int fflush_lookup = 14;   // the fflush sub-code: look up in any mode, open nothing
constexpr size_t filetab_step = 20;

std::vector<OpenFile> filetab;

bool isstd(FILE *fp) { return fp == stdin || fp == stdout || fp == stderr; }
bool ispipe(int mode) { return mode == '|' || mode == LE; }

// Returns the index of a free slot, growing the table when there is none: with 20 slots in use it
// returns 20 and the size becomes 40. Growth can move the vector's storage, so hold no reference
// to an entry across this call.
size_t freeentry(const char *name)
{
    for (size_t i = 0; i < filetab.size(); i++)
        if (filetab[i].fp == nullptr)
            return i;
    size_t n = filetab.size();
    try {
        filetab.resize(n + filetab_step, OpenFile{nullptr, nullptr, 0});
    } catch (const std::bad_alloc &) {
        fatal("cannot grow files for %s and %zu files", name, n + filetab_step);
    }
    return n;
}

}  // namespace

void initstreams()
{
    // One thread: the streams need no locks.
    __fsetlocking(stdin, FSETLOCKING_BYCALLER);
    __fsetlocking(stdout, FSETLOCKING_BYCALLER);
    __fsetlocking(stderr, FSETLOCKING_BYCALLER);
    filetab.assign(filetab_step, OpenFile{nullptr, nullptr, 0});
    static char in[] = "/dev/stdin", out[] = "/dev/stdout", err[] = "/dev/stderr";
    filetab[0] = {stdin, in, LT};
    // With mode GT, both > and >> to "/dev/stdout" match this entry and use the existing stream
    // instead of opening the path.
    filetab[1] = {stdout, out, GT};
    filetab[2] = {stderr, err, GT};
}

// Null means that the open failed or that an fflush lookup found nothing; an empty name is fatal.
// On success a non-null newflag tells the caller whether the stream was opened just now.
FILE *openstream(int mode, const char *name, bool *newflag)
{
    if (*name == '\0')
        fatal("null file name in print or getline");
    for (const OpenFile &f : filetab) {
        if (f.fp == nullptr || strcmp(name, f.fname) != 0)
            continue;
        if (f.mode == mode || mode == fflush_lookup || (mode == APPEND && f.mode == GT)) {
            if (newflag)
                *newflag = false;
            return f.fp;
        }
    }
    if (mode == fflush_lookup)
        return nullptr;
    size_t i = freeentry(name);
    // Output buffered so far goes out before a command started by popen can write its own.
    fflush(stdout);
    FILE *fp;
    int m = mode;
    switch (mode) {
    case '|':
        fp = popen(name, "w");
        break;
    case APPEND:
        fp = fopen(name, "a");
        // Stored as GT, so after print >> "f" a later print > "f" finds this entry and goes on
        // appending instead of truncating the file.
        m = GT;
        break;
    case GT:
        fp = fopen(name, "w");
        break;
    case LE:
        fp = popen(name, "r");
        break;
    case LT:
        fp = strcmp(name, "-") == 0 ? stdin : fopen(name, "r");
        break;
    default:
        fatal("illegal redirection %d", mode);
    }
    // The chosen slot still has a null fp, so a failed open leaves it free.
    if (fp == nullptr)
        return nullptr;
    __fsetlocking(fp, FSETLOCKING_BYCALLER);
    filetab[i] = {fp, tostring(name), m};
    if (newflag)
        *newflag = true;
    // Commands run later do not inherit this descriptor. The standard streams must stay inherited,
    // including stdin reached through "-".
    if (!isstd(fp))
        fcntl(fileno(fp), F_SETFD, FD_CLOEXEC);
    return fp;
}

FILE *openredirect(int mode, Node *target)
{
    std::string name = evalstring(target);
    FILE *fp = openstream(mode, name.c_str(), nullptr);
    if (fp == nullptr)
        fatal("can't open file %s", name.c_str());
    return fp;
}

const char *streamname(FILE *fp)
{
    for (const OpenFile &f : filetab)
        if (f.fp == fp)
            return f.fname;
    return "???";
}

int closestream(const char *name)
{
    for (size_t i = 0; i < filetab.size(); i++) {
        OpenFile &f = filetab[i];
        if (f.fp == nullptr || strcmp(name, f.fname) != 0)
            continue;
        if (ferror(f.fp))
            fatal("i/o error occurred on %s", name);
        int stat;
        // A standard stream is pointed at /dev/null rather than closed, so stdin, stdout and
        // stderr stay valid FILE pointers.
        if (isstd(f.fp))
            stat = freopen("/dev/null", "r+", f.fp) == nullptr ? -1 : 0;
        else if (ispipe(f.mode))
            stat = pclose(f.fp);
        else
            stat = fclose(f.fp);
        if (stat == -1)
            fatal("i/o error occurred closing %s", name);
        // The first three slots start out with names in static arrays, which must not reach free.
        if (i > 2)
            free(f.fname);
        f.fname = nullptr;
        f.fp = nullptr;
        return 0;
    }
    return -1;
}

int flushstream(const char *name)
{
    if (name == nullptr) {
        for (const OpenFile &f : filetab)
            if (f.fp != nullptr && f.mode != LT && f.mode != LE)
                fflush(f.fp);
        return 0;
    }
    FILE *fp = openstream(fflush_lookup, name, nullptr);
    if (fp == nullptr)
        return -1;
    return fflush(fp) == 0 ? 0 : -1;
}

// stdout and stderr are only flushed, so they can still take messages. Entries keep their pointers
// after the close, so the table must not be used again afterwards.
void closeallstreams()
{
    for (OpenFile &f : filetab) {
        if (f.fp == nullptr)
            continue;
        if (ferror(f.fp))
            fatal("i/o error occurred on %s", f.fname);
        if (f.fp == stdin)
            continue;
        int stat;
        if (ispipe(f.mode))
            stat = pclose(f.fp);
        else if (f.fp == stdout || f.fp == stderr)
            stat = fflush(f.fp);
        else
            stat = fclose(f.fp);
        if (stat == -1)
            fatal("i/o error occurred while closing %s", f.fname);
    }
}

namespace {

// Assigns text read by getline, keeping its number when it is numeric.
void assignread(Cell *x, const char *text)
{
    setsval(x, text);
    setnumeric(x);
}

}  // namespace

// a[0] is the target, or null for $0; a[1] is the redirection, if there is one, and a[2] its file
// or command. The returned cell is above 0 when a record was read and -1 when the stream could not
// be opened.
Cell *getlinestmt(Node **a, int)
{
    int bufsize = recsize;
    char *buf = static_cast<char *>(malloc(bufsize));
    if (buf == nullptr)
        fatal("out of memory in getline");
    buf[0] = '\0';
    fflush(stdout);
    Cell *r = newtemp();
    int n;
    if (a[1] != nullptr) {
        std::string name = evalstring(a[2]);
        int mode = argint(a, 1) == '|' ? LE : LT;
        bool newflag = false;
        FILE *fp = openstream(mode, name.c_str(), &newflag);
        if (fp == nullptr) {
            n = -1;
        } else {
            n = readrec(&buf, &bufsize, fp, newflag);
            if (n > 0) {
                if (a[0] == nullptr) {
                    assignread(fldtab[0], buf);
                } else {
                    Cell *y = evalnode(a[0]);
                    assignread(y, buf);
                    tempfree(y);
                }
            }
        }
    } else if (a[0] == nullptr) {
        // Plain getline reads into the shared record buffer; the form with a variable reads into
        // buf instead.
        n = nextrecord(&record, &recsize, true);
    } else {
        n = nextrecord(&buf, &bufsize, false);
        if (n > 0) {
            Cell *y = evalnode(a[0]);
            assignread(y, buf);
            tempfree(y);
        }
    }
    free(buf);
    setfval(r, n);
    return r;
}
