// Diagnostics: every complaint of awk goes through these, on standard error.
#pragma once

// Prints the message and its location, then ends with status 2 (or aborts at
// debug level 2 or more).
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Prints the message and its location; execution goes on.
void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A fault in the program text: only the first three are printed; marks the
// program as not runnable.
void syntaxerror(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The parser's error entry.
void parseerror(const char *text);
void errorlocation();
void printcontext();
void checkbraces();
void countbracket(int c);
void reportbalance(int count, int closer);
// Turns EDOM or ERANGE from a math function into a warning (result 1.0).
double matherrcheck(double value, const char *name);
