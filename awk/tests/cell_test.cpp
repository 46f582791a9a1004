// Cells: the numeric-string test, number and string conversions under
// CONVFMT and OFMT, assignment, qstring, symbol tables and the built-in
// variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "awk.h"

namespace {

// Checks cell values against the interpreter's own global state rather than against mocks. Suite
// setup builds globaltab if nothing in the process has done so yet, and SetUp then puts CONVFMT
// and OFMT back to %.6g, so a test may change a format without undoing it. Other changes to
// globaltab last from one test to the next. The variable and number helpers go through setsymtab,
// so a repeated name gives back the earlier cell with its earlier state. Texts are mostly read
// through getsval, which may convert the cell's number and remember the result in the cell.
class CellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Whichever suite runs first creates the table and the others share it. makesymtab comes
        // before initvars because the built-in variables are entered in globaltab.
        if (globaltab == nullptr) {
            globaltab = makesymtab(1);
            initvars();
        }
    }
    void SetUp() override
    {
        // For a name already in the table setsymtab ignores the value and flags given here, so it
        // is setsval that really resets the format.
        setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), "%.6g");
        setsval(setsymtab("OFMT", "", 0, STR, globaltab), "%.6g");
    }
    // The empty value and the flags count only when the name is new. A later call returns the cell
    // with whatever value earlier code left in it.
    static Cell *variable(const char *name) { return setsymtab(name, "", 0, STR | NUM | DONTFREE, globaltab); }
    static Cell *number(const char *name, double value)
    {
        Cell *c = variable(name);
        setfval(c, value);
        return c;
    }
};

// One isnumstr call and its expected results. The whole and value fields are compared only when
// the call accepts the text, so in rows with answer false they are fillers, such as the 12 in the
// strict "12abc" row.
struct NumericCase {
    const char *text;
    bool trailing_ok;
    bool answer;
    bool whole;
    double value;
};

TEST_F(CellTest, NumericStringTest)
{
    // "12abc" is refused strictly but accepted with trailing text allowed, giving 12 with whole
    // false. Infinity and NaN need a sign: "inf" is refused even leniently, while "+INF" passes.
    // 1e999 and 1e-999 lie outside the range of a double and are refused rather than turned into
    // infinity or zero.
    const NumericCase cases[] = {
        {"12", false, true, true, 12},
        {"  12  ", false, true, true, 12},
        {"\t-3.5e2\n", false, true, true, -350},
        {".5", false, true, true, 0.5},
        {"+.5", false, true, true, 0.5},
        {"12abc", false, false, false, 12},
        {"12abc", true, true, false, 12},
        {"0x1A", true, false, false, 0},
        {"0X1A", true, false, false, 0},
        {"nan", true, false, false, 0},
        {"inf", true, false, false, 0},
        {"+INF", false, true, true, INFINITY},
        {"-inf", false, true, true, -INFINITY},
        {"+nan", false, true, true, NAN},
        {"+infinity", true, false, false, 0},
        {"1e999", true, false, false, 0},
        {"1e-999", true, false, false, 0},
        {"", true, false, false, 0},
        {"   ", true, false, false, 0},
        {"+", true, false, false, 0},
        {"-x", true, false, false, 0},
        {"abc", true, false, false, 0},
        {"0", false, true, true, 0},
        {"007", false, true, true, 7},
        {"1.", false, true, true, 1},
    };
    for (const NumericCase &c : cases) {
        bool whole = true;
        // No row expects -12345, so an accepted text whose value was not stored shows up as a
        // mismatch.
        double value = -12345;
        bool answer = isnumstr(c.text, c.trailing_ok, &whole, &value);
        EXPECT_EQ(answer, c.answer) << '"' << c.text << '"';
        if (!c.answer && !c.trailing_ok)
            continue;
        if (answer) {
            EXPECT_EQ(whole, c.whole) << '"' << c.text << '"';
            // NaN compares unequal even to itself, so equality would fail on a correct result.
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(value)) << c.text;
            else
                EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST_F(CellTest, MinusNanKeepsItsSign)
{
    double value = 0;
    // A null third argument is accepted from callers that don't need to know whether the whole
    // text was used.
    ASSERT_TRUE(isnumstr("-nan", false, nullptr, &value));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_TRUE(std::signbit(value));
    EXPECT_STREQ(getsval(number("minusnan", value)), "-nan");
    // fabs clears the sign bit of the same NaN. The sign is written out in both cases, and
    // isnumstr needs it to read the text back as a number.
    EXPECT_STREQ(getsval(number("plusnan", std::fabs(value))), "+nan");
}

TEST_F(CellTest, NumbersToStrings)
{
    // Integral values are written in full whatever CONVFMT says: %.6g would turn 1000000 into
    // 1e+06. Others go through the format, so 3.14159265 becomes 3.14159. The row for 1e30 shows
    // the exact digits of the nearest double.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1000000, "1000000"},
        {0.1, "0.1"},
        {-7, "-7"},
        {123456789012.0, "123456789012"},
        {3.14159265, "3.14159"},
        {1e-5, "1e-05"},
        {1e30, "1000000000000000019884624838656"},
        {-18446744073709551616.0, "-18446744073709551616"},
        {-0.0, "0"},
        {INFINITY, "+inf"},
        {-INFINITY, "-inf"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(getsval(number("n", c.value)), c.text) << c.value;
}

TEST_F(CellTest, TheLargestIntegralValuesKeepAllTheirDigits)
{
    // The largest double has 309 digits before the point. Integral values are therefore not
    // subject to the 255-byte cut tested below for formatted ones.
    std::string text = getsval(number("huge", 1.7976931348623157e308));
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(text.substr(0, 6), "179769");
    EXPECT_STREQ(getsval(number("nhuge", -1.7976931348623157e308)), ("-" + text).c_str());
}

TEST_F(CellTest, LongConversionsAreCutAt255Bytes)
{
    setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), "%.300f");
    // Uncut, 0.5 under %.300f would take 302 bytes: the zero, the point and 300 decimals.
    EXPECT_EQ(std::strlen(getsval(number("long", 0.5))), 255u);
}

TEST_F(CellTest, NegativeZeroIsStoredAsZero)
{
    Cell *c = number("z", -0.0);
    // The sign is dropped when the value is stored, not when it is printed, so no later reader of
    // numval can meet a negative zero.
    EXPECT_FALSE(std::signbit(c->numval));
}

TEST_F(CellTest, ConvfmtAppliesToNonIntegralValuesOnly)
{
    setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), "%.2f");
    EXPECT_STREQ(getsval(number("pi", 3.14159)), "3.14");
    // Were the format applied to integral values as well, this would read 17.00.
    EXPECT_STREQ(getsval(number("seventeen", 17)), "17");
}

