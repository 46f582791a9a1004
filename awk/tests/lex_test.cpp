// The lexer's tokens and token values for one program text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "awk.h"
#include "grammar.hpp"
#include "lex.h"

namespace {

// Runs the lexer over one long program text and compares the whole token stream with a written-out
// list. lexall sets lexprog, calls yylex until it returns 0, and copies the part of yylval that
// belongs to the token code into a Token. Since the lexer depends on its caller to announce a
// regular expression, lexall also plays the parser's part by calling startregex. The constants
// entered in globaltab along the way and the final line number are checked last.
struct Token {
    int code;
    int value;  // the integer value, where the token has one
    std::string text;  // the cell's name or the literal's text, where it has one
    bool operator==(const Token &) const = default;
};

// Failed comparisons print tokens through this, with token names instead of bare codes.
std::ostream &operator<<(std::ostream &out, const Token &t)
{
    return out << tokenname(t.code) << "(" << t.value << ",\"" << t.text << "\")";
}

std::vector<Token> lexall(const char *program)
{
    // The lexer enters names and constants in globaltab, so the table must exist before the first
    // yylex call.
    if (globaltab == nullptr) {
        globaltab = makesymtab(1);
        initvars();
    }
    lexprog = program;
    std::vector<Token> tokens;
    for (int code; (code = yylex()) != 0;) {
        // The token code decides which member of yylval was set, so the branch must match it. The
        // text is copied at once because the next yylex call sets yylval again.
        if (code == REGEXPR) {
            tokens.push_back({code, 0, yylval.s});
        } else if (code == VAR || code == CALL || code == IVAR || code == NUMBER || code == STRING
                   || code == VARNF) {
            tokens.push_back({code, 0, yylval.cp->name});
        } else {
            tokens.push_back({code, yylval.i, ""});
        }
        // A slash may divide or open a regular expression, and the lexer cannot tell which. Here a
        // slash straight after an opening parenthesis opens one, so "(/a" calls startregex while
        // "i/1" does not.
        if (code == '/' && tokens.size() >= 2 && tokens[tokens.size() - 2].code == '(')
            startregex();
    }
    return tokens;
}

TEST(Lexer, TokensAndValues)
{
    // One session: the lexer reads the command-line text once.
    std::vector<Token> got = lexall(
        "a!~b\na! ~b\nx**=2 x^=2 x**2 x^2\n"
        "a<=b a<b a>=b a>>b a>b a==b a=b a!=b\n"
        "i++ i+=1 i+1 i-- i-=1 i-1 i*=1 i*1 i/1 i%=2 i%2\n"
        "$NF $x $x[1] $1\n"
        "foo(1) foo (\n"
        "1.2.3 1e 1e+5 .5\n"
        "\"s\\tq\" \"s\\tq\"\n"
        "(/a\\/b/) # comment\n"
        "length getline BEGIN \\\n"
        "}");
    // Some results depend on adjacent characters. "foo(1)" gives CALL but "foo (" gives VAR, and
    // "a!~b" is one operator while "a! ~b" is two. "1.2.3" splits into 1.2 and .3, and "1e" into 1
    // and the variable e, for want of an exponent. $NF arrives with parentheses around NF, and a
    // closing brace gets a semicolon before it.
    const std::vector<Token> want = {
        {VAR, 0, "a"}, {MATCHOP, NOTMATCH, ""}, {VAR, 0, "b"}, {NL, '\n', ""},
        {VAR, 0, "a"}, {NOT, '!', ""}, {MATCHOP, MATCH, ""}, {VAR, 0, "b"}, {NL, '\n', ""},
        {VAR, 0, "x"}, {ASGNOP, POWEQ, ""}, {NUMBER, 0, "2"},
        {VAR, 0, "x"}, {ASGNOP, POWEQ, ""}, {NUMBER, 0, "2"},
        {VAR, 0, "x"}, {POWER, POWER, ""}, {NUMBER, 0, "2"},
        {VAR, 0, "x"}, {POWER, POWER, ""}, {NUMBER, 0, "2"}, {NL, '\n', ""},
        {VAR, 0, "a"}, {LE, LE, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {LT, LT, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {GE, GE, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {APPEND, APPEND, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {GT, GT, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {EQ, EQ, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {ASGNOP, ASSIGN, ""}, {VAR, 0, "b"},
        {VAR, 0, "a"}, {NE, NE, ""}, {VAR, 0, "b"}, {NL, '\n', ""},
        {VAR, 0, "i"}, {INCR, INCR, ""},
        {VAR, 0, "i"}, {ASGNOP, ADDEQ, ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {'+', '+', ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {DECR, DECR, ""},
        {VAR, 0, "i"}, {ASGNOP, SUBEQ, ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {'-', '-', ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {ASGNOP, MULTEQ, ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {'*', '*', ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {'/', '/', ""}, {NUMBER, 0, "1"},
        {VAR, 0, "i"}, {ASGNOP, MODEQ, ""}, {NUMBER, 0, "2"},
        {VAR, 0, "i"}, {'%', '%', ""}, {NUMBER, 0, "2"}, {NL, '\n', ""},
        {INDIRECT, '$', ""}, {'(', '(', ""}, {VARNF, 0, "NF"}, {')', ')', ""},
        {IVAR, 0, "x"},
        {INDIRECT, '$', ""}, {VAR, 0, "x"}, {'[', '[', ""}, {NUMBER, 0, "1"}, {']', ']', ""},
        {INDIRECT, '$', ""}, {NUMBER, 0, "1"}, {NL, '\n', ""},
        {CALL, 0, "foo"}, {'(', '(', ""}, {NUMBER, 0, "1"}, {')', ')', ""},
        {VAR, 0, "foo"}, {'(', '(', ""}, {NL, '\n', ""},
        {NUMBER, 0, "1.2"}, {NUMBER, 0, ".3"}, {NUMBER, 0, "1"}, {VAR, 0, "e"},
        {NUMBER, 0, "1e+5"}, {NUMBER, 0, ".5"}, {NL, '\n', ""},
        {STRING, 0, "s\tq "}, {STRING, 0, "s\tq "}, {NL, '\n', ""},
        {'(', '(', ""}, {'/', '/', ""}, {REGEXPR, 0, "a\\/b"}, {'/', '/', ""}, {')', ')', ""},
        {NL, '\n', ""},
        {BLTIN, 1, ""}, {GETLINE, GETLINE, ""}, {XBEGIN, XBEGIN, ""},
        {';', ';', ""}, {'}', '}', ""},
    };
    // The sizes must agree before the loop may index both lists.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(got[i], want[i]) << "token " << i;
    // Equal string literals share one constant cell, apart from any variable.
    Cell *constant = findcell("s\tq ", globaltab);
    // The key is the decoded text plus a blank, so the escape has already become a real tab.
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->flags, CON | STR | DONTFREE);
    EXPECT_STREQ(constant->strval, "s\tq");
    Cell *number = findcell("1.2", globaltab);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->flags, CON | NUM);
    EXPECT_EQ(number->numval, 1.2);
    // Counting starts at 1 and the text holds eleven newlines.
    EXPECT_EQ(lineno, 12);  // the newline joined by the backslash counts too
}

}  // namespace
