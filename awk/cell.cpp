// Values of cells: reading and assigning numbers and strings, and the
// conversions between the two under CONVFMT and OFMT.
#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "awk.h"

namespace {

// Gives cells their numbers and strings and converts between the two on demand. The flags NUM and
// STR say which of numval and strval is valid; a read may add the missing form, while an
// assignment drops the old one. Reads first rebuild a stale field or record through refresh, and
// assignments mark the other side stale through assignside_effects, both working on the shared
// recordvalid and fieldsvalid. Text made from a number remembers its format, so that a change of
// CONVFMT or OFMT leads to a new conversion.
constexpr int NUMBER_BUFFER = 256;   // room for one number converted by a format
// The largest double has 309 digits before the point, which leaves room for a sign and the NUL.
constexpr int INTEGER_BUFFER = 400;  // room for every digit of the largest double

// setsval marks the strings of these variables DONTFREE, so an assigned text outlives its
// replacement for code that still holds a pointer to it.
bool isspecialstring(const Cell *c)
{
    return c == fsloc || c == rsloc || c == ofsloc || c == orsloc || c == subseploc
        || &c->strval == OFMT || &c->strval == CONVFMT || &c->strval == FILENAME;
}

// Tested before strval is freed: without STR the pointer isn't a valid string, and with DONTFREE
// the text belongs to someone else.
bool ownsstring(const Cell *c) { return (c->flags & (STR | DONTFREE)) == STR; }

const char *ornull(const char *s) { return s != nullptr ? s : "(null)"; }

// The text of a number: integral values as integer digits, others through
// the format.
char *numbertostring(double d, const char *format)
{
    // The sign is written for positive values too, because isnumstr accepts +inf as a number but
    // not a bare inf.
    if (std::isinf(d))
        return tostring(d < 0 ? "-inf" : "+inf");
    if (std::isnan(d))
        return tostring(std::signbit(d) ? "-nan" : "+nan");
    if (d == 0)
        return tostring("0");
    if (std::trunc(d) == d) {
        // Integral values, beyond 64 bits too, are written with all their digits.
        char digits[INTEGER_BUFFER];
        // Below 2^63 the cast is in range; 1e20 takes the other branch and gives
        // 100000000000000000000. The format plays no part for integral values: 3 under %.2f is
        // still 3.
        if (std::fabs(d) < 0x1p63)
            *std::to_chars(digits, digits + sizeof digits - 1, static_cast<long long>(d)).ptr = '\0';
        else
            std::snprintf(digits, sizeof digits, "%.0f", d);
        return tostring(digits);
    }
    char buffer[NUMBER_BUFFER];
    // The checked format consumes exactly one double, the one argument passed. Under %d, 2.5 falls
    // back to %.6g and gives 2.5.
    if (std::snprintf(buffer, sizeof buffer, usable_number_format(format), d) < 0)
        std::snprintf(buffer, sizeof buffer, "%.6g", d);
    return tostring(buffer);
}

// The byte a backslash and c stand for in qstring.
int escapedbyte(int c)
{
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;  // the backslash itself, or any other byte
    }
}

// The field number a field cell is named by.
int fieldnumber(const Cell *c)
{
    int n = 0;
    for (const char *p = c->name; *p >= '0' && *p <= '9'; p++)
        n = n * 10 + (*p - '0');
    return n;
}

// Runs before the new value is stored. Assigning a field makes $0 stale and may lengthen the
// record: with three fields present, assigning $5 calls extendfields(5). Assigning $0 makes the
// fields stale instead.
void assignside_effects(Cell *c)
{
    if (c->flags & FLD) {
        recordvalid = false;
        int n = fieldnumber(c);
        if (n > lastfld)
            extendfields(n);
    } else if (c->flags & REC) {
        fieldsvalid = false;
        recordvalid = true;
        saveinputfs();
    } else if (c == ofsloc) {
        // A stale $0 must be joined with the OFS in force so far, so it is rebuilt before OFS gets
        // its new value.
        if (!recordvalid)
            recbld();
    }
}

// Splitting and joining are put off until a field or $0 is read. This must come before the cell's
// flags and strval are looked at, since rebuilding may change them.
void refresh(Cell *c)
{
    if ((c->flags & FLD) && !fieldsvalid)
        fldbld();
    else if ((c->flags & REC) && !recordvalid)
        recbld();
}

