// The evaluator, the handler table, the program driver, user-function calls
// with their frame stack, the pool of temporaries and the buffer grower.
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <cinttypes>
#include <sys/resource.h>
#include <vector>

#include "run.h"

namespace {

// These cells are shared: jumpstmt() returns the jump cells by pointer, and evalnode() passes such
// a result up at once, so a cell must not be changed or put on the free list.
Cell truecell_{BOOL_CELL, SUB_TRUE, nullptr, nullptr, 1.0, NUM, nullptr, nullptr};
Cell falsecell_{BOOL_CELL, SUB_FALSE, nullptr, nullptr, 0.0, NUM, nullptr, nullptr};
Cell breakcell_{JUMP_CELL, SUB_BREAK, nullptr, nullptr, 0.0, NUM, nullptr, nullptr};
Cell continuecell_{JUMP_CELL, SUB_CONTINUE, nullptr, nullptr, 0.0, NUM, nullptr, nullptr};
Cell nextcell_{JUMP_CELL, SUB_NEXT, nullptr, nullptr, 0.0, NUM, nullptr, nullptr};
Cell nextfilecell_{JUMP_CELL, SUB_NEXTFILE, nullptr, nullptr, 0.0, NUM, nullptr, nullptr};
Cell returncell_{JUMP_CELL, SUB_RETURN, nullptr, nullptr, 0.0, NUM, nullptr, nullptr};

Cell *tempcell = nullptr;   // head of the free list of temporaries

// Slot 0 stays unused: callfunc() raises frp before it fills a frame, so frp == frames means that
// no function is active.
Frame *frames = nullptr;    // the frame stack, allocated on the first call
int nframes = 0;            // its capacity

constexpr int frame_step = 100;
constexpr int max_call_args = 50;

// The argument arrays of the active calls, taken and given back in call
// order, so that a call costs the C stack no array of its own.
class ArgStack {
public:
    struct Mark { size_t chunk, used; };
    Mark mark() const { return {cur, used}; }
    // Takes room for n pointers, which must fit in one chunk. With 4090 cells used, 10 more would
    // pass 4096, so the rest of the chunk is left and the next one begun. Arrays handed out
    // earlier keep their place, even when the outer vector grows, since moving a vector keeps its
    // elements' storage.
    Cell **take(size_t n)
    {
        if (chunks.empty())
            chunks.emplace_back(chunk_cells);
        if (used + n > chunks[cur].size()) {
            cur++;
            used = 0;
            if (cur == chunks.size())
                chunks.emplace_back(chunk_cells);
        }
        Cell **p = chunks[cur].data() + used;
        used += n;
        return p;
    }
    // Gives back everything taken since the mark, so marks must be released in reverse order. The
    // chunks are kept for later calls.
    void release(Mark m) { cur = m.chunk; used = m.used; }

private:
    static constexpr size_t chunk_cells = 4096;
    std::vector<std::vector<Cell *>> chunks;
    size_t cur = 0, used = 0;
};
ArgStack argstack;

// The C stack: where the program started and how far calls may take it, so
// that runaway recursion ends with a message instead of a crash.
// Function calls stop at `stackroom`; any evaluation stops a little deeper,
// at `evalfloor`, so that recursion in a function is reported by its name.
uintptr_t stackbase = 0;
uintptr_t stackroom = 0;
uintptr_t evalfloor = 0;

uintptr_t stackhere() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

void initstackguard()
{
    stackbase = stackhere();
    struct rlimit rl;
    // 8 MiB is used when the limit cannot be read; an unlimited stack counts as 256 MiB. From 8
    // MiB, stackroom is 7 MiB and evalroom 7 + 1/4 = 7.25 MiB, so a function call is refused
    // before evaluation is.
    uintptr_t limit = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &rl) == 0)
        limit = rl.rlim_cur == RLIM_INFINITY ? (256u << 20) : static_cast<uintptr_t>(rl.rlim_cur);
    stackroom = limit > (2u << 20) ? limit - (1u << 20) : limit / 2;
    uintptr_t evalroom = stackroom + (limit - stackroom) / 4;
    evalfloor = stackbase > evalroom ? stackbase - evalroom : 0;
}

