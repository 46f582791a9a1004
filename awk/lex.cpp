// The lexer: reads the program text and hands the parser one token at a time.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awk.h"
#include "grammar.hpp"
#include "lex.h"

namespace {

// Turns program text into tokens for the parser. yylex has gettok collect a name, a number or a
// single character, then finishes the token itself or through keyword_or_name, stringliteral or
// dollar, leaving its value in yylval. All characters come through lexchar, which takes
// pushed-back text first, then text left by peekline, then the command-line program or, through
// progchar, the -f files. Some state lasts from one yylex call to the next: a brace still owed, a
// regular expression asked for by startregex, and newlines not yet counted.
struct KeywordEntry {
    const char *name;
    int subcode;
    int token;
};

// Sorted by name in byte order, for the binary search.
constexpr KeywordEntry keywordtab[] = {
    {"BEGIN", XBEGIN, XBEGIN},     {"END", XEND, XEND},          {"NF", VARNF, VARNF},
    {"atan2", FATAN, BLTIN},       {"break", BREAK, BREAK},      {"close", CLOSE, CLOSE},
    {"continue", CONTINUE, CONTINUE}, {"cos", FCOS, BLTIN},      {"delete", DELETE, DELETE},
    {"do", DO, DO},                {"else", ELSE, ELSE},         {"exit", EXIT, EXIT},
    {"exp", FEXP, BLTIN},          {"fflush", FFLUSH, BLTIN},    {"for", FOR, FOR},
    {"func", FUNC, FUNC},          {"function", FUNC, FUNC},     {"getline", GETLINE, GETLINE},
    {"gsub", GSUB, GSUB},          {"if", IF, IF},               {"in", IN, IN},
    {"index", INDEX, INDEX},       {"int", FINT, BLTIN},         {"length", FLENGTH, BLTIN},
    {"log", FLOG, BLTIN},          {"match", MATCHFCN, MATCHFCN}, {"next", NEXT, NEXT},
    {"nextfile", NEXTFILE, NEXTFILE}, {"print", PRINT, PRINT},   {"printf", PRINTF, PRINTF},
    {"rand", FRAND, BLTIN},        {"return", RETURN, RETURN},   {"sin", FSIN, BLTIN},
    {"split", SPLIT, SPLIT},       {"sprintf", SPRINTF, SPRINTF}, {"sqrt", FSQRT, BLTIN},
    {"srand", FSRAND, BLTIN},      {"sub", SUB, SUB},            {"substr", SUBSTR, SUBSTR},
    {"system", FSYSTEM, BLTIN},    {"tolower", FTOLOWER, BLTIN}, {"toupper", FTOUPPER, BLTIN},
    {"while", WHILE, WHILE},
};
// Adding a keyword means changing this count. The entry must also go in byte order, where capitals
// come before small letters, or the binary search can miss it.
static_assert(sizeof keywordtab / sizeof keywordtab[0] == 43);

constexpr int PUSHBACK_SIZE = 100;
char pushback[PUSHBACK_SIZE + 1];  // a stack; NUL-terminated for the message
int pushed = 0;                   // characters on the stack

const char *lexptr = nullptr;     // read position in the command-line program text

std::string replay;               // text read ahead by peekline, to be read again
std::size_t replayed = 0;         // how much of it has been read again

// Newline tokens returned but not yet counted: a newline counts when the
// token after it is read, so that a statement ended by a newline, and an
// error found at one, belong to the newline's own line.
int newlines_pending = 0;

bool brace_pending = false;       // a '}' was read: return it on the next call
bool regex_pending = false;       // startregex was called

// A growable text buffer.
struct TextBuffer {
    char *text = nullptr;
    int size = 0;
    int length = 0;
    int quantum;
    const char *tag;

