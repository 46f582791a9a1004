// Built-in functions by sub-code, print, close(), and sub() and gsub() with
// their replacement rules.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <string>
#include <sys/wait.h>

#include "re.h"
#include "run.h"

namespace {

// Runs the numeric and string built-ins, print, close and the two substitution calls, each handler
// taking a node's argument array and handing back a cell. builtin picks its case by a sub-code,
// evaluating the first argument before the switch and surplus ones after it. print gathers its
// items in one shared buffer, which must be emptied before an item that might itself print. sub
// and gsub share suboperands and expandrepl and read the match that pmatch leaves in matchstart
// and matchlength, so they use those before searching again.
double systemstatus(const char *cmd)
{
    // Output still buffered here would otherwise appear after whatever the command prints.
    fflush(stdout);
    int status = system(cmd);
    if (status == -1)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Death by a signal is kept apart from an exit status, which is at most 255: signal 9 gives 9
    // + 256 = 265, or 9 + 512 = 521 with a core dump.
    if (WIFSIGNALED(status))
        return WTERMSIG(status) + (WCOREDUMP(status) ? 512 : 256);
    return 0;
}

// Pure ASCII text is mapped byte by byte; a single byte of 0x80 or more sends the whole string
// through multibyte decoding, where a character may change its encoded length with its case.
std::string caseconv(const char *s, wint_t (*mapping)(wint_t))
{
    std::string out;
    size_t len = strlen(s);
    bool ascii = true;
    for (size_t i = 0; i < len; i++)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            ascii = false;
    out.reserve(len);
    if (ascii) {
        for (size_t i = 0; i < len; i++) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            out += static_cast<char>(mapping(c));
        }
        return out;
    }
    // Puts the decoder back into its initial shift state, so that nothing left by an earlier call
    // affects this string.
    mbtowc(nullptr, nullptr, 0);
    const char *p = s;
    while (*p != '\0') {
        wchar_t wc;
        int n = mbtowc(&wc, p, 4);
        // The loop stops at NUL, so a result of 0 or less means a bad or cut-off sequence; adding
        // it to p would leave p in place or move it backwards.
        if (n <= 0)
            fatal("illegal byte sequence %s", s);
        p += n;
        wchar_t mapped = static_cast<wchar_t>(mapping(static_cast<wint_t>(wc)));
        char enc[MB_LEN_MAX];
        int m = wctomb(enc, mapped);
        if (m < 0)
            fatal("illegal wide character %s", s);
        out.append(enc, static_cast<size_t>(m));
    }
    return out;
}

wint_t toupperw(wint_t c) { return towupper(c); }
wint_t tolowerw(wint_t c) { return towlower(c); }

// POSIXLY_CORRECT, read at the first backslash of a replacement: -1 unread.
int posixly = -1;

// Appends the replacement text with "&" standing for the match.
void expandrepl(std::string &out, const std::string &repl, const char *m, size_t mlen)
{
    if (repl.find_first_of("&\\") == std::string::npos) {
        out += repl;
        return;
    }
    const char *p = repl.c_str();
    while (*p != '\0') {
        if (*p == '&') {
            out.append(m, mlen);
            p++;
        } else if (*p != '\\') {
            out += *p++;
        } else {
            if (posixly < 0)
                posixly = getenv("POSIXLY_CORRECT") != nullptr;
            if (p[1] == '&') {                          // \&
                out += '&';
                p += 2;
            } else if (p[1] == '\\' && p[2] == '\\' && p[3] == '&') {   // \\\&
                out += "\\&";
                p += 4;
            } else if (p[1] == '\\' && p[2] == '&') {   // \\& : backslash, then the match
                out += '\\';
                // The & is left for the next turn of the loop, which inserts the match: with the
                // match ab, \\& gives \ab.
                p += 2;
            } else if (p[1] == '\\') {                  // \\x
                // A pair not followed by & or \& keeps both backslashes, or shrinks to one under
                // POSIXLY_CORRECT; the next turn deals with x.
                out += posixly ? "\\" : "\\\\";
                p += 2;
            } else {                                    // \x
                out += '\\';
                p++;
            }
        }
    }
}

// The operands of sub and gsub, taken in their order of evaluation.
struct SubOperands {
    Cell *target;
    std::string text;       // the target's string, copied
    std::string repl;       // the replacement, copied
    fa *pfa;
};