bool stackexhausted()
{
    uintptr_t now = stackhere();
    return stackbase > now && stackbase - now > stackroom;
}

// The handler table, indexed by token - FIRSTTOKEN.
struct HandlerRow { int token; Handler handler; };
constexpr HandlerRow handler_rows[] = {
    {PROGRAM, runprogram}, {PASTAT, patternstmt}, {PASTAT2, rangestmt},
    {ARRAY, arrayref},
    {MATCH, matchexpr}, {NOTMATCH, matchexpr}, {MATCHFCN, matchexpr},
    {AND, logicexpr}, {BOR, logicexpr}, {NOT, logicexpr},
    {EQ, compareexpr}, {GE, compareexpr}, {GT, compareexpr},
    {LE, compareexpr}, {LT, compareexpr}, {NE, compareexpr},
    {IN, forinstmt}, {ARG, argref}, {BLTIN, builtin},
    {BREAK, jumpstmt}, {CONTINUE, jumpstmt}, {EXIT, jumpstmt},
    {NEXT, jumpstmt}, {NEXTFILE, jumpstmt}, {RETURN, jumpstmt},
    {CLOSE, closestmt}, {DELETE, awkdelete}, {DO, dostmt}, {FOR, forstmt},
    {SUB, sub}, {GSUB, gsub}, {IF, ifstmt}, {INDEX, indexfn},
    {ADD, arithexpr}, {MINUS, arithexpr}, {MULT, arithexpr}, {DIVIDE, arithexpr},
    {MOD, arithexpr}, {UMINUS, arithexpr}, {UPLUS, arithexpr}, {POWER, arithexpr},
    {ASSIGN, assignexpr}, {ADDEQ, assignexpr}, {SUBEQ, assignexpr}, {MULTEQ, assignexpr},
    {DIVEQ, assignexpr}, {MODEQ, assignexpr}, {POWEQ, assignexpr},
    {PRINT, printstmt}, {PRINTF, awkprintf}, {SPRINTF, awksprintf},
    {INTEST, intest}, {CONDEXPR, condexpr},
    {POSTINCR, incdec}, {PREINCR, incdec}, {POSTDECR, incdec}, {PREDECR, incdec},
    {VARNF, nfvalue}, {CALL, callfunc}, {GETLINE, getlinestmt}, {SPLIT, split},
    {SUBSTR, substr}, {WHILE, whilestmt}, {CAT, cat}, {INDIRECT, fieldref},
};

constexpr int ntokens = LASTTOKEN - FIRSTTOKEN + 1;

struct HandlerTable {
    Handler h[ntokens];
    // Filled at compile time. Tokens without a row keep illegalstatement, so evalnode() can call
    // an entry without testing for null.
    constexpr HandlerTable() : h{} {
        for (auto &e : h)
            e = illegalstatement;
        for (const auto &row : handler_rows)
            h[row.token - FIRSTTOKEN] = row.handler;
    }
};
constexpr HandlerTable handlers{};

const char *nameof(const Cell *c) { return c->name ? c->name : "(null)"; }

}  // namespace

Cell *truecell = &truecell_, *falsecell = &falsecell_, *breakcell = &breakcell_,
     *continuecell = &continuecell_, *nextcell = &nextcell_, *nextfilecell = &nextfilecell_,
     *returncell = &returncell_;
Frame *frp = nullptr;

// The handler of every token that is no statement or expression.
Cell *illegalstatement(Node **, int) { fatal("illegal statement"); }

