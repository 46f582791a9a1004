// Expression handlers: arrays, fields, matching, comparison, logic,
// arithmetic, assignment, concatenation, substr() and index().
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "re.h"
#include "run.h"

namespace {

const char *nameof(const Cell *c) { return c->name ? c->name : "(null)"; }

// Halving the exponent at each call keeps the recursion about log2(n) deep. For n = 5 the inner
// call gives x squared; squaring that and multiplying by x once more, because 5 is odd, gives x to
// the fifth.
double intpow(double x, long n)
{
    if (n <= 0)
        return 1.0;
    double v = intpow(x, n / 2);
    return n % 2 == 0 ? v * v : v * v * x;
}

// fmod, by integer division when both are whole numbers that a double holds exactly.
double remainder_of(double x, double y)
{
    constexpr double exact = 9007199254740992.0;
    // The range test has to come before the casts, since converting a NaN or an out-of-range
    // double to int64_t is undefined. A NaN fails these comparisons and goes to fmod.
    if (x > -exact && x < exact && y > -exact && y < exact) {
        int64_t a = static_cast<int64_t>(x), b = static_cast<int64_t>(y);
        // Casting back exposes a fraction: 7.5 becomes 7, differs, and is left to fmod. y must not
        // be zero here; arithexpr and assignexpr refuse a zero divisor before calling.
        if (static_cast<double>(a) == x && static_cast<double>(b) == y)
            return static_cast<double>(a % b);
    }
    return std::fmod(x, y);
}

double power(double x, double y)
{
    double whole;
    // Whole exponents from 0 up to the limit are done by multiplication, and the limit keeps the
    // cast to long in range. Negative, fractional and NaN exponents go to pow.
    if (y >= 0 && y <= static_cast<double>(LONG_MAX / 2) && std::modf(y, &whole) == 0.0)
        return intpow(x, static_cast<long>(whole));
    return std::pow(x, y);
}

}  // namespace

void makearray(Cell *c)
{
    if (dbg)
        printf("making %s into an array\n", nameof(c));
    // STR without DONTFREE means that the cell owns its string. It must be freed now, because
    // strval is about to hold the table pointer instead.
    if ((c->flags & (STR | DONTFREE)) == STR)
        free(c->strval);
    c->flags &= ~(NUM | STR | DONTFREE);
    c->flags |= ARR;
    c->strval = reinterpret_cast<char *>(makesymtab(50));
}

// Builds one key from a subscript list by joining the values with SUBSEP, so a[1,2] gives "1",
// SUBSEP, "2". A single subscript gets no separator.
std::string subscriptkey(Node *list, const char *)
{
    std::string key;
    NumberText scratch;
    for (Node *x = list; x != nullptr; x = x->next) {
        Cell *y = evalnode(x);
        // The text is copied into key before y is released, since it may lie in y's own storage.
        key += cellstring(y, scratch);
        tempfree(y);
        if (x->next != nullptr)
            key += getsval(subseploc);
    }
    return key;
}

Cell *arrayref(Node **a, int)
{
    Cell *x = evalnode(a[0]);
    std::string key = subscriptkey(a[1], "array");
    // Tested after the subscripts are evaluated, so that it sees any change they made to x.
    if (!isarray(x))
        makearray(x);
    // The starting value carries both flags, so a new element reads as an empty string and as
    // zero.
    Cell *z = setsymtab(key.c_str(), "", 0.0, NUM | STR, arraytable(x));
    z->kind = VALUE_CELL;
    z->subkind = SUB_VARIABLE;
    tempfree(x);
    return z;
}

Cell *intest(Node **a, int)
{
    Cell *ap = evalnode(a[1]);
    if (!isarray(ap))
        makearray(ap);
    std::string key = subscriptkey(a[0], "intest");
    // findcell only looks, whereas arrayref goes through setsymtab; asking whether a subscript is
    // present therefore adds no element.
    Cell *found = findcell(key.c_str(), arraytable(ap));
    tempfree(ap);
    return found ? truecell : falsecell;
}

Cell *awkdelete(Node **a, int)
{
    Cell *x = evalnode(a[0]);
    // The second test compares tables, so the global table is also protected when reached through
    // another cell.
    if (x == symtabloc || (isarray(x) && arraytable(x) == globaltab))
        fatal("cannot delete SYMTAB or its elements");
    if (!isarray(x))
        return truecell;
    if (a[1] != nullptr) {
        std::string key = subscriptkey(a[1], "awkdelete");
        freeelement(x, key.c_str());
    } else {
        freearray(x);
        // freearray has taken the table away, so the cell gets a fresh empty one and stays usable
        // as an array.
        x->flags &= ~STR;
        x->flags |= ARR;
        x->strval = reinterpret_cast<char *>(makesymtab(50));
    }
    tempfree(x);
    return truecell;
}