    TextBuffer(int initial, int grow_quantum, const char *grow_tag, const char *first_failure)
        : size(initial), quantum(grow_quantum), tag(grow_tag)
    {
        text = static_cast<char *>(std::malloc(size));
        if (text == nullptr)
            fatal("%s", first_failure);
        text[0] = '\0';
    }
    void clear() { length = 0; text[0] = '\0'; }
    void add(int c)
    {
        // Two bytes beyond length cover the new character and the NUL, so text is a valid C string
        // after each add: with length 4, six bytes are asked for.
        adjbuf(&text, &size, length + 2, quantum, nullptr, tag);
        text[length++] = static_cast<char>(c);
        text[length] = '\0';
    }
    void cut(int n) { length = n; text[n] = '\0'; }
};

// Created by the first yylex call and reused for each token. dollar overwrites it with the token
// after the '$'.
TextBuffer *token_buffer;

int ret(int token)
{
    if (dbg)
        std::printf("lex %s\n", tokenname(token));
    return token;
}

// Looks at the next character without consuming it. At the end it returns 0, which lexunget
// ignores.
int peekchar()
{
    int c = lexchar();
    lexunget(c);
    return c;
}

// An operator that is one token alone and another followed by `second`:
// sets yylval.i to the operator and returns its token.
int oneortwo(int second, int twoval, int twotoken, int oneval, int onetoken)
{
    if (peekchar() == second) {
        lexchar();
        yylval.i = twoval;
        return ret(twotoken);
    }
    yylval.i = oneval;
    return ret(onetoken);
}

bool isnamestart(int c) { return std::isalpha(c) || c == '_'; }
bool isnamechar(int c) { return std::isalnum(c) || c == '_'; }

// Collects one token: 'a' for a name, '0' for a number, 0 at the end, or the
// character itself.
int gettok(TextBuffer &buf)
{
    buf.clear();
    int c = lexchar();
    if (c == 0)
        return 0;
    buf.add(c);
    if (!isnamechar(c) && c != '.')
        return c;
    if (isnamestart(c)) {
        while ((c = lexchar()) != 0 && isnamechar(c))
            buf.add(c);
        // The character that ended the name goes back, so that keyword_or_name can see whether a
        // '(' follows directly.
        lexunget(c);
        return 'a';
    }
    // A number. A sign belongs to it only right after an exponent letter.
    for (;;) {
        c = lexchar();
        int previous = buf.text[buf.length - 1];
        // In 1+2 the '+' ends the number, while in 1e+2 it is collected.
        bool exponent_sign = (c == '+' || c == '-') && (previous == 'e' || previous == 'E');
        if (!std::isdigit(c) && c != '.' && c != 'e' && c != 'E' && !exponent_sign)
            break;
        buf.add(c);
    }
    // This must come before the push-backs below, because the stack gives back the last character
    // first: for "1e+x" the 'x' has to lie under the "e+".
    lexunget(c);
    char *rest;
    // The loop collects more than one number can hold, so strtod decides where the number ends:
    // from "1.2.3" it takes "1.2", and ".3" goes back for the next token.
    std::strtod(buf.text, &rest);
    // There is no number at all, as in ".e5": the '.' is returned alone and "e5" goes back.
    if (rest == buf.text) {
        lexungetstr(buf.text + 1);
        buf.cut(1);
        return static_cast<unsigned char>(buf.text[0]);
    }
    lexungetstr(rest);
    buf.cut(static_cast<int>(rest - buf.text));
    return '0';
}

// Tries the keywords, then the parameters of the function being defined, then enters the word in
// globaltab. For a word that is not a keyword, a '(' directly after it makes it a CALL, even if it
// is also a parameter; with a space before the '(' it is an ARG or a VAR.
int keyword_or_name(const char *word)
{
    int low = 0, high = static_cast<int>(sizeof keywordtab / sizeof keywordtab[0]) - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        const KeywordEntry &k = keywordtab[middle];
        int order = std::strcmp(word, k.name);
        if (order < 0) {
            high = middle - 1;
        } else if (order > 0) {
            low = middle + 1;
        } else {
            yylval.i = k.subcode;
            switch (k.token) {
            case BLTIN:
                if (k.subcode == FSYSTEM && safe)
                    syntaxerror("system is unsafe");
                break;
            case FUNC:
                if (infunc)
                    syntaxerror("illegal nested function");
                break;
            case RETURN:
                if (!infunc)
                    syntaxerror("return not in function");
                break;
            case VARNF:
                // For NF the parser gets the variable's cell instead of the subcode set above.
                yylval.cp = setsymtab("NF", "", 0, NUM, globaltab);
                break;
            default:
                break;
            }
            return ret(k.token);
        }
    }
    int next = peekchar();
    int index;
    if (next != '(' && infunc && (index = argindex(word)) >= 0) {
        yylval.i = index;
        return ret(ARG);
    }
    yylval.cp = setsymtab(word, "", 0, STR | NUM | DONTFREE, globaltab);
    return ret(next == '(' ? CALL : VAR);
}