// The text may lie in scratch or in the cell, so it is good only while both last unchanged. Whole
// numbers are formatted without storing the text in the cell.
const char *cellstring(Cell *c, NumberText &scratch, bool foroutput)
{
    if (!dbg && (c->flags & STR)) {
        // Strings that no conversion format can change.
        if ((c->flags & FLD) ? fieldsvalid : (c->flags & REC) ? recordvalid : !(c->flags & NUM))
            return c->strval;
    }
    if ((c->flags & (NUM | STR | FLD | REC)) == NUM) {
        double d = c->numval;
        // The range is tested first because converting a double too large for long long is
        // undefined; a NaN fails it too. 3.0 gives "3", while 3.5 goes on to the conversion
        // functions below.
        if (d > -1e18 && d < 1e18 && d == static_cast<double>(static_cast<long long>(d))) {
            auto r = std::to_chars(scratch.text, scratch.text + sizeof scratch.text - 1,
                                   static_cast<long long>(d));
            *r.ptr = '\0';
            return scratch.text;
        }
    }
    return foroutput ? getprintsval(c) : getsval(c);
}

// Grows a malloc'd buffer to at least the needed bytes, keeping its contents. With a tag, failure
// is fatal; with a null tag it returns 0 and the old buffer stays as it was.
int adjbuf(char **pbuf, int *psize, int needed, int quantum, char **pcursor, const char *tag)
{
    if (needed <= *psize)
        return 1;
    int64_t want = needed;
    if (quantum > 0) {
        // Rounded up to a multiple of the quantum: 130 with a quantum of 100 has remainder 30 and
        // becomes 200. In 64 bits the sum cannot overflow.
        int64_t rem = want % quantum;
        if (rem)
            want += quantum - rem;
    }
    if (want > INT32_MAX) {
        if (tag)
            fatal("out of memory in %s", tag);
        return 0;
    }
    // Kept as an offset, because realloc may move the buffer and leave the cursor pointing into
    // freed memory.
    std::ptrdiff_t offset = pcursor ? *pcursor - *pbuf : 0;
    char *nbuf = static_cast<char *>(realloc(*pbuf, static_cast<size_t>(want)));
    if (dbg)
        printf("adjbuf %s: %d %d (pbuf=%p, tbuf=%p)\n", tag, *psize, static_cast<int>(want),
               static_cast<void *>(*pbuf), static_cast<void *>(nbuf));
    if (nbuf == nullptr) {
        if (tag)
            fatal("out of memory in %s", tag);
        return 0;
    }
    *psize = static_cast<int>(want);
    *pbuf = nbuf;
    if (pcursor)
        *pcursor = nbuf + offset;
    return 1;
}

void interpret(Node *program)
{
    // The stack base is taken here, so depth is measured from this call. An exit statement is
    // caught in runprogram(), so the streams are closed after it too.
    initstreams();
    initstackguard();
    Cell *x = evalnode(program);
    tempfree(x);
    closeallstreams();
}

std::string evalstring(Node *n)
{
    Cell *x = evalnode(n);
    std::string s = getsval(x);
    tempfree(x);
    return s;
}

// Runs a list of statements in a loop, so its length costs no stack, and returns the last result.
// A null node, such as an absent rule list, counts as true.
Cell *evalnode(Node *n)
{
    for (;;) {
        if (n == nullptr)
            return truecell;
        curnode = n;
        Cell *x;
        // A value node is one value, even as an element of a list.
        bool value = n->nodekind == NODE_VALUE;
        if (value) {
            x = reinterpret_cast<Cell *>(n->args[0]);
        } else {
            int op = n->op;
            // A long chain of operators nests as deep as it is long.
            if (stackhere() < evalfloor)
                fatal("out of space for stack frames in nested expression");
            if (op <= FIRSTTOKEN || op >= LASTTOKEN)
                fatal("illegal statement");
            x = handlers.h[op - FIRSTTOKEN](n->args, op);
        }
        // A field or record cell is brought up to date here, so a handler's result can be read
        // without testing fieldsvalid or recordvalid.
        if (x->flags & FLD) {
            if (!fieldsvalid)
                fldbld();
        } else if ((x->flags & REC) && !recordvalid) {
            recbld();
        }
        // The next link of an expression joins call arguments, not statements, so it is not
        // followed here. A jump ends the list at once and passes to the enclosing statement.
        if (value || n->nodekind == NODE_EXPRESSION || isjump(x) || n->next == nullptr)
            return x;
        tempfree(x);
        n = n->next;
    }
}