// Strings are copied because evaluating a later operand may change or free an earlier one's text.
// A null a[0] takes the expression from the node through argfa; otherwise the pattern is a string
// known at run time. The target cell is still held on return: the caller assigns to it if needed
// and then passes it to tempfree.
SubOperands suboperands(Node **a)
{
    SubOperands o;
    o.target = evalnode(a[3]);
    o.text = getsval(o.target);
    std::string pattern;
    if (a[0] != nullptr) {
        Cell *y = evalnode(a[1]);
        pattern = getsval(y);
        tempfree(y);
    }
    Cell *r = evalnode(a[2]);
    o.repl = getsval(r);
    tempfree(r);
    // Compiled last: evaluating the replacement may evict a cached automaton.
    o.pfa = a[0] == nullptr ? argfa(a, 1) : makedfa(pattern.c_str(), 1);
    return o;
}

}  // namespace

// A case that breaks leaves its number in u, which is stored in y below; the two case conversions
// return early with a string in y instead.
Cell *builtin(Node **a, int)
{
    int t = static_cast<int>(argint(a, 0));
    Node *nextarg = a[1]->next;
    Cell *x = evalnode(a[1]);
    Cell *y = newtemp();
    double u = 0;
    switch (t) {
    case FLENGTH:
        // An array's strval holds its table, so this test has to come before getsval.
        if (isarray(x))
            u = arraytable(x)->count;
        else
            u = static_cast<double>(strlen(getsval(x)));
        break;
    case FSQRT:
        // matherrcheck judges by errno, so a value left by an earlier failure must be cleared
        // before the call.
        errno = 0;
        u = matherrcheck(std::sqrt(getfval(x)), "sqrt");
        break;
    case FEXP:
        errno = 0;
        u = matherrcheck(std::exp(getfval(x)), "exp");
        break;
    case FLOG:
        errno = 0;
        u = matherrcheck(std::log(getfval(x)), "log");
        break;
    case FINT:
        u = std::trunc(getfval(x));
        break;
    case FSYSTEM:
        u = systemstatus(getsval(x));
        break;
    case FRAND:
        // random() yields 0 to 2147483647, so the quotient is at least 0 and stays below 1.
        u = static_cast<double>(random()) / 2147483648.0;
        break;
    case FSRAND: {
        // With the record cell as argument the current time becomes the seed. The result is the
        // seed before this one: srand(7) after srand(5) returns 5.
        double seed = (x->flags & REC) ? static_cast<double>(time(nullptr)) : getfval(x);
        u = prev_seed;
        prev_seed = seed;
        srandom(static_cast<unsigned int>(static_cast<long long>(seed)));
        break;
    }
    case FSIN:
        u = std::sin(getfval(x));
        break;
    case FCOS:
        u = std::cos(getfval(x));
        break;
    case FATAN:
        if (nextarg == nullptr) {
            warning("atan2 requires two arguments; returning 1.0");
            u = 1.0;
        } else {
            Cell *z = evalnode(nextarg);
            u = std::atan2(getfval(x), getfval(z));
            tempfree(z);
            // Steps past the second argument, so that the surplus check below starts at the third.
            nextarg = nextarg->next;
        }
        break;
    case FTOUPPER:
    case FTOLOWER: {
        std::string s = caseconv(getsval(x), t == FTOUPPER ? toupperw : tolowerw);
        tempfree(x);
        setsval(y, s.c_str());
        return y;
    }
    case FFLUSH:
        if ((x->flags & REC) || *getsval(x) == '\0')
            u = flushstream(nullptr);
        else
            u = flushstream(getsval(x));
        break;
    default:
        fatal("illegal function type %d", t);
    }
    tempfree(x);
    setfval(y, u);
    if (nextarg != nullptr) {
        warning("warning: function has too many arguments");
        // Surplus arguments are still evaluated, because they may contain assignments or function
        // calls; their values are dropped.
        for (; nextarg != nullptr; nextarg = nextarg->next)
            tempfree(evalnode(nextarg));
    }
    return y;
}

namespace {

// An expression whose evaluation can write nothing, not even a message: a
// value, or a field whose number is a constant in range.
bool writesnothing(const Node *x)
{
    if (x->nodekind == NODE_VALUE)
        return true;
    if (x->op != INDIRECT || x->args[0]->nodekind != NODE_VALUE)
        return false;
    const Cell *n = reinterpret_cast<const Cell *>(x->args[0]->args[0]);
    // $0 passes through zerocell and $3 as a constant from 1 to 1e6. $i fails because a variable
    // isn't CON: its value is unknown here and evaluation may end in an error message.
    return n == zerocell
        || ((n->flags & (CON | NUM)) == (CON | NUM) && n->numval >= 1 && n->numval <= 1e6);
}

// The text of OFS or ORS.
const char *separator(Cell *c)
{
    return (c->flags & (NUM | STR)) == STR ? c->strval : getsval(c);
}

// A print statement's text, gathered so that it reaches the stream in one
// write; it is handed over before any item that might write output itself.
std::string printline;

// The buffer is emptied with each hand-over, so nothing is written twice and a print run by a
// function call inside an item starts with an empty one.
void writeline(FILE *fp)
{
    fwrite(printline.data(), 1, printline.size(), fp);
    printline.clear();
}

}  // namespace