Cell *fieldref(Node **a, int)
{
    Cell *x = evalnode(a[0]);
    if (x == zerocell)
        return fldtab[0];   // $0 as the parser writes it
    double v = getfval(x);
    if (v > 2147483647.0)   // a temporary has no name; its value says which field
        fatal("trying to access out of range field %s", x->name ? x->name : getsval(x));
    int m = 0;
    // Very negative values are pinned to INT_MIN rather than cast, which would be undefined;
    // fieldcell then rejects them as it does other negative numbers.
    if (v < -2147483648.0)
        m = INT_MIN;
    else if (!std::isnan(v))
        m = static_cast<int>(v);
    // Zero may just mean that the text was not a number. $"0" is accepted as the record, while
    // $"abc" ends here with an error.
    if (m == 0) {
        const char *s = getsval(x);
        if (!isnumstr(s, false, nullptr, nullptr))
            fatal("illegal field $(%s), name \"%s\"", s, nameof(x));
    }
    tempfree(x);
    Cell *f = fieldcell(m);
    f->kind = VALUE_CELL;
    f->subkind = SUB_FIELD;
    return f;
}

Cell *nfvalue(Node **a, int)
{
    // The count in NF is set by splitting the record, so a pending split has to happen before NF
    // is read.
    if (!fieldsvalid)
        fldbld();
    return argcell(a, 0);
}

Cell *matchexpr(Node **a, int token)
{
    Cell *x = evalnode(a[1]);
    const char *s = getsval(x);
    std::string subject;
    fa *pfa;
    // With a[0] null the pattern is an automaton already held in a[2]. Nothing more is evaluated,
    // so s can point straight into the subject's cell.
    if (a[0] == nullptr) {
        pfa = argfa(a, 2);
    } else {
        // Evaluating the pattern may change the subject's cell.
        subject = s;
        s = subject.c_str();
        Cell *y = evalnode(a[2]);
        pfa = makedfa(getsval(y), token == MATCHFCN);
        tempfree(y);
    }
    Cell *result;
    if (token == MATCHFCN) {
        // These values stand when there is no match: RSTART becomes 0 and RLENGTH -1.
        int start = 0, length = -1;
        if (pmatch(pfa, s)) {
            // matchstart points into s, so the offset plus one is a position counted from 1.
            // Finding "bar" in "foobar" gives 3 + 1 = 4, with length 3.
            start = static_cast<int>(matchstart - s) + 1;
            length = matchlength;
        }
        setfval(rstartloc, start);
        setfval(rlengthloc, length);
        result = newtemp();
        result->flags = NUM;
        result->numval = start;
    } else {
        bool matched = match(pfa, s) != 0;
        result = matched == (token == MATCH) ? truecell : falsecell;
    }
    // Released last, because s may still point into x during the match.
    tempfree(x);
    return result;
}

Cell *logicexpr(Node **a, int token)
{
    Cell *x = evalnode(a[0]);
    bool t = istrue(x);
    tempfree(x);
    switch (token) {
    case AND:
        if (!t)
            return falsecell;
        break;
    case BOR:
        if (t)
            return truecell;
        break;
    case NOT:
        return t ? falsecell : truecell;
    default:
        fatal("unknown boolean operator %d", token);
    }
    // Reached only when the left operand has not settled the answer: true for AND, false for BOR.
    // The right operand's truth is then the result for both.
    Cell *y = evalnode(a[1]);
    t = istrue(y);
    tempfree(y);
    return t ? truecell : falsecell;
}

Cell *compareexpr(Node **a, int token)
{
    Cell *x = evalnode(a[0]);
    Cell *y = evalnode(a[1]);
    int i;
    // Numbers are compared only if both sides have one; otherwise the texts are. So 10 is greater
    // than 9 as a number, but "10" sorts before "9" as text.
    if (hasnum(x) && hasnum(y)) {
        double j = x->numval - y->numval;
        i = j < 0 ? -1 : (j > 0 ? 1 : 0);
    } else {
        i = strcmp(getsval(x), getsval(y));
    }
    tempfree(x);
    tempfree(y);
    bool r;
    switch (token) {
    case LT: r = i < 0; break;
    case LE: r = i <= 0; break;
    case NE: r = i != 0; break;
    case EQ: r = i == 0; break;
    case GE: r = i >= 0; break;
    case GT: r = i > 0; break;
    default:
        fatal("unknown relational operator %d", token);
    }
    return r ? truecell : falsecell;
}