Cell *newtemp()
{
    if (tempcell == nullptr) {
        Cell *block = static_cast<Cell *>(calloc(100, sizeof(Cell)));
        if (block == nullptr)
            fatal("out of space for temporaries");
        for (int i = 0; i < 99; i++)
            block[i].next = &block[i + 1];
        tempcell = block;
    }
    Cell *c = tempcell;
    tempcell = c->next;
    c->kind = VALUE_CELL;
    c->subkind = SUB_TEMP;
    c->name = nullptr;
    c->strval = emptystr;
    c->numval = 0.0;
    c->flags = NUM | STR | DONTFREE;
    c->cached_fmt = nullptr;
    c->next = nullptr;
    return c;
}

void freetemp(Cell *c)
{
    if ((c->flags & (STR | DONTFREE)) == STR) {
        if (dbg)
            printf("freeing %s %s %o\n", nameof(c), c->strval ? c->strval : "(null)", c->flags);
        free(c->strval);
    }
    // Catches a cell freed twice in a row, which would link it to itself. Resetting the flags and
    // string below leaves nothing in the free cell that could be freed again.
    if (c == tempcell)
        fatal("tempcell list is curdled");
    c->flags = NUM | STR | DONTFREE;
    c->strval = emptystr;
    c->next = tempcell;
    tempcell = c;
}

Cell *dupcell(Cell *c)
{
    hasnum(c);
    Cell *y = newtemp();
    // SUB_COPY marks a parameter's cell; callfunc() turns it into SUB_TEMP before freeing it.
    // Dropping CON, FLD and REC makes the copy a plain value, no longer tied to a constant, field
    // or record.
    y->subkind = SUB_COPY;
    y->flags = c->flags & ~(CON | FLD | REC);
    y->name = c->name;
    if (c->flags & STR) {
        y->strval = tostring(c->strval);
        y->flags &= ~DONTFREE;
    } else {
        y->strval = emptystr;
        y->flags |= DONTFREE;
    }
    y->numval = c->numval;
    y->cached_fmt = c->cached_fmt;
    return y;
}

Cell *runprogram(Node **a, int)
{
    // a[0] is the BEGIN part, a[1] the rules and a[2] the END part. An exit in the first two skips
    // the rest of them but not END; one in END ends the run.
    try {
        if (a[0]) {
            Cell *x = evalnode(a[0]);
            if (isjump(x))
                fatal("illegal break, continue, next or nextfile from BEGIN");
            tempfree(x);
        }
        if (a[1] || a[2]) {
            while (nextrecord(&record, &recsize, true) > 0) {
                Cell *x = evalnode(a[1]);
                tempfree(x);
            }
        }
    } catch (const ExitJump &) {
    }
    // An ExitJump thrown inside functions passes over the cleanup in callfunc(), so the frame and
    // argument stacks are emptied here before END runs.
    frp = frames;
    argstack.release({0, 0});
    try {
        if (a[2]) {
            Cell *x = evalnode(a[2]);
            if (isjump(x) && x->subkind != SUB_RETURN)
                fatal("illegal break, continue, next or nextfile from END");
            tempfree(x);
        }
    } catch (const ExitJump &) {
    }
    frp = frames;
    return truecell;
}

