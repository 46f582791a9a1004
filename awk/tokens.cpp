// The printable names of the token codes.
#include <cstdio>

#include "tokens.h"

// The order must follow the TokenCode values, since position is the only link between a name and
// its code: PROGRAM is 259, so its name sits at 259 - 258 = 1, and LASTTOKEN, 352, at 94.
const char *const tokennames[TOKEN_COUNT] = {
    "FIRSTTOKEN", "PROGRAM", "PASTAT", "PASTAT2", "XBEGIN", "XEND", "NL", "ARRAY", "MATCH",
    "NOTMATCH", "MATCHOP", "FINAL", "DOT", "ALL", "CCL", "NCCL", "CHAR", "OR", "STAR", "QUEST",
    "PLUS", "EMPTYRE", "ZERO", "AND", "BOR", "APPEND", "EQ", "GE", "GT", "LE", "LT", "NE", "IN",
    "ARG", "BLTIN", "BREAK", "CLOSE", "CONTINUE", "DELETE", "DO", "EXIT", "FOR", "FUNC", "SUB",
    "GSUB", "IF", "INDEX", "LSUBSTR", "MATCHFCN", "NEXT", "NEXTFILE", "ADD", "MINUS", "MULT",
    "DIVIDE", "MOD", "ASSIGN", "ASGNOP", "ADDEQ", "SUBEQ", "MULTEQ", "DIVEQ", "MODEQ", "POWEQ",
    "PRINT", "PRINTF", "SPRINTF", "ELSE", "INTEST", "CONDEXPR", "POSTINCR", "PREINCR",
    "POSTDECR", "PREDECR", "VAR", "IVAR", "VARNF", "CALL", "NUMBER", "STRING", "REGEXPR",
    "GETLINE", "RETURN", "SPLIT", "SUBSTR", "WHILE", "CAT", "NOT", "UMINUS", "UPLUS", "POWER",
    "DECR", "INCR", "INDIRECT", "LASTTOKEN",
};

const char *tokenname(int code)
{
  static char buffer[100];
  // Both ends belong to the table, so the index runs from 0 to 94; a code such as 97 falls below
  // it and comes out as "token 97".
  if (code >= FIRSTTOKEN && code <= LASTTOKEN)
    return tokennames[code - FIRSTTOKEN];
  std::snprintf(buffer, sizeof buffer, "token %d", code);
  return buffer;
}