TEST_F(CellTest, ConversionIsRedoneWhenTheFormatChanges)
{
    Cell *c = number("x", 2.5);
    EXPECT_STREQ(getsval(c), "2.5");
    // The cell already holds the text "2.5" from the old format. getsval has to notice that the
    // format differs and convert again instead of returning the remembered text.
    setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), "%.3f");
    EXPECT_STREQ(getsval(c), "2.500");
    // The same value read for output goes through OFMT.
    EXPECT_STREQ(getprintsval(c), "2.5");
    // CONVO marks the remembered text as made with OFMT and CONVC as made with CONVFMT. Reading
    // one way after the other replaces the text, so the flag flips with it.
    EXPECT_TRUE(c->flags & CONVO);
    EXPECT_STREQ(getsval(c), "2.500");
    EXPECT_TRUE(c->flags & CONVC);
}

TEST_F(CellTest, StringsFromInputAreNeverReconverted)
{
    Cell *c = variable("s");
    setsval(c, "2.50");
    // Reading the number may mark the cell numeric as well. The original text must still win
    // afterwards: a reconversion under %.1f would give 2.5 and lose the final zero.
    getfval(c);
    setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), "%.1f");
    EXPECT_STREQ(getsval(c), "2.50");
}

TEST_F(CellTest, UnusableFormatsFallBackToSixDigits)
{
    // Anything but exactly one floating conversion would be undefined in snprintf.
    const char *unusable[] = {"%s", "%n", "%d", "%f%f", "no conversion", "%*g", "%.*g", "%lf", "%", "%10"};
    for (const char *format : unusable) {
        EXPECT_STREQ(usable_number_format(format), "%.6g") << format;
        setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), format);
        // The bad format is replaced at conversion time, so the variable may hold it while numbers
        // still come out with six significant digits.
        EXPECT_STREQ(getsval(number("y", 0.123456789)), "0.123457") << format;
    }
    // Flags, width, precision, surrounding text and doubled percent signs are all allowed, as long
    // as one floating conversion remains. Such formats come back unchanged.
    const char *usable[] = {"%.2f", "%e", "%G", "%a", "[%-10.3f]", "%%%g%%", "%'.2f", "%+08.3E"};
    for (const char *format : usable)
        EXPECT_STREQ(usable_number_format(format), format) << format;
    setsval(setsymtab("CONVFMT", "", 0, STR, globaltab), "<%.1f%%>");
    // 0.25 lies exactly between 0.2 and 0.3 and rounds to the even digit. The doubled percent sign
    // prints as one.
    EXPECT_STREQ(getsval(number("y", 0.25)), "<0.2%>");
}