namespace {

// Only a variable or a parameter of the caller can take over an array that
// a function made of its scalar argument: a constant, a field, a temporary
// or an array element (which the function may have deleted) cannot.
bool cantakearray(const Node *argument, const Cell *c)
{
    if (c->flags & (CON | FLD | REC | FCN | ARR) || istemp(c))
        return false;
    if (argument->nodekind == NODE_VALUE)
        return c->subkind == SUB_VARIABLE || c->subkind == SUB_UNKNOWN;
    return argument->op == ARG;
}

void releaselocalarray(Cell *t)
{
    freearray(t);
    // An array's strval is its table, not a string; it is replaced before freetemp() sees the
    // cell.
    t->flags = NUM | STR | DONTFREE;
    t->strval = emptystr;
    t->subkind = SUB_TEMP;
    freetemp(t);
}

}  // namespace

// Evaluates the arguments in the caller's frame, pushes a frame, runs the body, then frees the
// parameters and returns retval. In the function's cell, numval is the number of parameters and
// strval the body.
Cell *callfunc(Node **a, int)
{
    Cell *fcn = evalnode(a[0]);
    if (!(fcn->flags & FCN))
        fatal("calling undefined function %s", nameof(fcn));
    if (frames == nullptr) {
        frames = static_cast<Frame *>(calloc(frame_step, sizeof(Frame)));
        if (frames == nullptr)
            fatal("out of space for stack frames calling %s", nameof(fcn));
        nframes = frame_step;
        frp = frames;
    }
    int ncall = 0;
    for (Node *x = a[1]; x != nullptr; x = x->next)
        ncall++;
    int ndef = static_cast<int>(fcn->numval);
    if (dbg)
        printf("calling %s, %d args (%d in defn), frp=%d\n", nameof(fcn), ncall, ndef,
               static_cast<int>(frp - frames));
    if (ncall > ndef)
        warning("function %s called with %d args, uses only %d", nameof(fcn), ncall, ndef);
    if (ncall + ndef > max_call_args)
        fatal("function %s has %d arguments, limit %d", nameof(fcn), ncall + ndef, max_call_args);

    if (stackexhausted())
        fatal("out of space for stack frames in %s", nameof(fcn));
    ArgStack::Mark mark = argstack.mark();
    Cell **args = argstack.take(static_cast<size_t>(ncall > ndef ? ncall : ndef));
    // The caller's cell of each argument that is an array, or that may take
    // over an array.
    Cell **callers = argstack.take(static_cast<size_t>(ncall));
    int i = 0;
    for (Node *x = a[1]; x != nullptr; x = x->next, i++) {
        if (dbg)
            printf("evaluate args[%d], frp=%d:\n", i, static_cast<int>(frp - frames));
        Cell *y = evalnode(x);
        if (dbg)
            printf("args[%d]: %s %f <%s>, t=%o\n", i, nameof(y), y->numval,
                   isarray(y) ? "(array)" : (y->strval ? y->strval : "(null)"), y->flags);
        if (y->flags & FCN)
            fatal("can't use function %s as argument in %s", nameof(y), nameof(fcn));
        if (isarray(y))
            args[i] = y;
        else
            args[i] = dupcell(y);
        if (istemp(y)) {
            callers[i] = nullptr;
            freetemp(y);
        } else {
            callers[i] = isarray(y) || cantakearray(x, y) ? y : nullptr;
        }
    }
    for (; i < ndef; i++) {
        // A parameter without an argument serves as a local variable, empty and zero at the start.
        Cell *t = newtemp();
        t->subkind = SUB_COPY;
        args[i] = t;
        callers[i] = nullptr;
    }

    // Raised after the arguments are evaluated, since ARG nodes in them refer to the caller's
    // frame. realloc may move the frames, so frp is set again from its depth.
    frp++;
    if (frp >= frames + nframes) {
        std::ptrdiff_t depth = frp - frames;
        Frame *nf = static_cast<Frame *>(realloc(frames, (nframes + frame_step) * sizeof(Frame)));
        if (nf == nullptr)
            fatal("out of space for stack frames in %s", nameof(fcn));
        frames = nf;
        nframes += frame_step;
        frp = frames + depth;
    }
    frp->fcncell = fcn;
    frp->args = args;
    frp->nargs = ndef;
    frp->retval = newtemp();

    if (dbg)
        printf("start exec of %s, frp=%d\n", nameof(fcn), static_cast<int>(frp - frames));
    // The body's result is just a jump cell or the last statement's value; what the function
    // returns is in frp->retval, which stays empty without a return.
    Cell *y = evalnode(reinterpret_cast<Node *>(fcn->strval));
    if (dbg)
        printf("finished exec of %s, frp=%d\n", nameof(fcn), static_cast<int>(frp - frames));

    // Taken now: y may be an element of a local array freed below.
    bool ytemp = istemp(y);
    bool yfreed = false;
    for (i = 0; i < ndef; i++) {
        Cell *t = args[i];
        if (isarray(t)) {
            if (t->subkind != SUB_COPY)
                continue;   // passed by reference
            Cell *caller = i < ncall ? callers[i] : nullptr;
            if (caller == t)
                continue;   // the caller's own local array, passed by reference
            if (caller != nullptr && !isarray(caller)) {
                // The caller's variable becomes the array: after f(x), where f sets a[1] for its
                // parameter a, x holds that table. If both parameters of f(x, x) become arrays,
                // the second finds x an array already, and its own is freed.
                if ((caller->flags & (STR | DONTFREE)) == STR)
                    free(caller->strval);
                caller->flags = t->flags & ~(NUM | STR | DONTFREE);
                caller->strval = t->strval;
                caller->cached_fmt = nullptr;
                t->flags = NUM | STR | DONTFREE;
                t->strval = emptystr;
                t->subkind = SUB_TEMP;
                freetemp(t);
            } else {
                releaselocalarray(t);
            }
        } else if (t == y) {
            if (t->subkind == SUB_COPY) {
                t->subkind = SUB_TEMP;
                freetemp(t);
                yfreed = true;
            }
        } else {
            t->subkind = SUB_TEMP;
            freetemp(t);
        }
    }
    tempfree(fcn);
    if (ytemp && !yfreed)
        freetemp(y);
    // Read before the frame is popped. It is a temporary, which passes to the caller to free.
    Cell *ret = frp->retval;
    if (dbg)
        printf("%s returns %g |%s| %o\n", nameof(fcn), ret->numval, ret->strval, ret->flags);
    frp--;
    argstack.release(mark);
    return ret;
}

