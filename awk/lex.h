// The lexer: program text to tokens.
#pragma once

int yylex();
// The next yylex call reads a regular-expression literal.
void startregex();
// The next program character, 0 at the end.
int lexchar();
void lexunget(int c);
void lexungetstr(const char *s);
// Reads the -f program files in order; -1 after the last.
int progchar();
// The program file being read, or null without -f.
const char *progsource();