TEST_F(CellTest, ReadingNumbersFromStrings)
{
    Cell *blanks = variable("blanks");
    setsval(blanks, " 12 ");
    EXPECT_EQ(getfval(blanks), 12);
    // Text that is a number as a whole, blanks aside, makes getfval add NUM to the cell. "12abc"
    // below yields 12 but gains no NUM.
    EXPECT_TRUE(blanks->flags & NUM);

    Cell *letters = variable("letters");
    setsval(letters, "12abc");
    EXPECT_EQ(getfval(letters), 12);
    EXPECT_FALSE(letters->flags & NUM);

    for (const char *text : {"0x1A", "nan", "inf"}) {
        Cell *c = variable("text");
        setsval(c, text);
        EXPECT_EQ(getfval(c), 0) << text;
        EXPECT_FALSE(c->flags & NUM) << text;
    }

    // A constant keeps its flags even though its text is fully numeric. The blank at the end of
    // the name keeps a string constant apart from a variable or a number of the same spelling.
    Cell *constant = setsymtab("42 ", "42", 0, CON | STR | DONTFREE, globaltab);
    EXPECT_EQ(getfval(constant), 42);
    EXPECT_FALSE(constant->flags & NUM);
}

TEST_F(CellTest, AssigningAStringToItself)
{
    Cell *c = variable("self");
    setsval(c, "some text");
    // The argument points into the cell's own storage, so setsval must copy the new text before it
    // releases the old one.
    setsval(c, c->strval);
    EXPECT_STREQ(getsval(c), "some text");
}

TEST_F(CellTest, AssignmentFlags)
{
    Cell *c = variable("flags");
    setsval(c, "abc");
    // DONTFREE is gone after the assignment: the cell now owns its string, and a later assignment
    // may free it.
    EXPECT_EQ(c->flags & (NUM | STR | DONTFREE), STR);
    setfval(c, 3);
    EXPECT_EQ(c->flags & (NUM | STR), NUM);
    // A fresh number has no converted text yet, hence no format to remember.
    EXPECT_EQ(c->cached_fmt, nullptr);
    // The special variables never free the strings they held.
    setsval(fsloc, ":");
    EXPECT_TRUE(fsloc->flags & DONTFREE);
    // BuiltinVariables expects FS to be one blank, and the cell is shared by the whole process.
    setsval(fsloc, " ");
}

TEST_F(CellTest, QuotedStrings)
{
    // An octal escape takes at most three digits, so \1011 is A followed by 1. \61 is 6 * 8 + 1 =
    // 49, the character 1, and \777 is 511, of which the low eight bits, 255, are kept. A
    // delimiter of 0 reads to the end of the text, while a quote stops at the first unescaped one.
    // A lone backslash at the end stays.
    const struct {
        const char *in;
        int delimiter;
        const char *out;
    } cases[] = {
        {"a\\tb", 0, "a\tb"},
        {"\\101", 0, "A"},
        {"\\61x", 0, "1x"},
        {"\\7", 0, "\a"},
        {"\\q", 0, "q"},
        {"end\\", 0, "end\\"},
        {"\\\\", 0, "\\"},
        {"\\a\\b\\f\\n\\r\\v", 0, "\a\b\f\n\r\v"},
        {"\\\"", 0, "\""},
        {"ab\"cd", '"', "ab"},
        {"\\1011", 0, "A1"},
        {"\\777", 0, "\377"},
    };
    for (const auto &c : cases) {
        char *out = qstring(c.in, c.delimiter);
        EXPECT_STREQ(out, c.out) << c.in;
        // qstring hands over memory that the caller must free.
        std::free(out);
    }
}

TEST_F(CellTest, QstringDigitsEightAndNineUseTheSameArithmetic)
{
    char *out = qstring("\\18", 0);  // 1 * 8 + 8
    EXPECT_EQ(std::string(out), std::string(1, '\020'));
    std::free(out);
}

