// Recursive-descent parser of awk's extended regular expressions, over the
// small lexer `relex`. Brace repetitions are expanded by rewriting the text.
#include "re_parse.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "awk.h"

namespace {

// Lexer and parser state.
const unsigned char *prestr;      // current position in the text being lexed
const char *lastre;               // the text as first given, for messages
int rtok;                         // current token
int rlxval;                       // value of the last CHAR token
std::string rlxstr;               // collected text of the last bracket token
long starttok = -1;               // offset of the current token's start
long lastatom = -1;               // offset of the last atom's start; -1: none yet
int parens;                       // depth of open parentheses
int groups;                       // groups being parsed, one inside the other
// Deeper nesting is refused: each level costs the parser stack.
constexpr int MAX_GROUP_DEPTH = 1000;
const unsigned char *lexed;       // the text being lexed: the given text or `rewritten`
std::string rewritten;            // the text rewritten for brace repetitions
std::string collect;              // collects a bracket expression

struct CharClassEntry {
    const char *name;
    int namelength;
    int (*test)(int);
};

int isblank_awk(int c) { return c == ' ' || c == '\t'; }

const CharClassEntry classtab[] = {
    {"alnum", 5, isalnum}, {"alpha", 5, isalpha}, {"blank", 5, isblank_awk},
    {"cntrl", 5, iscntrl}, {"digit", 5, isdigit}, {"graph", 5, isgraph},
    {"lower", 5, islower}, {"print", 5, isprint}, {"punct", 5, ispunct},
    {"space", 5, isspace}, {"upper", 5, isupper}, {"xdigit", 6, isxdigit},
};

// Places in the text are remembered as offsets such as starttok and lastatom, because rewrite()
// puts the text into another buffer and a pointer into the old one would no longer hold.
long offset_of(const unsigned char *p) { return p - lexed; }

int hexvalue(int c) {
    if (isdigit(c)) return c - '0';
    return tolower(c) - 'a' + 10;
}

// Decodes the escape after a backslash; *pp points after the backslash and
// is left after the escape.
int quoted(const unsigned char **pp) {
    const unsigned char *p = *pp;
    int c = *p++;
    switch (c) {
    case 't': c = '\t'; break;
    case 'n': c = '\n'; break;
    case 'f': c = '\f'; break;
    case 'r': c = '\r'; break;
    case 'b': c = '\b'; break;
    case 'v': c = '\v'; break;
    case 'a': c = '\a'; break;
    case '\\': c = '\\'; break;
    case 'x':
        // Up to two hexadecimal digits are taken: \x41 gives 4 * 16 + 1 = 65 and leaves a third
        // digit as ordinary text. Without a digit the code stays 0.
        c = 0;
        for (int n = 0; n < 2 && isxdigit(*p); n++) c = c * 16 + hexvalue(*p++);
        break;
    default:
        // Up to three octal digits are taken: \101 gives (1 * 8 + 0) * 8 + 1 = 65, while \777
        // gives 511 and becomes NOCHAR. Any other character but the NUL stands for itself, as in
        // \. or \/.
        if (c >= '0' && c <= '7') {
            c -= '0';
            for (int n = 1; n < 3 && *p >= '0' && *p <= '7'; n++) c = c * 8 + (*p++ - '0');
            // Above 255 it must not pass for an internal code such as HAT.
            if (c > 255) c = NOCHAR;
        } else if (c == 0) {
            p--;  // a backslash at the very end stands for itself
            c = '\\';
        }
        break;
    }
    *pp = p;
    return c;
}

// Makes the text from `rest_offset` on follow `replacement` in place of
// lexed[from_offset, rest_offset) and continues lexing at `resume_offset`.
void rewrite(long from_offset, const std::string &replacement, long rest_offset, long resume_offset) {
    // The new text is built apart and swapped in at the end, since lexed may already point into
    // rewritten from an earlier brace repetition.
    std::string text;
    try {
        size_t restlength = strlen(reinterpret_cast<const char *>(lexed) + rest_offset);
        if (static_cast<unsigned long long>(from_offset) + replacement.size() + restlength >= INT_MAX)
            throw std::bad_alloc();
        text.reserve(from_offset + replacement.size() + restlength);
        text.append(reinterpret_cast<const char *>(lexed), from_offset);
        text += replacement;
        text.append(reinterpret_cast<const char *>(lexed) + rest_offset, restlength);
    } catch (const std::bad_alloc &) {
        fatal("out of space in reg expr %.10s..", lastre);
    }
    rewritten.swap(text);
    lexed = reinterpret_cast<const unsigned char *>(rewritten.c_str());
    prestr = lexed + resume_offset;
}

// Appends `count` copies of `piece`.
void append_copies(std::string &out, const std::string &piece, long long count) {
    try {
        for (long long i = 0; i < count; i++) out += piece;
    } catch (const std::bad_alloc &) {
        fatal("out of space in reg expr %.10s..", lastre);
    }
}

// "{" has been read and a digit follows; prestr is at the digit.
int repetition() {
    // The atom before the brace is already parsed, so just the further copies are written in place
    // of the braces: a{2,4} becomes aaa?a?, of which the first a has been read. The lexer then
    // goes on with the copies as if they had stood in the pattern.
    long brace = offset_of(prestr) - 1;
    long long n = 0, m = 0;
    bool comma = false, m_given = false;
    for (;;) {
        int c = *prestr++;
        if (isdigit(c)) {
            long long &count = comma ? m : n;
            // Growth stops once the count reaches INT_MAX, so that a long run of digits cannot
            // overflow the long long; such a count is then refused by the size test below.
            if (count < INT_MAX) count = count * 10 + (c - '0');
            if (comma) m_given = true;
        } else if (c == ',') {
            if (comma) fatal("illegal repetition expression: class %.20s", lastre);
            comma = true;
        } else if (c == '}') {
            break;
        } else if (c == 0) {
            fatal("nonterminated character class %.20s", lastre);
        } else {
            fatal("illegal repetition expression: class %.20s", lastre);
        }
    }
    // {3} means {3,3}; {3,} leaves m_given false, which stands for no upper limit.
    if (!comma) { m = n; m_given = true; }
    if (m_given && m < n) fatal("illegal repetition expression: class %.20s", lastre);
    // No atom has been read yet, as in a pattern that begins with {2}, or with ^{2}, since '^'
    // does not set lastatom.
    if (lastatom < 0)
        fatal("illegal primary in regular expression %s at %s", lastre,
              reinterpret_cast<const char *>(lexed + brace));

    if (!m_given && n == 0) return STAR;
    if (!m_given && n == 1) return PLUS;
    if (m_given && n == 0 && m == 1) return QUEST;

    long rest = offset_of(prestr);
    // lastatom was set by primary() before it read this token: in ab{2} the atom is b, in (ab){2}
    // it is the whole group with its parentheses.
    std::string atom(reinterpret_cast<const char *>(lexed) + lastatom, brace - lastatom);
    // The rewritten text must be sized in a 32-bit integer.
    long long copies = m_given ? m - 1 : n;
    // Checked in floating point before anything is copied, so the product itself cannot overflow;
    // the + 1 leaves room for the ? after a copy.
    if (static_cast<double>(atom.size() + 1) * static_cast<double>(copies) +
            static_cast<double>(rest) + 2.0 >= INT_MAX)
        fatal("out of space in reg expr %.10s..", lastre);
    std::string extra;
    // For {0} the atom is in the tree already: ZERO makes unary() wrap it, and the text of the
    // atom turns into an empty group, which is lexed next.
    if (m_given && m == 0) {
        rewrite(lastatom, "()", rest, lastatom);
        return ZERO;
    }
    // {3,} on a adds aa+, giving aaa+. Here n is at least 2, so the plus follows a copy.
    if (!m_given) {
        append_copies(extra, atom, n - 1);
        extra += '+';
    } else if (n == 0) {
        // {0,3} on a adds ?a?a?, giving a?a?a?: the leading ? applies to the atom already read.
        extra += '?';
        append_copies(extra, atom + '?', m - 1);
    } else {
        append_copies(extra, atom, n - 1);
        append_copies(extra, atom + '?', m - n);
    }
    // The text before the brace is unchanged, so lastatom still holds; relex() below reads the
    // first added token, or what followed the braces if nothing was added, as for {1}.
    rewrite(brace, extra, rest, brace);
    return relex();
}

void collect_byte(int c) {
    try {
        collect += static_cast<char>(c);
    } catch (const std::bad_alloc &) {
        fatal("out of memory in %s", "relex2");
    }
}

// "[" has been read.
int bracket() {
    int token = CCL;
    if (*prestr == '^') {
        token = NCCL;
        prestr++;
    }
    collect.clear();
    try {
        if (collect.capacity() < 100) collect.reserve(100);
    } catch (const std::bad_alloc &) {
        fatal("out of space in reg expr %.10s..", lastre);
    }
    try {
        collect.reserve(2 * strlen(reinterpret_cast<const char *>(prestr)) + 1);
    } catch (const std::bad_alloc &) {
        fatal("out of memory in %s", "relex1");
    }
    for (;;) {
        int c = *prestr++;
        if (c == '\\') {
            // The backslash is kept together with its byte for cclenter(); taking both here also
            // stops \] from ending the list.
            collect_byte('\\');
            c = *prestr++;
            if (c == 0) fatal("nonterminated character class %.20s...", lastre);
            collect_byte(c);
        } else if (c == '[' && *prestr == ':') {
            const CharClassEntry *cc = nullptr;
            for (const CharClassEntry &entry : classtab) {
                const unsigned char *name = prestr + 1;
                if (strncmp(reinterpret_cast<const char *>(name), entry.name, entry.namelength) == 0 &&
                    name[entry.namelength] == ':' && name[entry.namelength + 1] == ']') {
                    cc = &entry;
                    break;
                }
            }
            if (cc == nullptr) {
                collect_byte('[');
                continue;
            }
            prestr += 1 + cc->namelength + 2;
            // The NUL is left out because the collected text ends at the first NUL. A backslash is
            // doubled, or cclenter() would read it as the start of an escape.
            for (int b = 1; b < 256; b++) {
                if (!cc->test(b)) continue;
                if (b == '\\') collect_byte('\\');
                collect_byte(b);
            }
        } else if (c == '[' && (*prestr == '.' || *prestr == '=')) {
            int delimiter = *prestr++;
            int element = *prestr++;
            if (element == 0) fatal("nonterminated character class %.20s", lastre);
            if (prestr[0] == delimiter && prestr[1] == ']') {
                prestr += 2;
                if (*prestr == ']') {
                    prestr++;
                    rlxval = element;
                    return CHAR;
                }
            }
        } else if (c == 0) {
            fatal("nonterminated character class %.20s", lastre);
        } else if (c == ']' && !collect.empty()) {
            // A ] ends the list unless nothing has been collected yet, so []a] holds ] and a.
            rlxstr = collect;
            return token;
        } else {
            collect_byte(c);
        }
    }
}

std::unique_ptr<ReNode> leaf(int op) {
    auto node = std::make_unique<ReNode>();
    node->op = op;
    return node;
}

std::unique_ptr<ReNode> combine(int op, std::unique_ptr<ReNode> left, std::unique_ptr<ReNode> right) {
    auto node = leaf(op);
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

std::unique_ptr<ReNode> regexp();

std::unique_ptr<ReNode> unary(std::unique_ptr<ReNode> node) {
    while (rtok == STAR || rtok == QUEST || rtok == PLUS || rtok == ZERO) {
        node = combine(rtok, std::move(node), nullptr);
        rtok = relex();
    }
    return node;
}

[[noreturn]] void syntax_error() {
    fatal("syntax error in regular expression %s at %s", lastre, reinterpret_cast<const char *>(prestr));
}

// Parses one operand with its postfix operators. rtok must hold the operand's first token and is
// left at the first token after the operators. lastatom is set before the closing relex(), because
// a brace repetition read there copies the text from that offset.
std::unique_ptr<ReNode> primary() {
    std::unique_ptr<ReNode> node;
    switch (rtok) {
    case CHAR:
        lastatom = starttok;
        node = leaf(CHAR);
        node->code = rlxval;
        break;
    case DOT:
        lastatom = starttok;
        node = leaf(DOT);
        break;
    case CCL:
    case NCCL:
        lastatom = starttok;
        node = leaf(rtok);
        node->list = cclenter(rlxstr.c_str());
        break;
    case '^':
        // lastatom is left alone here, and concat() does not go on at a '^': it can begin an
        // alternative, but in a^b the parse stops at it and reparse() reports a syntax error.
        node = leaf(CHAR);
        node->code = HAT;
        break;
    case '$':
        node = leaf(CHAR);
        node->code = 0;
        break;
    case '(': {
        lastatom = starttok;
        // Atoms inside the group overwrite lastatom, so the offset of the parenthesis is kept here
        // and put back after regexp() for a repetition of the whole group.
        long group = starttok;
        if (++groups > MAX_GROUP_DEPTH)
            fatal("regular expression too big: out of space in %.30s...", "reparse");
        rtok = relex();
        if (rtok == ')') {
            node = leaf(CCL);
            node->list = std::make_unique<CharList>();
            groups--;
            break;
        }
        node = regexp();
        if (rtok != ')') syntax_error();
        lastatom = group;
        groups--;
        break;
    }
    case 0:
        // The text ended where an operand is needed.
        syntax_error();
    default:
        fatal("illegal primary in regular expression %s at %s", lastre, reinterpret_cast<const char *>(prestr));
    }
    rtok = relex();
    return unary(std::move(node));
}

// Builds to the left in a loop: abc becomes CAT(CAT(a, b), c), so the parser's stack does not grow
// with the length of the run.
std::unique_ptr<ReNode> concat(std::unique_ptr<ReNode> node) {
    while (rtok == CHAR || rtok == DOT || rtok == CCL || rtok == NCCL || rtok == '$' || rtok == '(')
        node = combine(CAT, std::move(node), primary());
    return node;
}

std::unique_ptr<ReNode> regexp() {
    std::unique_ptr<ReNode> node = concat(primary());
    while (rtok == OR) {
        rtok = relex();
        node = combine(OR, std::move(node), concat(primary()));
    }
    return node;
}

}  // namespace

namespace {

// Freed nodes kept for reuse; beyond this many, memory goes back. The list
// is never destroyed: the nodes stay reachable until exit, and a node freed
// during exit still finds it.
constexpr size_t MAX_FREE_NODES = 4096;
std::vector<void *> &free_nodes = *new std::vector<void *>;

}  // namespace

// A recycled block is handed out whatever size says, which works as long as this operator serves
// objects of ReNode's own size.
void *ReNode::operator new(size_t size) {
    if (!free_nodes.empty()) {
        void *node = free_nodes.back();
        free_nodes.pop_back();
        return node;
    }
    return ::operator new(size);
}

void ReNode::operator delete(void *node) {
    if (free_nodes.size() < MAX_FREE_NODES) {
        try {
            free_nodes.push_back(node);
            return;
        } catch (const std::bad_alloc &) {
        }
    }
    ::operator delete(node);
}

ReNode::~ReNode() {
    if (!left && !right) return;
    // The nodes below are taken off one by one, so that each is freed with
    // no children left; only the outermost call uses the stack.
    static std::vector<std::unique_ptr<ReNode>> stack;
    size_t bottom = stack.size();
    if (left) stack.push_back(std::move(left));
    if (right) stack.push_back(std::move(right));
    while (stack.size() > bottom) {
        // The node dies at the end of this turn, with its children moved to the stack, so its own
        // destructor returns at once.
        std::unique_ptr<ReNode> node = std::move(stack.back());
        stack.pop_back();
        if (node->left) stack.push_back(std::move(node->left));
        if (node->right) stack.push_back(std::move(node->right));
    }
}

int relex() {
    starttok = offset_of(prestr);
    int c = *prestr++;
    switch (c) {
    case 0:
        // Staying on the NUL makes further calls return 0 again instead of running past the end.
        prestr--;
        return 0;
    case '^': case '$':
        return c;
    case '(':
        parens++;
        return c;
    case ')':
        // A ) with no open parenthesis is an ordinary character.
        if (parens > 0) {
            parens--;
            return c;
        }
        rlxval = c;
        return CHAR;
    case '|': return OR;
    case '*': return STAR;
    case '+': return PLUS;
    case '?': return QUEST;
    case '.': return DOT;
    case '\\':
        rlxval = quoted(&prestr);
        return CHAR;
    case '[':
        return bracket();
    case '{':
        // Without a digit right after it, as in {x} or {,3}, a brace is an ordinary character.
        if (isdigit(*prestr)) return repetition();
        rlxval = c;
        return CHAR;
    default:
        rlxval = c;
        return CHAR;
    }
}

std::unique_ptr<CharList> cclenter(const char *collected) {
    auto list = std::make_unique<CharList>();
    std::vector<int> &codes = list->codes;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(collected);
    try {
        codes.reserve(100);
    } catch (const std::bad_alloc &) {
        fatal("out of space for character class [%.10s...] 1", collected);
    }
    const char *tag = "cclenter2";
    try {
        while (*p != 0) {
            int c = *p++;
            if (c == '\\') {
                c = quoted(&p);
            } else if (c == '-' && !codes.empty() && *p != 0) {
                // A '-' makes a range just between two members; in -a or a- it is a member itself.
                int end = *p++;
                if (end == '\\') end = quoted(&p);
                // The lower end is in the list already, so the range adds what follows it: a-c
                // appends b and c.
                int start = codes.back();
                // An escape above 255 takes no part in ranges.
                if (start == NOCHAR || end == NOCHAR) {
                    codes.push_back(end);
                    continue;
                }
                // A reversed range such as z-a adds nothing and takes its first end out again.
                if (end < start) {
                    codes.pop_back();
                    continue;
                }
                tag = "cclenter1";
                for (int code = start + 1; code <= end; code++) codes.push_back(code);
                tag = "cclenter2";
                continue;
            }
            codes.push_back(c);
        }
    } catch (const std::bad_alloc &) {
        fatal("out of memory in %s", tag);
    }
    for (int code : codes)
        if (code >= 0 && code < 256) list->member[code] = true;
    if (dbg) {
        std::string out;
        for (int code : codes) out += static_cast<char>(code);
        printf("cclenter: in = |%s|, out = |%s|\n", collected, out.c_str());
    }
    return list;
}

void free_rewritten_text() {
    // Swapping with an empty string gives the memory back, which clear() need not do. lexed may
    // point into that memory, so it is dropped too.
    std::string().swap(rewritten);
    lexed = nullptr;
}

std::unique_ptr<ReNode> reparse(const char *text) {
    if (dbg) printf("reparse <%s>\n", text);
    // lastre and lexed keep pointers into the given text, so it must outlive the parse. The offset
    // and the depths are reset before the first relex(), which may already count a parenthesis.
    lastre = text;
    lexed = prestr = reinterpret_cast<const unsigned char *>(text);
    lastatom = -1;
    parens = 0;
    groups = 0;
    rtok = relex();
    if (rtok == 0) return leaf(EMPTYRE);
    std::unique_ptr<ReNode> tree = regexp();
    if (rtok != 0) syntax_error();
    return tree;
}