Cell *arithexpr(Node **a, int token)
{
    Cell *x = evalnode(a[0]);
    double i = numberof(x);
    tempfree(x);
    double j = 0.0;
    // The unary operators have no second operand to evaluate.
    if (token != UMINUS && token != UPLUS) {
        Cell *y = evalnode(a[1]);
        j = numberof(y);
        tempfree(y);
    }
    Cell *z = newtemp();
    switch (token) {
    case ADD: i += j; break;
    case MINUS: i -= j; break;
    case MULT: i *= j; break;
    case DIVIDE:
        if (j == 0)
            fatal("division by zero");
        i /= j;
        break;
    case MOD:
        if (j == 0)
            fatal("division by zero in mod");
        i = remainder_of(i, j);
        break;
    case UMINUS: i = -i; break;
    case UPLUS: break;
    case POWER: i = power(i, j); break;
    default:
        fatal("illegal arithmetic operator %d", token);
    }
    setfval(z, i);
    return z;
}

// The prefix forms return the variable's own cell. The postfix forms return a temporary with the
// old number: with x at 5, x++ yields 5 and leaves 6 in x.
Cell *incdec(Node **a, int token)
{
    Cell *x = evalnode(a[0]);
    double k = (token == PREINCR || token == POSTINCR) ? 1.0 : -1.0;
    if (token == PREINCR || token == PREDECR) {
        setfval(x, getfval(x) + k);
        return x;
    }
    Cell *z = newtemp();
    double xf = getfval(x);
    setfval(z, xf);
    setfval(x, xf + k);
    tempfree(x);
    return z;
}

namespace {

// An ordinary variable: assigning it a string has no side effect.
bool plainvariable(const Cell *x)
{
    // Separators and NF are recognised by their cells, but OFMT, CONVFMT and FILENAME by the
    // address of their string slot. The cell must also already hold a number or string.
    return !(x->flags & (FLD | REC | ARR | FCN)) && (x->flags & (NUM | STR))
        && x != fsloc && x != rsloc && x != ofsloc && x != orsloc && x != subseploc && x != nfloc
        && &x->strval != OFMT && &x->strval != CONVFMT && &x->strval != FILENAME;
}

}  // namespace

bool copyvalue(Cell *to, Cell *from)
{
    // A value that is both string and number keeps both. The string is stored first and the number
    // added on top, so the target stays a numeric string.
    if (hasnum(from) && (from->flags & STR)) {
        setsval(to, getsval(from));
        to->numval = getfval(from);
        to->flags |= NUM;
    } else if (from->flags & STR) {
        setsval(to, getsval(from));
    } else if (from->flags & NUM) {
        setfval(to, getfval(from));
    } else {
        return false;
    }
    return true;
}

Cell *assignexpr(Node **a, int token)
{
    // The value is evaluated before the target, so its side effects count when the target is
    // found: with i at 1, a[i] = i++ stores 1 in a[2].
    Cell *y = evalnode(a[1]);
    Cell *x = evalnode(a[0]);
    if (token == ASSIGN) {
        if (istemp(y) && (y->flags & (NUM | STR | DONTFREE)) == STR && plainvariable(x) && !dbg) {
            // A string made for this assignment changes hands instead of being copied.
            if ((x->flags & (STR | DONTFREE)) == STR)
                free(x->strval);
            x->strval = y->strval;
            x->flags = (x->flags & ~(NUM | STR | DONTFREE | CONVC | CONVO)) | STR;
            x->cached_fmt = nullptr;
            // x now owns the string. y is given the shared empty one, marked DONTFREE, so that
            // releasing y cannot free x's text.
            y->strval = emptystr;
            y->flags = NUM | STR | DONTFREE;
            freetemp(y);
            return x;
        }
        // Fields, $0 and NF are excluded because assigning to them can affect the rest of the
        // record, even when the value is their own.
        if (x == y && !(x->flags & (FLD | REC)) && x != nfloc) {
            // self-assignment: nothing to do
        } else if (!copyvalue(x, y)) {
            badcellkind(y, "read value of");
        }
        tempfree(y);
        return x;
    }
    double xf = numberof(x);
    double yf = numberof(y);
    switch (token) {
    case ADDEQ: xf += yf; break;
    case SUBEQ: xf -= yf; break;
    case MULTEQ: xf *= yf; break;
    case DIVEQ:
        if (yf == 0)
            fatal("division by zero in /=");
        xf /= yf;
        break;
    case MODEQ:
        if (yf == 0)
            fatal("division by zero in %%=");
        xf = remainder_of(xf, yf);
        break;
    case POWEQ: xf = power(xf, yf); break;
    default:
        fatal("illegal assignment operator %d", token);
    }
    tempfree(y);
    setfval(x, xf);
    return x;
}