// The redirection is opened before the items are evaluated. Items keep their order even when one
// of them prints: in print "x", f() the x and the separator are handed to the stream before f
// runs.
Cell *printstmt(Node **a, int)
{
    FILE *fp = a[1] != nullptr ? openredirect(static_cast<int>(argint(a, 1)), a[2]) : stdout;
    NumberText scratch;
    for (Node *x = a[0]; x != nullptr; x = x->next) {
        if (!writesnothing(x))
            writeline(fp);
        Cell *y = evalnode(x);
        if (!(y->flags & (NUM | STR)))
            writeline(fp);  // reading it is an error or a warning
        if (printline.empty() && x->next == nullptr) {
            // The last item with nothing gathered before it goes out as it is.
            fputs(cellstring(y, scratch, true), fp);
            tempfree(y);
            fputs(separator(orsloc), fp);
            break;
        }
        printline += cellstring(y, scratch, true);
        tempfree(y);
        printline += separator(x->next != nullptr ? ofsloc : orsloc);
    }
    writeline(fp);
    // Redirected output is flushed after each statement, so the reader of a pipe or file gets it
    // promptly; stdout keeps its buffering.
    if (a[1] != nullptr)
        fflush(fp);
    if (ferror(fp))
        fatal("write error on %s", streamname(fp));
    return truecell;
}

Cell *closestmt(Node **a, int)
{
    std::string name = evalstring(a[0]);
    Cell *r = newtemp();
    setfval(r, closestream(name.c_str()));
    return r;
}

// Builds the text before the match, the expanded replacement and the rest: foobar with o+ and <&>
// gives f<oo>bar. Without a match the target isn't assigned, so a number keeps its type and $0
// isn't marked stale.
Cell *sub(Node **a, int)
{
    SubOperands o = suboperands(a);
    bool replaced = false;
    const char *t = o.text.c_str();
    if (pmatch(o.pfa, t)) {
        std::string out(t, static_cast<size_t>(matchstart - t));
        const char *m = matchstart;
        size_t mlen = static_cast<size_t>(matchlength);
        expandrepl(out, o.repl, m, mlen);
        out += m + mlen;
        setsval(o.target, out.c_str());
        replaced = true;
    }
    tempfree(o.target);
    return replaced ? truecell : falsecell;
}

// t marks the start of the text not yet copied. For baaac with a* and X, the empty match before b
// gives Xb, aaa gives X, the empty match before c adds just c because it touches aaa, and the one
// at the end gives X: the result is XbXcX and the count 3.
Cell *gsub(Node **a, int)
{
    SubOperands o = suboperands(a);
    int count = 0;
    const char *t = o.text.c_str();
    if (pmatch(o.pfa, t)) {
        int saved = o.pfa->initial;
        // The first search began at the start of the text, later ones begin inside it and so use a
        // different initial state. The saved value is put back below because the automaton may be
        // cached and used again.
        o.pfa->initial = 2;
        std::string out;
        bool afternonempty = false;
        for (;;) {
            const char *m = matchstart;
            size_t mlen = static_cast<size_t>(matchlength);
            if (mlen == 0 && *m != '\0') {
                out.append(t, static_cast<size_t>(m - t));
                if (!afternonempty) {
                    count++;
                    expandrepl(out, o.repl, m, 0);
                }
                // An empty match consumes nothing, so one byte is copied and stepped over;
                // otherwise the same place would match for ever.
                out += *m;
                t = m + 1;
                afternonempty = false;
            } else {
                count++;
                out.append(t, static_cast<size_t>(m - t));
                expandrepl(out, o.repl, m, mlen);
                t = m + mlen;
                // Searching on from the end would count one empty match too many: aaa with a*
                // gives one X, not two.
                if (mlen == 0 || *t == '\0')
                    break;
                afternonempty = true;
            }
            if (!pmatch(o.pfa, t)) {
                out += t;
                break;
            }
        }
        setsval(o.target, out.c_str());
        o.pfa->initial = saved;
    }
    tempfree(o.target);
    Cell *r = newtemp();
    r->flags = NUM;
    r->numval = count;
    return r;
}