TEST_F(CellTest, HashName)
{
    EXPECT_EQ(hashname("", 7), 0u);
    // That is 97 * 31 + 98 = 3105, below the table size, so the modulus leaves it alone.
    EXPECT_EQ(hashname("ab", 50000), (97u * 31 + 98) % 50000);
    // Bytes count as unsigned, and the hash wraps at 32 bits.
    EXPECT_EQ(hashname("\xff", 1000), 255u);
    uint32_t h = 0;
    for (int i = 0; i < 40; i++)
        h = h * 31 + 'z';
    EXPECT_EQ(hashname(std::string(40, 'z').c_str(), 1 << 20), h % (1u << 20));
}

TEST_F(CellTest, TablesGrowFourfoldWhenTheCountReachesTwiceTheSize)
{
    SymbolTable *t = makesymtab(1);
    const char *names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // The size holds at exactly twice as many cells and changes with the next one: the third cell
    // takes 1 to 4, the ninth takes 4 to 16.
    const int size_after[] = {1, 1, 4, 4, 4, 4, 4, 4, 16, 16};
    for (int i = 0; i < 10; i++) {
        setsymtab(names[i], "", 0, STR, t);
        EXPECT_EQ(t->size, size_after[i]) << "after " << i + 1 << " cells";
        EXPECT_EQ(t->count, i + 1);
    }
    // Growing changes the bucket a name hashes to, so cells entered before a growth must still be
    // found after it.
    for (const char *name : names)
        ASSERT_NE(findcell(name, t), nullptr) << name;
}

TEST_F(CellTest, SetsymtabReturnsAnExistingCellUnchanged)
{
    SymbolTable *t = makesymtab(NSYMTAB);
    Cell *first = setsymtab("k", "one", 1, STR | NUM, t);
    Cell *again = setsymtab("k", "two", 2, STR, t);
    EXPECT_EQ(first, again);
    // The second call's value, number and flags are all ignored. Callers that want to change an
    // existing cell must assign to it.
    EXPECT_STREQ(again->strval, "one");
    EXPECT_EQ(t->count, 1);
    Cell *nulls = setsymtab("n", nullptr, 0, STR, t);
    EXPECT_STREQ(nulls->strval, "");
    EXPECT_EQ(findcell("absent", t), nullptr);
}

TEST_F(CellTest, FreeingElementsAndArrays)
{
    Cell *array = variable("arr");
    array->flags = ARR;
    // An array cell keeps its table pointer in strval, and the ARR flag tells readers not to treat
    // it as text. arraytable undoes the cast.
    array->strval = reinterpret_cast<char *>(makesymtab(NSYMTAB));
    SymbolTable *t = arraytable(array);
    setsymtab("x", "1", 0, STR, t);
    setsymtab("y", "2", 0, STR, t);
    freeelement(array, "x");
    // Deleting a missing element must leave the count untouched.
    freeelement(array, "absent");
    EXPECT_EQ(t->count, 1);
    EXPECT_EQ(findcell("x", t), nullptr);
    EXPECT_NE(findcell("y", t), nullptr);
    freearray(array);
    // A scalar is left alone.
    Cell *scalar = variable("scalar");
    freearray(scalar);
    EXPECT_STREQ(scalar->strval, "");
}

TEST_F(CellTest, TheGlobalTableIsNeverFreedThroughSymtab)
{
    Cell *x = variable("kept");
    // SYMTAB's table is globaltab itself. Deleting an element or the array would destroy cells
    // that the interpreter still points to, so both calls must do nothing.
    freeelement(symtabloc, "kept");
    freearray(symtabloc);
    EXPECT_EQ(findcell("kept", globaltab), x);
    EXPECT_EQ(arraytable(symtabloc), globaltab);
}

TEST_F(CellTest, BuiltinVariables)
{
    EXPECT_STREQ(*FS, " ");
    EXPECT_STREQ(*RS, "\n");
    EXPECT_STREQ(*SUBSEP, "\034");
    // NF points straight at the number inside nfloc, so a write through either is seen by the
    // other.
    EXPECT_EQ(&nfloc->numval, NF);
    EXPECT_EQ(nfloc->flags, NUM);
    EXPECT_TRUE(symtabloc->flags & ARR);
    EXPECT_EQ(arraytable(symtabloc), globaltab);
    EXPECT_EQ(findcell("FS", globaltab), fsloc);
    EXPECT_STREQ(zerocell->strval, "0");
    EXPECT_EQ(nodecell(nullnode), nullcell);
    EXPECT_EQ(nullcell->flags, NUM | STR | CON | DONTFREE);
}