// The rest of a string literal, after its opening double quote.
int stringliteral()
{
    static TextBuffer buf(500, 500, "string", "out of space for strings");
    buf.clear();
    for (;;) {
        int c = lexchar();
        if (c == '"')
            break;
        // A line end is reported, and collecting goes on to the closing quote. Only the end of the
        // text is fatal, since no quote can follow it.
        if (c == '\n' || c == '\r' || c == 0) {
            syntaxerror("non-terminated string %.10s...", buf.text);
            if (c == 0)
                fatal("giving up");
            lineno++;
            continue;
        }
        if (c != '\\') {
            buf.add(c);
            continue;
        }
        c = lexchar();
        switch (c) {
        case '\n': lineno++; break;  // a continued line
        case 0: break;     // the next read reports the end
        case 'n': buf.add('\n'); break;
        case 't': buf.add('\t'); break;
        case 'f': buf.add('\f'); break;
        case 'r': buf.add('\r'); break;
        case 'b': buf.add('\b'); break;
        case 'v': buf.add('\v'); break;
        case 'a': buf.add('\a'); break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            // "\101" gives (1 * 8 + 0) * 8 + 1 = 65, an 'A'. Three digits can reach 511, so only
            // the low byte is kept: "\777" gives 255.
            int n = c - '0';
            for (int digits = 1; digits < 3; digits++) {
                c = lexchar();
                if (c < '0' || c > '7') {
                    lexunget(c);
                    break;
                }
                n = 8 * n + c - '0';
            }
            buf.add(n & 0xff);
            break;
        }
        case 'x': {
            // Up to 98 digits are read; only the low byte counts.
            unsigned n = 0;
            int digits = 0;
            // "\x141" builds 0x141 and keeps 0x41. When no hex digit follows, the 'x' itself is
            // added.
            while (digits < 98 && std::isxdigit(c = lexchar())) {
                n = n << 4 | (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
                digits++;
            }
            // At 98 digits the loop stops before it reads another character, and c is already part
            // of n, so nothing goes back.
            if (digits < 98)
                lexunget(c);
            buf.add(digits > 0 ? static_cast<int>(n & 0xff) : 'x');
            break;
        }
        default:  // '"', '\\' and any other byte stand for themselves
            buf.add(c);
            break;
        }
    }
    // The key ends in a space, which no name or number token contains, so the string "x" and the
    // variable x get different keys in globaltab. The two extra bytes hold that space and the NUL.
    char *name = static_cast<char *>(std::malloc(buf.length + 2));
    if (name == nullptr)
        fatal("out of space for strings");
    std::memcpy(name, buf.text, buf.length);
    std::strcpy(name + buf.length, " ");
    yylval.cp = setsymtab(name, buf.text, 0, CON | STR | DONTFREE, globaltab);
    std::free(name);
    return ret(STRING);
}

