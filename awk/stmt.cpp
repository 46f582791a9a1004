// Statement handlers: pattern-action items, ranges, if, the loops, for-in
// and split().
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "re.h"
#include "run.h"

namespace {

// Carries out control flow by evaluating child slots with evalnode and handing back a cell that
// the enclosing handler inspects. A condition holds only when its cell is SUB_TRUE, and break,
// continue, next and return travel as jump cells, which loops either absorb or pass outwards.
// Range patterns keep their on or off state in rangestates from one call to the next. split
// replaces an array's table with elements keyed from "1" upwards and returns how many it stored.
std::vector<int> rangestates;   // per range pattern: 1 while inside the range

// What a loop does with its body's result: nullptr to go on, or the cell
// that ends the loop.
Cell *loopexit(Cell *x)
{
    if (isjump(x)) {
        switch (x->subkind) {
        case SUB_BREAK:
            return truecell;
        case SUB_CONTINUE:
            // Null lets the caller carry on with its own next step, so continue in a for loop
            // still runs the increment and in a do loop still tests the condition.
            return nullptr;
        default:
            return x;   // next, nextfile and return travel outwards
        }
    }
    tempfree(x);
    return nullptr;
}

// Text that looks numeric gets both flags and its value, so "12" is stored as a string and as 12,
// while "x" stays a string only.
void storeelement(SymbolTable *tp, int n, const char *text, bool checknumber)
{
    char name[24];
    snprintf(name, sizeof name, "%d", n);
    double v = 0.0;
    if (checknumber && isnumstr(text, false, nullptr, &v))
        setsymtab(name, text, v, STR | NUM, tp);
    else
        setsymtab(name, text, 0.0, STR, tp);
}

}  // namespace

Cell *patternstmt(Node **a, int)
{
    if (a[0] != nullptr) {
        Cell *x = evalnode(a[0]);
        // A true cell has subkind SUB_TRUE and so cannot be a temporary, which is why only the
        // untrue result needs releasing, here by whoever receives it.
        if (!istrue(x))
            return x;
    }
    return evalnode(a[1]);
}

Cell *rangestmt(Node **a, int)
{
    size_t pair = static_cast<size_t>(argint(a, 3));
    // The table grows on first use of an index, and new entries start outside their range.
    if (pair >= rangestates.size())
        rangestates.resize(pair + 1, 0);
    if (rangestates[pair] == 0) {
        Cell *x = evalnode(a[0]);
        bool start = istrue(x);
        tempfree(x);
        if (!start)
            return falsecell;
        rangestates[pair] = 1;
    }
    // The end pattern is tested on the very call that opened the range, so a record matching both
    // patterns runs the action once and leaves the state at 0.
    Cell *x = evalnode(a[1]);
    if (istrue(x))
        rangestates[pair] = 0;
    tempfree(x);
    return evalnode(a[2]);
}

Cell *ifstmt(Node **a, int)
{
    Cell *x = evalnode(a[0]);
    if (istrue(x))
        return evalnode(a[1]);
    if (a[2] != nullptr) {
        // The condition's cell may be a temporary; it is released here because the else branch
        // supplies the result instead.
        tempfree(x);
        return evalnode(a[2]);
    }
    return x;
}

Cell *whilestmt(Node **a, int)
{
    for (;;) {
        Cell *x = evalnode(a[0]);
        if (!istrue(x))
            return x;
        if (Cell *r = loopexit(evalnode(a[1])))
            return r;
    }
}

Cell *dostmt(Node **a, int)
{
    for (;;) {
        if (Cell *r = loopexit(evalnode(a[0])))
            return r;
        Cell *x = evalnode(a[1]);
        if (!istrue(x))
            return x;
    }
}

Cell *forstmt(Node **a, int)
{
    tempfree(evalnode(a[0]));
    for (;;) {
        // An empty condition counts as true, leaving the loop to end only through a jump from the
        // body.
        if (a[1] != nullptr) {
            Cell *x = evalnode(a[1]);
            if (!istrue(x))
                return x;
        }
        if (Cell *r = loopexit(evalnode(a[3])))
            return r;
        tempfree(evalnode(a[2]));
    }
}