TEST_F(CellTest, ArgvAndEnviron)
{
    char arg0[] = "awk", arg1[] = "12", arg2[] = "file";
    char *argv[] = {arg0, arg1, arg2};
    initargv(3, argv);
    EXPECT_EQ(*ARGC, 3);
    SymbolTable *t = arraytable(argvloc);
    EXPECT_EQ(t->size, NSYMTAB);
    Cell *numeric = findcell("1", t);
    ASSERT_NE(numeric, nullptr);
    // An argument that looks like a number is both string and number, while "file" stays a plain
    // string.
    EXPECT_EQ(numeric->flags, STR | NUM);
    EXPECT_EQ(numeric->numval, 12);
    EXPECT_EQ(findcell("2", t)->flags, STR);
    EXPECT_STREQ(findcell("0", t)->strval, "awk");

    // The entry with an empty name and the one without an equals sign are skipped, which leaves
    // three of five. The split is at the first equals sign, so A gets "b=c".
    char e1[] = "HOME=/root", e2[] = "=skipped", e3[] = "NOEQUALS", e4[] = "N=1.5", e5[] = "A=b=c";
    char *environment[] = {e1, e2, e3, e4, e5, nullptr};
    initenviron(environment);
    SymbolTable *env = arraytable(envloc);
    EXPECT_EQ(env->count, 3);
    EXPECT_STREQ(findcell("HOME", env)->strval, "/root");
    EXPECT_EQ(findcell("N", env)->numval, 1.5);
    EXPECT_STREQ(findcell("A", env)->strval, "b=c");
    // The environment strings belong to the caller, so they must read the same after initenviron
    // as before.
    EXPECT_STREQ(e1, "HOME=/root");
    EXPECT_STREQ(e5, "A=b=c");
}

TEST_F(CellTest, CatconstSharesCellsForEqualTexts)
{
    Cell *a = setsymtab("ab ", "ab", 0, CON | STR | DONTFREE, globaltab);
    Cell *b = setsymtab("cd ", "cd", 0, CON | STR | DONTFREE, globaltab);
    Cell *joined = catconst(a, b);
    EXPECT_STREQ(joined->strval, "abcd");
    EXPECT_STREQ(joined->name, "abcd ");
    // The joined constant is entered under its text plus a blank, so a second request finds that
    // cell instead of making another.
    EXPECT_EQ(catconst(a, b), joined);
}

TEST(Saturate, OutOfRangeAndNan)
{
    // Converting an out-of-range double or a NaN to an integer is undefined in C++. These helpers
    // clamp to the nearest limit and map NaN to 0; values in range are cut toward zero, so -2.9
    // gives -2.
    EXPECT_EQ(saturate_int(NAN), 0);
    EXPECT_EQ(saturate_int(1e300), INT_MAX);
    EXPECT_EQ(saturate_int(-1e300), INT_MIN);
    EXPECT_EQ(saturate_int(INFINITY), INT_MAX);
    EXPECT_EQ(saturate_int(-2.9), -2);
    EXPECT_EQ(saturate_int(2147483647.5), INT_MAX);
    EXPECT_EQ(saturate_int64(1e19), INT64_MAX);
    EXPECT_EQ(saturate_int64(-1e19), INT64_MIN);
    EXPECT_EQ(saturate_int64(-NAN), 0);
    EXPECT_EQ(saturate_int64(123456789012.9), 123456789012);
}

TEST(TokenNames, Bounds)
{
    EXPECT_STREQ(tokenname(FIRSTTOKEN), "FIRSTTOKEN");
    // Valid codes run from 258 to 352 inclusive. 353 is the first past the end and, like character
    // codes, is printed as a number.
    EXPECT_STREQ(tokenname(258), "FIRSTTOKEN");
    EXPECT_STREQ(tokenname(352), "LASTTOKEN");
    EXPECT_STREQ(tokenname(AND), "AND");
    EXPECT_STREQ(tokenname(INDIRECT), "INDIRECT");
    EXPECT_STREQ(tokenname(123), "token 123");
    EXPECT_STREQ(tokenname(353), "token 353");
}

}  // namespace