// A regular-expression literal, after its opening '/'.
int regexpr()
{
    static TextBuffer buf(500, 500, "regexpr", "out of space for rex expr");
    buf.clear();
    int c;
    // Only an unescaped '/' ends the literal, and it does so inside brackets too.
    while ((c = lexchar()) != '/') {
        if (c == '\n') {
            syntaxerror("newline in regular expression %.10s...", buf.text);
            // The newline goes back first and the '/' below lands on top of it, so the parser gets
            // the closing slash and then the line end.
            lexunget(c);
            break;
        }
        if (c == 0) {
            syntaxerror("non-terminated regular expression %.10s...", buf.text);
            break;
        }
        buf.add(c);
        // The backslash and the character after it are both kept, so "\/" carries its slash past
        // the loop test and is stored as written.
        if (c == '\\') {
            c = lexchar();
            if (c == 0) {
                syntaxerror("non-terminated regular expression %.10s...", buf.text);
                break;
            }
            if (c == '\n')  // an escaped newline still ends a source line
                lineno++;
            buf.add(c);
        }
    }
    // The token needs its own copy, because the next literal reuses buf.
    yylval.s = tostring(buf.text);
    // The slash is pushed back even when the text had none, so REGEXPR is followed by a '/' token
    // in the error cases as well.
    lexunget('/');
    return ret(REGEXPR);
}

// After '$': a field reference by number or expression (INDIRECT), or by a
// plain variable (IVAR).
int dollar(TextBuffer &buf)
{
    int c = gettok(buf);
    if (c == 0) {
        syntaxerror("unexpected end of input after $");
        // The parser gets a ';' in place of the missing operand; the next yylex call then returns
        // 0 for the end.
        yylval.i = ';';
        return ';';
    }
    if (c == 'a') {
        if (std::strcmp(buf.text, "NF") == 0) {
            // $NF becomes INDIRECT followed by the tokens '(', NF and ')'. The added parentheses
            // pass through parencnt as a balanced pair.
            lexungetstr("(NF)");
            return INDIRECT;
        }
        int next = peekchar();
        // A call, an array element or a parameter is not a plain global variable, so its name goes
        // back to be read as an ordinary expression: $x gives IVAR, but $x[1] gives INDIRECT and
        // then x.
        if (next != '(' && next != '[' && !(infunc && argindex(buf.text) >= 0)) {
            yylval.cp = setsymtab(buf.text, "", 0, STR | NUM, globaltab);
            return IVAR;
        }
    }
    // For $3 this puts back "3", which the next call returns as a NUMBER. Text longer than
    // PUSHBACK_SIZE is fatal in lexunget.
    lexungetstr(buf.text);
    return INDIRECT;
}

// Takes one off the count of open brackets and reports a closer that has no opener. It returns c
// so that a caller can hand it straight to ret.
int closer(int &count, int c, const char *message)
{
    if (--count < 0)
        syntaxerror("%s", message);
    return c;
}

}  // namespace

// Also records each character in the context ring at ep. Pushed-back characters come first because
// they were read from the sources below and must be seen again before anything newer.
int lexchar()
{
    int c;
    if (pushed > 0) {
        // The cast keeps bytes above 127 positive, as isalpha and isdigit require.
        c = static_cast<unsigned char>(pushback[--pushed]);
        pushback[pushed] = '\0';
    } else if (replayed < replay.size()) {
        c = static_cast<unsigned char>(replay[replayed++]);
    } else if (lexprog != nullptr) {
        if (lexptr == nullptr)
            lexptr = lexprog;
        // The pointer stays on the NUL, so later calls return 0 again.
        c = static_cast<unsigned char>(*lexptr);
        if (c != 0)
            lexptr++;
    } else {
        c = progchar();
        if (c == EOF)
            c = 0;
    }
    // ep marks the slot for the next character and wraps at CONTEXT_SIZE. The final 0 is stored
    // without moving ep, which agrees with lexunget ignoring 0.
    if (ep >= ebuf + CONTEXT_SIZE)
        ep = ebuf;
    *ep = static_cast<char>(c);
    if (c != 0)
        ep++;
    return c;
}