// NUM and numval stay, so the cell then holds both forms. The CONVC or CONVO mark and cached_fmt
// record how the text was made, which is how getsvalfmt tells that it is out of date.
void convert(Cell *c, char **format_slot)
{
    if (ownsstring(c))
        std::free(c->strval);
    c->strval = numbertostring(c->numval, *format_slot);
    c->flags &= ~(STR | DONTFREE | CONVC | CONVO);
    c->flags |= STR | (format_slot == OFMT ? CONVO : CONVC);
    c->cached_fmt = *format_slot;
}

}  // namespace

// The result goes to printf with a single double, so whatever would read another type or more
// arguments is refused: %d, %s, %*f and %f%f give the fallback. %%%.2f passes, because %% takes no
// argument.
const char *usable_number_format(const char *format)
{
    const char *fallback = "%.6g";
    if (format == nullptr)
        return fallback;
    int conversions = 0;
    for (const char *p = format; *p != '\0'; p++) {
        if (*p != '%')
            continue;
        if (*++p == '%')
            continue;
        while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
            p++;
        while (*p >= '0' && *p <= '9')
            p++;
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9')
                p++;
        }
        // The NUL test comes first because strchr also finds the terminator of its own string and
        // would take a lone % for a conversion.
        if (*p == '\0' || std::strchr("aAeEfFgG", *p) == nullptr)
            return fallback;
        conversions++;
    }
    return conversions == 1 ? format : fallback;
}