namespace {

// Evaluating a value, or a field numbered by a value, changes no string.
bool leavesstrings(const Node *x)
{
    return x->nodekind == NODE_VALUE || (x->op == INDIRECT && x->args[0]->nodekind == NODE_VALUE);
}

char *catbuffer(size_t n, const char *tag)
{
    char *buf = static_cast<char *>(malloc(n));
    if (buf == nullptr)
        fatal("out of memory in %s", tag);
    return buf;
}

}  // namespace

Cell *cat(Node **a, int)
{
    // Two buffers are needed because in the first branch the texts of two numbers can be in use at
    // once.
    NumberText scratch, scratch2;
    Cell *x = evalnode(a[0]);
    const char *s = cellstring(x, scratch);
    size_t n1 = strlen(s);
    char *buf;
    if (leavesstrings(a[1])) {
        // The left string stays valid: both are copied once.
        Cell *y = evalnode(a[1]);
        const char *t = cellstring(y, scratch2);
        size_t n2 = strlen(t);
        buf = catbuffer(n1 + n2 + 1, "cat1");
        memcpy(buf, s, n1);
        memcpy(buf + n1, t, n2 + 1);
        tempfree(x);
        tempfree(y);
    } else {
        // The right operand may change the left one's cell: copy the left first.
        buf = catbuffer(n1 + 1, "cat1");
        memcpy(buf, s, n1 + 1);
        tempfree(x);
        Cell *y = evalnode(a[1]);
        // scratch can be reused, as the left text is already in buf.
        s = cellstring(y, scratch);
        size_t n2 = strlen(s);
        char *nb = static_cast<char *>(realloc(buf, n1 + n2 + 1));
        if (nb == nullptr)
            fatal("out of memory in %s", "cat2");
        buf = nb;
        memcpy(buf + n1, s, n2 + 1);
        tempfree(y);
    }
    Cell *z = newtemp();
    z->strval = buf;
    // STR without DONTFREE makes z the owner of buf, which also lets assignexpr take the string
    // over without copying.
    z->flags = STR;
    return z;
}

Cell *condexpr(Node **a, int)
{
    // Just one of the two branches is evaluated, so the other has no side effects.
    Cell *x = evalnode(a[0]);
    if (istrue(x))
        return evalnode(a[1]);
    tempfree(x);
    return evalnode(a[2]);
}

Cell *substr(Node **a, int)
{
    Cell *x = evalnode(a[0]);
    // A copy: evaluating the start or length may change the string's cell.
    std::string s = getsval(x);
    tempfree(x);
    Cell *y = evalnode(a[1]);
    double m = getfval(y);
    tempfree(y);
    double n = 0;
    bool haslength = a[2] != nullptr;
    if (haslength) {
        Cell *z = evalnode(a[2]);
        n = getfval(z);
        tempfree(z);
    }
    Cell *r = newtemp();
    // One past the last character, the furthest start allowed; starting there yields an empty
    // string.
    double k = static_cast<double>(s.size()) + 1;
    if (k <= 1) {
        setsval(r, "");
        return r;
    }
    m = std::trunc(m);
    // Written as a negated test so that a NaN start also becomes 1; the length test below turns
    // NaN into 0 the same way.
    if (!(m >= 1))
        m = 1;
    else if (m > k)
        m = k;
    // The length counts from the start after clamping. For "hello", k is 6: start 4 and length 10
    // are cut to 6 - 4 = 2, giving "lo", and start 0 with length 2 gives "he".
    n = haslength ? std::trunc(n) : k - 1;
    if (!(n >= 0))
        n = 0;
    else if (n > k - m)
        n = k - m;
    int mi = static_cast<int>(m), ni = static_cast<int>(n);
    if (dbg)
        printf("substr: m=%d, n=%d, s=%s\n", mi, ni, s.c_str());
    setsval(r, s.substr(static_cast<size_t>(mi - 1), static_cast<size_t>(ni)).c_str());
    return r;
}

Cell *indexfn(Node **a, int)
{
    // Held as a copy, since evaluating the second argument may change the first one's cell.
    std::string s1 = evalstring(a[0]);
    Cell *y = evalnode(a[1]);
    const char *s2 = getsval(y);
    int v = 0;
    // An empty search string is found at position 1, or at 0 when the searched string is empty
    // too.
    if (*s2 == '\0') {
        v = s1.empty() ? 0 : 1;
    } else {
        size_t pos = s1.find(s2);
        if (pos != std::string::npos)
            v = static_cast<int>(pos) + 1;
    }
    tempfree(y);
    Cell *z = newtemp();
    setfval(z, v);
    return z;
}