// A newline pushed back was never counted (lines are counted when a newline
// is consumed), so the line counter stays.
void lexunget(int c)
{
    if (c == 0)  // the end is read again anyway
        return;
    if (pushed >= PUSHBACK_SIZE)
        fatal("pushed back too much: %.20s...", pushback);
    pushback[pushed++] = static_cast<char>(c);
    // The context steps back too, from the first slot to the last if need be, so a character that
    // is read again overwrites its own entry.
    if (--ep < ebuf)
        ep = ebuf + CONTEXT_SIZE - 1;
}

// Pushes the last character first, so that the string reads back in its own order: for "e+" the
// '+' goes in and then the 'e'.
void lexungetstr(const char *s)
{
    for (std::size_t i = std::strlen(s); i > 0; i--)
        lexunget(static_cast<unsigned char>(s[i - 1]));
}

std::string peekline()
{
    std::string line;
    int c;
    while ((c = lexchar()) != '\n' && c != 0)
        line += static_cast<char>(c);
    std::string ahead = line;
    // The newline was consumed as well, so it must be read again although the caller does not get
    // it.
    if (c == '\n')
        ahead += '\n';
    // Text from an earlier call that has not been read again is kept behind the new text; without
    // it those characters would be lost.
    replay = ahead + replay.substr(replayed);
    replayed = 0;
    return line;
}

// The files form one stream with nothing put between them, so a name at the very end of one file
// can continue in the next.
int progchar()
{
    for (;;) {
        if (pfile_stream == nullptr) {
            if (curpfile >= static_cast<int>(pfile.size()))
                return EOF;
            const char *name = pfile[curpfile];
            if (std::strcmp(name, "-") == 0)
                pfile_stream = stdin;
            else if ((pfile_stream = std::fopen(name, "r")) == nullptr)
                fatal("can't open file %s", name);
            lineno = 1;
            // A newline still pending from the file before would otherwise make the new file's
            // first line count as 2.
            newlines_pending = 0;
        }
        int c = getc_unlocked(pfile_stream);
        if (c != EOF)
            return c;
        // A file that cannot be read (a directory, an I/O error) is not an
        // empty program.
        if (std::ferror(pfile_stream))
            fatal("can't open file %s", pfile[curpfile]);
        if (pfile_stream != stdin)
            std::fclose(pfile_stream);
        pfile_stream = nullptr;
        curpfile++;
    }
}

const char *progsource()
{
    if (pfile.empty())
        return nullptr;
    // After the last file curpfile equals pfile.size(), so the last name is used: with two files,
    // index 2 becomes 1.
    return pfile[curpfile < static_cast<int>(pfile.size()) ? curpfile : pfile.size() - 1];
}

// The opening '/' must already have been read and nothing after it, since regexpr starts
// collecting at the next character.
void startregex() { regex_pending = true; }