// Casting a NaN or an out-of-range double to int is undefined, hence the tests before the cast.
// Values in range are cut towards zero: -2.7 gives -2.
int saturate_int(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

int64_t saturate_int64(double d)
{
    if (std::isnan(d))
        return 0;
    // INT64_MAX has no exact double, so the test uses 2^63, the first value too large.
    if (d >= 0x1p63)
        return INT64_MAX;
    if (d <= -0x1p63)
        return INT64_MIN;
    return static_cast<int64_t>(d);
}

// White space around the number is accepted. "12abc" stores 12, sets *whole to false and returns
// trailing_ok. *result may thus be written even when the answer is false, so callers must go by
// the return value.
bool isnumstr(const char *s, bool trailing_ok, bool *whole, double *result)
{
    if (whole != nullptr)
        *whole = false;
    auto *p = reinterpret_cast<const unsigned char *>(s);
    while (std::isspace(*p))
        p++;
    const unsigned char *start = p;
    unsigned char c = *p;
    if (c == '+' || c == '-') {
        // strtod also takes words such as nan, inf and infinity, which can be ordinary input text.
        // Here they need a sign, three letters and then white space or the end.
        bool special = (strncasecmp(reinterpret_cast<const char *>(p + 1), "nan", 3) == 0
                        || strncasecmp(reinterpret_cast<const char *>(p + 1), "inf", 3) == 0)
                       && (p[4] == '\0' || std::isspace(p[4]));
        if (!special && p[1] != '.' && !std::isdigit(p[1]))
            return false;
    } else if (c == '0') {
        if (std::tolower(p[1]) == 'x')
            return false;
    } else if (c != '.' && !(c >= '1' && c <= '9')) {
        return false;
    }
    errno = 0;
    char *end;
    double r = std::strtod(reinterpret_cast<const char *>(start), &end);
    if (reinterpret_cast<const unsigned char *>(end) == start || errno == ERANGE)
        return false;
    // strtod may return -nan without the sign bit; with it set, numbertostring gives -nan back.
    if (std::isnan(r) && *start == '-' && !std::signbit(r))
        r = -r;
    if (result != nullptr)
        *result = r;
    p = reinterpret_cast<const unsigned char *>(end);
    while (std::isspace(*p))
        p++;
    if (whole != nullptr)
        *whole = *p == '\0';
    return *p == '\0' || trailing_ok;
}

// Arrays and functions are fatal, because their strval is a table or a body and must not be used
// as text. Any other cell gets a warning, and the caller goes on with it.
void badcellkind(Cell *c, const char *verb)
{
    if (c->flags & ARR)
        fatal("can't %s %s; it's an array name.", verb, c->name);
    if (c->flags & FCN)
        fatal("can't %s %s; it's a function.", verb, c->name);
    warning("funny variable %p: n=%s s=\"%s\" f=%g t=%o", static_cast<void *>(c), ornull(c->name),
            ornull(c->strval), c->numval, c->flags);
}

double setfval(Cell *c, double f)
{
    if ((c->flags & (NUM | STR)) == 0)
        badcellkind(c, "assign to");
    assignside_effects(c);
    if (c->flags & FLD) {
        if (dbg)
            std::printf("setting field %d to %g\n", fieldnumber(c), f);
    } else if (c == nfloc) {
        recordvalid = false;
        // Saturating keeps a huge value such as NF = 1e10 from becoming an undefined cast.
        setnf(saturate_int(f));
        if (dbg)
            std::printf("setting NF to %g\n", f);
    }
    if (ownsstring(c))
        std::free(c->strval);
    c->cached_fmt = nullptr;
    c->flags &= ~(NUM | STR | CONVC | CONVO);
    c->flags |= NUM;
    if (f == 0)
        f = 0;  // no negative zero
    if (dbg)
        std::printf("setfval %p: %s = %g, t=%o\n", static_cast<void *>(c), ornull(c->name), f, c->flags);
    return c->numval = f;
}

char *setsval(Cell *c, const char *s)
{
    if (dbg)
        std::printf("starting setsval %p: %s = \"%s\", t=%o, r,f=%d,%d\n", static_cast<void *>(c),
                    ornull(c->name), ornull(s), c->flags, recordvalid, fieldsvalid);
    if ((c->flags & (NUM | STR)) == 0)
        badcellkind(c, "assign to");
    assignside_effects(c);
    if ((c->flags & FLD) && dbg)
        std::printf("setting field %d to %s (%p)\n", fieldnumber(c), ornull(s), static_cast<const void *>(s));
    // Copied before the old string is freed, because s may point into this very cell, as in x = x.
    char *copy = tostring(s != nullptr ? s : "");
    if (ownsstring(c))
        std::free(c->strval);
    c->cached_fmt = nullptr;
    c->flags &= ~(NUM | STR | DONTFREE | CONVC | CONVO);
    c->flags |= STR;
    // A replaced format keeps its memory, so a new one can't land at the same address and pass for
    // it in the pointer comparison of getsvalfmt.
    if (isspecialstring(c))
        c->flags |= DONTFREE;
    if (dbg)
        std::printf("setsval %p: %s = \"%s (%p) \", t=%o r,f=%d,%d\n", static_cast<void *>(c),
                    ornull(c->name), copy, static_cast<void *>(copy), c->flags, recordvalid, fieldsvalid);
    c->strval = copy;
    if (c == nfloc) {
        recordvalid = false;
        // getfval parses the string just stored, so strval has to be set first; NF = "3" then acts
        // like NF = 3.
        double f = getfval(c);
        setnf(saturate_int(f));
        if (dbg)
            std::printf("setting NF to %g\n", f);
    }
    return c->strval;
}

// A string gains NUM when its whole text is a number: "10" then counts as both, while "10kg" gives
// 10, stays a string and is parsed again at the next read. Text without a leading number reads as
// 0.
double getfval(Cell *c)
{
    if ((c->flags & (NUM | STR)) == 0)
        badcellkind(c, "read value of");
    refresh(c);
    if ((c->flags & NUM) == 0) {
        double r;
        bool whole;
        if (isnumstr(c->strval, true, &whole, &r)) {
            c->numval = r;
            // A constant of the program text isn't given NUM, so reading it as a number doesn't
            // change its type.
            if (whole && (c->flags & CON) == 0)
                c->flags |= NUM;
        } else {
            c->numval = 0;
        }
    }
    if (dbg)
        std::printf("getfval %p: %s = %g, t=%o\n", static_cast<void *>(c), ornull(c->name), c->numval,
                    c->flags);
    return c->numval;
}

char *getsvalfmt(Cell *c, char **format_slot)
{
    if ((c->flags & (NUM | STR)) == 0)
        badcellkind(c, "read value of");
    refresh(c);
    if ((c->flags & STR) == 0) {
        convert(c, format_slot);
    } else if ((c->flags & (NUM | DONTFREE | FLD)) == NUM) {
        // Text is stale if it was made with the other format, or with this one before it changed.
        // With OFMT %.2f, 0.1234567 prints as 0.12, and a later read under CONVFMT %.6g makes
        // 0.123457. A text with neither mark, such as "1.50" once read as a number, is kept as it
        // is.
        bool stale;
        if (format_slot == OFMT)
            stale = (c->flags & CONVC) || ((c->flags & CONVO) && c->cached_fmt != *OFMT);
        else
            stale = (c->flags & CONVO) || ((c->flags & CONVC) && c->cached_fmt != *CONVFMT);
        if (stale)
            convert(c, format_slot);
    }
    if (dbg)
        std::printf("getsval %p: %s = \"%s (%p)\", t=%o\n", static_cast<void *>(c), ornull(c->name),
                    ornull(c->strval), static_cast<void *>(c->strval), c->flags);
    return c->strval;
}

char *getsval(Cell *c) { return getsvalfmt(c, CONVFMT); }

char *getprintsval(Cell *c) { return getsvalfmt(c, OFMT); }

char *tostring(const char *s)
{
    char *copy = strdup(s);
    if (copy == nullptr)
        fatal("out of space in tostring on %s", s);
    return copy;
}

// n counts the NUL: with n = 3, "abcd" gives "ab".
char *tostringsized(const char *s, std::size_t n)
{
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy == nullptr)
        fatal("out of space in tostring on %s", s);
    if (n > 0) {
        std::size_t length = strnlen(s, n - 1);
        std::memcpy(copy, s, length);
        copy[length] = '\0';
    }
    return copy;
}