Cell *argref(Node **a, int)
{
    int n = static_cast<int>(argint(a, 0));
    if (dbg)
        printf("arg(%d), frp->nargs=%d\n", n, frp->nargs);
    if (n + 1 > frp->nargs)
        fatal("argument #%d of function %s was not supplied", n + 1, nameof(frp->fcncell));
    return frp->args[n];
}

Cell *jumpstmt(Node **a, int token)
{
    switch (token) {
    case EXIT: {
        if (a[0] != nullptr) {
            Cell *y = evalnode(a[0]);
            // Without an expression errorflag keeps its value, so a bare exit in END leaves an
            // earlier status standing.
            errorflag = static_cast<int>(getfval(y));
            tempfree(y);
        }
        throw ExitJump{};
    }
    case RETURN: {
        if (a[0] != nullptr) {
            Cell *y = evalnode(a[0]);
            // Copied into retval, because callfunc() frees the parameters that y may belong to.
            if (!copyvalue(frp->retval, y))
                fatal("bad type variable %d", y->flags);
            tempfree(y);
        }
        return returncell;
    }
    case NEXT:
        return nextcell;
    case NEXTFILE:
        // The input is closed before the jump passes up to runprogram(), whose next nextrecord()
        // then no longer reads from it.
        closeinput();
        return nextfilecell;
    case BREAK:
        return breakcell;
    case CONTINUE:
        return continuecell;
    default:
        fatal("illegal jump type %d", token);
    }
}