int yylex()
{
    if (token_buffer == nullptr)
        token_buffer = new TextBuffer(5, 100, "gettok", "out of space in yylex");
    TextBuffer &buf = *token_buffer;
    lineno += newlines_pending;
    newlines_pending = 0;
    if (brace_pending) {
        brace_pending = false;
        yylval.i = '}';
        return ret('}');
    }
    if (regex_pending) {
        regex_pending = false;
        return regexpr();
    }
    for (;;) {
        int c = gettok(buf);
        if (c == 0)
            return ret(0);
        if (c == 'a')
            return keyword_or_name(buf.text);
        if (c == '0') {
            double number;
            // The constant is entered under its own spelling, so 1 and 1.0 have different keys.
            if (isnumstr(buf.text, false, nullptr, &number))
                yylval.cp = setsymtab(buf.text, buf.text, number, CON | NUM, globaltab);
            else
                yylval.cp = setsymtab(buf.text, buf.text, 0, STR, globaltab);
            return ret(NUMBER);
        }
        // A character returned alone, such as '+' or '*', carries its own code as its value; the
        // longer operators below replace it.
        yylval.i = c;
        switch (c) {
        case '\n':
            newlines_pending++;
            return ret(NL);
        case '\r': case ' ': case '\t':
            break;
        case '#':
            while ((c = lexchar()) != '\n' && c != 0)
                ;
            // The newline goes back, so a line ending in a comment still yields NL.
            lexunget(c);
            break;
        case ';':
            return ret(';');
        case '\\': {
            int next = lexchar();
            if (next == '\n') {
                lineno++;
            } else if (next == '\r') {
                // Takes the '\n' of a CRLF line ending, so that the pair counts as one line.
                lexchar();
                lineno++;
            } else {
                lexunget(next);
                return ret('\\');
            }
            break;
        }
        case '&':
            return oneortwo('&', '&', AND, '&', '&');
        case '|':
            return oneortwo('|', '|', BOR, '|', '|');
        case '!':
            switch (int next = lexchar()) {
            case '=': yylval.i = NE; return ret(NE);
            case '~': yylval.i = NOTMATCH; return ret(MATCHOP);
            default: lexunget(next); return ret(NOT);
            }
        case '~':
            yylval.i = MATCH;
            return ret(MATCHOP);
        case '<':
            return oneortwo('=', LE, LE, LT, LT);
        case '=':
            // Plain and compound assignment share the token ASGNOP, and yylval.i tells ASSIGN from
            // ADDEQ and the others.
            return oneortwo('=', EQ, EQ, ASSIGN, ASGNOP);
        case '>':
            switch (int next = lexchar()) {
            case '=': yylval.i = GE; return ret(GE);
            case '>': yylval.i = APPEND; return ret(APPEND);
            default: lexunget(next); yylval.i = GT; return ret(GT);
            }
        case '+':
            switch (int next = lexchar()) {
            case '+': yylval.i = INCR; return ret(INCR);
            case '=': yylval.i = ADDEQ; return ret(ASGNOP);
            default: lexunget(next); return ret('+');
            }
        case '-':
            switch (int next = lexchar()) {
            case '-': yylval.i = DECR; return ret(DECR);
            case '=': yylval.i = SUBEQ; return ret(ASGNOP);
            default: lexunget(next); return ret('-');
            }
        case '*':
            switch (int next = lexchar()) {
            case '=': yylval.i = MULTEQ; return ret(ASGNOP);
            case '*':
                // Both stars are consumed by now, so only a '=' is left to look for. "**" and
                // "**=" give the same tokens and values as "^" and "^=".
                return oneortwo('=', POWEQ, ASGNOP, POWER, POWER);
            default: lexunget(next); return ret('*');
            }
        case '^':
            return oneortwo('=', POWEQ, ASGNOP, POWER, POWER);
        case '%':
            return oneortwo('=', MODEQ, ASGNOP, '%', '%');
        case '(':
            parencnt++;
            return ret('(');
        case ')':
            return ret(closer(parencnt, ')', "extra )"));
        case '[':
            brackcnt++;
            return ret('[');
        case ']':
            return ret(closer(brackcnt, ']', "extra ]"));
        case '{':
            bracecnt++;
            return ret('{');
        case '}':
            // A ';' goes out ahead of the '}', so the last statement of a block needs none of its
            // own: { print } reaches the parser as { print ; }.
            closer(bracecnt, '}', "extra }");
            brace_pending = true;
            yylval.i = ';';
            return ret(';');
        case '"':
            return stringliteral();
        case '$':
            return ret(dollar(buf));
        default:
            // A '/' comes out here as a plain character, because the lexer cannot tell a division
            // from the start of a regular expression; startregex settles that.
            return ret(c);
        }
    }
}