Cell *catconst(Cell *a, Cell *b)
{
    const char *left = getsval(a);
    std::size_t leftlength = std::strlen(left);
    const char *right = getsval(b);
    std::size_t rightlength = std::strlen(right);
    // The name is the text and one blank, like every string constant's.
    char *name = static_cast<char *>(std::malloc(leftlength + rightlength + 2));
    if (name == nullptr)
        fatal("out of space concatenating %s and %s", left, right);
    std::memcpy(name, left, leftlength);
    std::memcpy(name + leftlength, right, rightlength);
    std::strcpy(name + leftlength + rightlength, " ");
    // The size leaves out the blank: for ab and cd the name is "abcd " and 2 + 2 + 1 = 5 bytes
    // hold abcd and its NUL.
    char *text = tostringsized(name, leftlength + rightlength + 1);
    Cell *c = setsymtab(name, text, 0, CON | STR | DONTFREE, globaltab);
    std::free(name);
    std::free(text);
    return c;
}

// Each character read yields at most one byte, so the result fits an allocation based on the
// input's length. An escaped delimiter is taken as text and doesn't end the string. The caller
// owns the result and releases it with free.
char *qstring(const char *s, int delimiter)
{
    char *result = static_cast<char *>(std::malloc(std::strlen(s) + 3));
    if (result == nullptr)
        fatal("out of space in qstring(%s)", s);
    char *out = result;
    for (auto *p = reinterpret_cast<const unsigned char *>(s); *p != '\0' && *p != delimiter; p++) {
        if (*p == '\n') {
            // After the report the newline is left out of the result and decoding goes on.
            syntaxerror("newline in string %.20s...", s);
        } else if (*p != '\\') {
            *out++ = static_cast<char>(*p);
        } else if (*++p == '\0') {
            *out++ = '\\';
            // p already stands on the NUL, and the loop's increment would carry it past the end.
            break;
        } else if (std::isdigit(*p)) {
            // Up to three digits are combined in base 8: \101 gives 1, then 8 * 1 + 0 = 8, then 8
            // * 8 + 1 = 65, the letter A in ASCII.
            int n = *p - '0';
            if (std::isdigit(p[1])) {
                n = 8 * n + *++p - '0';
                if (std::isdigit(p[1]))
                    n = 8 * n + *++p - '0';
            }
            *out++ = static_cast<char>(n);
        } else {
            *out++ = static_cast<char>(escapedbyte(*p));
        }
    }
    *out = '\0';
    return result;
}
