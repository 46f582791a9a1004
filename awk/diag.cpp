// The reporters: fatal errors, warnings, syntax errors, and where they happened.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awk.h"
#include "lex.h"

namespace {

// Writes messages to stderr and says where in the program or the input the trouble lay. fatal and
// warning share report, which adds the location, and fatal then ends the process. syntaxerror
// returns so that parsing can go on, and leaves the failure in errorflag. printcontext shows the
// text around the read position and may consume the rest of the line, counting its brackets for
// the totals that checkbraces reports.
constexpr int MAX_SYNTAX_ERRORS = 3;  // syntax errors printed per run
// Set by parseerror around its call and read by printcontext, which skips the rest of the line
// just in that case.
bool parser_error = false;             // the error being reported is the parser's own

void printprefix(const char *format, va_list args)
{
    std::fprintf(stderr, "%s: ", cmdname);
    std::vfprintf(stderr, format, args);
}

// " source file NAME" while parsing program files.
void printsourcefile()
{
    if (compile_time == PHASE_PARSING && progsource() != nullptr)
        std::fprintf(stderr, " source file %s", progsource());
}

// A fatal error or a warning: the message, then where it happened.
void report(const char *format, va_list args)
{
    // Earlier program output goes out first, so that it stands before the message when both reach
    // the same place.
    std::fflush(stdout);
    printprefix(format, args);
    errorlocation();
}

void printring(const char *from, const char *to)
{
    for (; from < to; from++)
        if (*from != '\0')
            std::putc(*from, stderr);
}

}  // namespace

void fatal(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    report(format, args);
    va_end(args);
    if (dbg > 1)
        std::abort();
    std::exit(2);
}

void warning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    report(format, args);
    va_end(args);
}

void syntaxerror(const char *format, ...)
{
    static int count = 0;
    // Further errors are silent; the first one has already set errorflag.
    if (++count > MAX_SYNTAX_ERRORS)
        return;
    va_list args;
    va_start(args, format);
    printprefix(format, args);
    va_end(args);
    std::fprintf(stderr, " at source line %d", lineno);
    if (curfname != nullptr)
        std::fprintf(stderr, " in function %s", curfname);
    printsourcefile();
    std::fprintf(stderr, "\n");
    errorflag = 2;
    printcontext();
}

void parseerror(const char *text)
{
    parser_error = true;
    syntaxerror("%s", text);
    parser_error = false;
}

void errorlocation()
{
    std::fprintf(stderr, "\n");
    if (compile_time == PHASE_OPTIONS)
        return;
    // The pointer test covers errors raised before the built-in variables exist, and the count is
    // 0 until a record has been read, as in BEGIN.
    if (NR != nullptr && *NR > 0) {
        std::fprintf(stderr, " input record number %d", saturate_int(*FNR));
        if (std::strcmp(*FILENAME, "-") != 0)
            std::fprintf(stderr, ", file %s", *FILENAME);
        std::fprintf(stderr, "\n");
    }
    // While a statement runs its own line is the useful one; lineno is where reading the program
    // text has got to.
    if (curnode != nullptr)
        std::fprintf(stderr, " source line number %d", curnode->line);
    else if (lineno != 0)
        std::fprintf(stderr, " source line number %d", lineno);
    printsourcefile();
    std::fprintf(stderr, "\n");
    printcontext();
}

void printcontext()
{
    static bool printed = false;
    // The context is shown once per run, during parsing, and needs at least one character in the
    // ring.
    if (compile_time != PHASE_PARSING || printed || ep == ebuf)
        return;
    printed = true;
    // The start of the current line.
    char *p = ep - 1;
    if (p > ebuf && *p == '\n')
        p--;
    while (p > ebuf && *p != '\n' && *p != '\0')
        p--;
    while (*p == '\n')
        p++;
    // The separator before the word being read.
    char *q = ep - 1;
    // With "x = y +" read so far, q stops at the blank before the plus sign, so "x = y" comes
    // before the >>> mark and " +" after it. Without a separator q ends at p - 1 and is set to p
    // below.
    while (q >= p && *q != ' ' && *q != '\t' && *q != '\n')
        q--;
    std::fprintf(stderr, " context is\n\t");
    if (q > p)
        printring(p, q);
    else
        q = p;
    std::fprintf(stderr, " >>> ");
    printring(q, ep);
    std::fprintf(stderr, " <<< ");
    if (*ep != '\0') {
        if (parser_error) {
            // The rest of the line is skipped, so the parser resumes after it.
            int c;
            while ((c = lexchar()) != '\n' && c != '\0') {
                std::putc(c, stderr);
                // These characters are taken away from the parser, so their brackets must be
                // counted here or the totals would be wrong.
                countbracket(c);
            }
        } else {
            // Any other error leaves the text to the parser.
            std::fputs(peekline().c_str(), stderr);
        }
    }
    std::putc('\n', stderr);
    ep = ebuf;
}

void checkbraces()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    int c;
    // The rest of the program is read first, so that a bracket closed further on isn't reported as
    // missing.
    while ((c = lexchar()) != '\0')
        countbracket(c);
    reportbalance(bracecnt, '}');
    reportbalance(brackcnt, ']');
    reportbalance(parencnt, ')');
}

void countbracket(int c)
{
    switch (c) {
    case '(': parencnt++; break;
    case ')': parencnt--; break;
    case '[': brackcnt++; break;
    case ']': brackcnt--; break;
    case '{': bracecnt++; break;
    case '}': bracecnt--; break;
    default: break;
    }
}

// count is openings minus closings: for a brace, 2 gives "2 missing }'s", -1 gives "extra }" and 0
// prints nothing.
void reportbalance(int count, int closer)
{
    if (count == 1)
        std::fprintf(stderr, "\tmissing %c\n", closer);
    else if (count > 1)
        std::fprintf(stderr, "\t%d missing %c's\n", count, closer);
    else if (count == -1)
        std::fprintf(stderr, "\textra %c\n", closer);
    else if (count < -1)
        std::fprintf(stderr, "\t%d extra %c's\n", -count, closer);
}

// Relies on the caller having set errno to 0 before the math function. An error is a warning and
// the program goes on with 1.0: log(-1) reports an argument out of domain and gives 1.
double matherrcheck(double value, const char *name)
{
    if (errno == EDOM) {
        errno = 0;
        warning("%s argument out of domain", name);
        return 1.0;
    }
    if (errno == ERANGE) {
        errno = 0;
        warning("%s result out of range", name);
        return 1.0;
    }
    return value;
}
