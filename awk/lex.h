// The lexer: program text to tokens.
#pragma once

#include <string>

int yylex();
// The next yylex call reads a regular-expression literal.
void startregex();
// The next program character, 0 at the end.
int lexchar();
void lexunget(int c);
void lexungetstr(const char *s);
// The rest of the current line, read ahead and left to be read again, so
// that showing it in a message does not take it from the parser.
std::string peekline();
// Reads the -f program files in order; -1 after the last.
int progchar();
// The program file being read, or null without -f.
const char *progsource();
