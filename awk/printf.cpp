// The printf engine: each "%" item of an awk format is handed, with its
// argument converted by the conversion letter, to the platform's snprintf.
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run.h"

namespace {

// How an item's argument is converted, chosen from its final letter. format gathers the item,
// classify picks the conversion, and the argument is then fetched as a number or a string to suit;
// appendf does the formatting except for the cases that format writes directly.
enum class Conv { floating, signedint, unsignedint, character, string, unknown };

// -1 untested, else whether the platform writes %a as expected.
int have_a_format = -1;

// Appends snprintf's output however long it is.
void appendf(std::string &out, const char *fmtitem, const char *whole, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, whole);
    // The argument's type must be the one that fmtitem names, since it travels through the
    // variable arguments unchecked.
    int n = vsnprintf(small, sizeof small, fmtitem, ap);
    va_end(ap);
    if (n < 0)
        fatal("width or precision too large in printf(%s)", whole);
    // n leaves out the closing NUL, so 511 bytes fit in the small buffer and 512 need the second
    // pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    // One byte more than the text, for the NUL that vsnprintf writes; the last resize drops it
    // again.
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    // The first pass used up the argument list, so it has to be started anew.
    va_start(ap, whole);
    vsnprintf(&out[at], static_cast<size_t>(n) + 1, fmtitem, ap);
    va_end(ap);
    out.resize(at + static_cast<size_t>(n));
}

// Width and precision must each fit an int.
void checkwidths(const std::string &item, const char *whole)
{
    for (size_t i = 0; i < item.size(); i++) {
        if (!isdigit(static_cast<unsigned char>(item[i])))
            continue;
        // 64 bits hold the value one digit past INT_MAX, and the test after each digit stops it
        // growing further. "%10.3f" is checked as 10 and then 3.
        int64_t v = 0;
        for (; i < item.size() && isdigit(static_cast<unsigned char>(item[i])); i++) {
            v = v * 10 + (item[i] - '0');
            if (v > INT_MAX)
                fatal("width or precision too large in printf(%s)", whole);
        }
    }
}

Conv classify(char c)
{
    switch (c) {
    case 'a': case 'A':
    case 'e': case 'E': case 'f': case 'g': case 'G':
        return Conv::floating;
    case 'd': case 'i':
        return Conv::signedint;
    case 'o': case 'u': case 'x': case 'X':
        return Conv::unsignedint;
    case 'c':
        return Conv::character;
    case 's':
        return Conv::string;
    default:
        return Conv::unknown;
    }
}

// Truncates towards zero and clamps what does not fit, because casting an out-of-range double is
// undefined; NaN gives 0.
intmax_t tosigned(double v)
{
    if (std::isnan(v))
        return 0;
    // As a double this constant rounds up to 2^63, so the test catches the first value that does
    // not fit.
    if (v >= 9223372036854775807.0)
        return INTMAX_MAX;
    if (v <= -9223372036854775808.0)
        return INTMAX_MIN;
    return static_cast<intmax_t>(v);
}

// Like tosigned, but negative values become 0 instead of wrapping round.
uintmax_t tounsigned(double v)
{
    if (std::isnan(v) || v <= 0)
        return 0;
    if (v >= 18446744073709551615.0)
        return UINTMAX_MAX;
    return static_cast<uintmax_t>(v);
}

// The format at the head of list. It is copied into copy unless it is a
// constant: the arguments may change its cell, a constant cannot change.
const char *formatof(Node *list, std::string &copy)
{
    // The cell is released only after its text has been copied. The result may point into copy, so
    // the caller must keep copy alive and unchanged while it uses the format.
    Cell *x = evalnode(list);
    bool constant = list->nodekind == NODE_VALUE && (x->flags & CON) && (x->flags & STR);
    const char *fmt = constant ? x->strval : (copy = getsval(x)).c_str();
    tempfree(x);
    return fmt;
}

}  // namespace