Cell *forinstmt(Node **a, int)
{
    Cell *vp = evalnode(a[0]);
    Cell *arrayp = evalnode(a[1]);
    if (!isarray(arrayp))
        return truecell;
    // The keys are taken first, so that the body may delete any element,
    // or the whole array, without the walk losing its place.
    std::vector<std::string> keys;
    SymbolTable *tp = arraytable(arrayp);
    keys.reserve(static_cast<size_t>(tp->count));
    for (int i = 0; i < tp->size; i++)
        for (Cell *cp = tp->buckets[i]; cp != nullptr; cp = cp->next)
            keys.emplace_back(cp->name);
    for (const std::string &key : keys) {
        // The table is fetched again on each pass because the body may have replaced it, for
        // instance by calling split on the same array. Elements added by the body are not visited,
        // since their keys were not collected.
        if (!isarray(arrayp) || findcell(key.c_str(), arraytable(arrayp)) == nullptr)
            continue;   // deleted by the body meanwhile
        setsval(vp, key.c_str());
        Cell *x = evalnode(a[2]);
        if (isjump(x) && x->subkind != SUB_CONTINUE) {
            tempfree(vp);
            return x->subkind == SUB_BREAK ? truecell : x;
        }
        if (!isjump(x))
            tempfree(x);
    }
    return truecell;
}

Cell *split(Node **a, int)
{
    // The text and the separator are copied before the array is emptied, so either may come from
    // an element of that same array.
    std::string s = evalstring(a[0]);
    int sepkind = static_cast<int>(argint(a, 3));
    std::string fs;
    fa *pfa = nullptr;
    if (a[2] == nullptr) {
        fs = getsval(fsloc);
    } else if (sepkind == STRING) {
        Cell *x = evalnode(a[2]);
        fs = getsval(x);
        tempfree(x);
    } else if (sepkind == REGEXPR) {
        pfa = argfa(a, 2);
        fs = "(regexpr)";
        // An empty regular expression is handled like an empty separator: one element per
        // character.
        if (pfa->text.empty()) {
            pfa = nullptr;
            fs.clear();
        }
    } else {
        fatal("illegal type of split");
    }
    Cell *ap = evalnode(a[1]);
    if (isarray(ap))
        freearray(ap);
    else if ((ap->flags & (STR | DONTFREE)) == STR)
        free(ap->strval);
    // From here strval holds a table instead of text, so STR must be off or freecell would release
    // the table as a string.
    ap->flags &= ~(STR | NUM | DONTFREE);
    ap->flags |= ARR;
    SymbolTable *tp = makesymtab(50);
    ap->strval = reinterpret_cast<char *>(tp);
    if (dbg)
        printf("split: s=|%s|, a=%s, sep=|%s|\n", s.c_str(), ap->name ? ap->name : "(null)", fs.c_str());

    int n = 0;
    const char *p = s.c_str();
    // A separator longer than one character is compiled as a regular expression. An empty subject
    // skips this branch and yields 0 elements in every mode.
    if (!s.empty() && (pfa != nullptr || fs.size() > 1)) {
        if (pfa == nullptr)
            pfa = makedfa(fs.c_str(), 1);
        if (nematch(pfa, p)) {
            // The changed start state applies only to matches after the first; the old value is
            // put back because the automaton can belong to the program tree and be used again.
            int saved = pfa->initial;
            pfa->initial = 2;
            bool endedempty = false;
            do {
                std::string piece(p, static_cast<size_t>(matchstart - p));
                storeelement(tp, ++n, piece.c_str(), true);
                p = matchstart + matchlength;
                // A separator at the very end adds a last empty element: "a1b2" split on digits
                // gives "a", "b" and "", so 3.
                if (*p == '\0') {
                    storeelement(tp, ++n, "", false);
                    endedempty = true;
                    break;
                }
            } while (nematch(pfa, p));
            pfa->initial = saved;
            if (!endedempty)
                storeelement(tp, ++n, p, true);
        } else {
            storeelement(tp, ++n, p, true);
        }
    } else if (fs == " ") {
        for (;;) {
            // Blanks, tabs and newlines are skipped in runs, so leading and trailing ones create
            // no empty elements.
            while (*p == ' ' || *p == '\t' || *p == '\n')
                p++;
            if (*p == '\0')
                break;
            const char *start = p;
            while (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\0')
                p++;
            storeelement(tp, ++n, std::string(start, static_cast<size_t>(p - start)).c_str(), true);
        }
    } else if (fs.empty()) {
        for (; *p != '\0'; p++) {
            char one[2] = {*p, '\0'};
            bool digit = *p >= '0' && *p <= '9';
            char name[24];
            snprintf(name, sizeof name, "%d", ++n);
            setsymtab(name, one, digit ? *p - '0' : 0.0, digit ? STR | NUM : STR, tp);
        }
    } else if (!s.empty()) {
        char sep = fs[0];
        for (;;) {
            const char *start = p;
            // A newline separates as well as the given character. With a comma, "a,b," gives "a",
            // "b" and "", because the piece is stored before the end of the text is tested.
            while (*p != sep && *p != '\n' && *p != '\0')
                p++;
            storeelement(tp, ++n, std::string(start, static_cast<size_t>(p - start)).c_str(), true);
            if (*p++ == '\0')
                break;
        }
    }
    tempfree(ap);
    Cell *r = newtemp();
    r->flags = NUM;
    r->numval = n;
    return r;
}