// Appends the formatted text to out, taking arguments from the list a as items need them. Too few
// arguments are fatal. Each argument is evaluated only when its item is reached, so side effects
// happen in format order.
void format(std::string &out, const char *s, Node *a)
{
    const char *whole = s;
    if (have_a_format < 0) {
        char buf[100];
        snprintf(buf, sizeof buf, "%a", 42.0);
        have_a_format = strcmp(buf, "0x1.5p+5") == 0;
    }
    while (*s != '\0') {
        if (*s != '%') {
            out += *s++;
            continue;
        }
        if (s[1] == '%') {
            out += '%';
            s += 2;
            continue;
        }
        std::string item = "%";
        const char *t = s + 1;
        char letter = '\0';
        for (; *t != '\0'; t++) {
            char c = *t;
            // Length modifiers are dropped, since the argument's C type is fixed by the
            // conversion: "%ld" is treated as "%d".
            if (strchr("hjLlqtz", c) != nullptr)
                continue;
            if (c == '$')
                fatal("'$' not permitted in awk formats");
            if (c == '*') {
                if (a == nullptr)
                    fatal("not enough args in printf(%s)", whole);
                Cell *x = evalnode(a);
                a = a->next;
                double v = std::trunc(getfval(x));
                tempfree(x);
                // Written as a negated test so that NaN fails it too.
                if (!(v <= INT_MAX && v >= -INT_MAX))
                    fatal("width or precision too large in printf(%s)", whole);
                // The number replaces the star: "%*d" with 5 and 42 becomes "%5d" and prints 42 in
                // five columns. A value of -5 gives "%-5d", which aligns to the left.
                item += std::to_string(static_cast<int>(v));
                continue;
            }
            item += c;
            if (isalpha(static_cast<unsigned char>(c))) {
                letter = c;
                t++;
                break;
            }
        }
        s = t;
        checkwidths(item, whole);
        Conv conv = classify(letter);
        if (conv == Conv::unknown)
            warning("weird printf conversion %s", item.c_str());
        if (a == nullptr)
            fatal("not enough args in printf(%s)", whole);
        Cell *x = evalnode(a);
        a = a->next;
        switch (conv) {
        case Conv::floating:
            appendf(out, item.c_str(), whole, getfval(x));
            break;
        case Conv::signedint:
            // Two characters mean a percent sign and a letter, with no flags, width or precision.
            // The longest result, the lowest 64-bit value, takes 20 characters and fits in digits.
            if (item.size() == 2) {
                // A bare %d or %i: the digits as snprintf would write them.
                char digits[24];
                auto r = std::to_chars(digits, digits + sizeof digits, tosigned(getfval(x)));
                out.append(digits, static_cast<size_t>(r.ptr - digits));
                break;
            }
            // The j modifier matches the intmax_t passed below: "%5d" becomes "%5jd".
            item.insert(item.size() - 1, "j");
            appendf(out, item.c_str(), whole, tosigned(getfval(x)));
            break;
        case Conv::unsignedint:
            item.insert(item.size() - 1, "j");
            appendf(out, item.c_str(), whole, tounsigned(getfval(x)));
            break;
        case Conv::character:
            // A numeric value is a character code, while a string gives its first byte.
            if (hasnum(x)) {
                double v = getfval(x);
                // The bounds admit exactly the doubles whose truncation fits an int; the others
                // and NaN count as code 0.
                int code = std::isnan(v) || v >= 2147483648.0 || v <= -2147483649.0 ? 0 : static_cast<int>(v);
                // Code 0 adds one NUL byte directly, without the item's width.
                if (code != 0)
                    appendf(out, item.c_str(), whole, code);
                else
                    out += '\0';
            } else {
                const char *str = getsval(x);
                // An empty string adds nothing, even when the item has a width.
                if (*str != '\0')
                    appendf(out, item.c_str(), whole, static_cast<int>(static_cast<unsigned char>(*str)));
            }
            break;
        case Conv::string:
            if (item.size() == 2)
                out += getsval(x);  // a bare %s
            else
                appendf(out, item.c_str(), whole, getsval(x));
            break;
        case Conv::unknown:
            // An unknown item is copied as written, followed by its argument as a string, so it
            // still uses up one argument.
            out += item;
            out += getsval(x);
            break;
        }
        tempfree(x);
        // The format ended inside an item, so nothing is left to scan.
        if (letter == '\0')
            break;
    }
    // Surplus arguments are still evaluated, for their side effects.
    for (; a != nullptr; a = a->next)
        tempfree(evalnode(a));
}

Cell *awksprintf(Node **a, int)
{
    Node *list = a[0];
    std::string fmtcopy;
    const char *fmt = formatof(list, fmtcopy);
    std::string out;
    format(out, fmt, list->next);
    Cell *r = newtemp();
    setsval(r, out.c_str());
    // The result counts as a string even when its text looks like a number.
    r->flags &= ~NUM;
    return r;
}

namespace {

// The output of the printf statements, kept between statements; a printf
// inside the arguments of another gets a buffer of its own.
std::string printfout;
// Number of printf statements now in progress; above 0, printfout is in use.
int printfdepth = 0;

}  // namespace

Cell *awkprintf(Node **a, int)
{
    Node *list = a[0];
    std::string fmtcopy;
    // Evaluated before the buffer is chosen and cleared, so a printf run by the format expression
    // has already finished with printfout.
    const char *fmt = formatof(list, fmtcopy);
    std::string local;
    // Must come before depth is constructed, or the outermost printf would see 1 and never use the
    // shared buffer.
    std::string &out = printfdepth == 0 ? printfout : local;
    out.clear();
    struct Depth {
        Depth() { printfdepth++; }
        ~Depth() { printfdepth--; }   // also when exit leaves from an argument
    } depth;
    // The depth stays raised until the function returns, so a printf run by the arguments or
    // during openredirect cannot clear this text before it is written.
    format(out, fmt, list->next);
    if (a[1] == nullptr) {
        fwrite(out.data(), 1, out.size(), stdout);
        if (ferror(stdout))
            fatal("write error on stdout");
    } else {
        FILE *fp = openredirect(static_cast<int>(argint(a, 1)), a[2]);
        // Written by length, so NUL bytes from "%c" reach the file.
        fwrite(out.data(), 1, out.size(), fp);
        fflush(fp);
        if (ferror(fp))
            fatal("write error on %s", streamname(fp));
    }
    return truecell;
}
