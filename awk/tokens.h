// Token codes: the lexer's token numbers, the operators of tree nodes, the
// index of the interpreter's handler table and the kinds of regular-expression
// nodes. Consecutive from 258; the grammar declares its tokens in this order.
#pragma once

enum TokenCode : int {
    FIRSTTOKEN = 258, PROGRAM = 259, PASTAT = 260, PASTAT2 = 261, XBEGIN = 262, XEND = 263,
    NL = 264, ARRAY = 265, MATCH = 266, NOTMATCH = 267, MATCHOP = 268, FINAL = 269, DOT = 270,
    ALL = 271, CCL = 272, NCCL = 273, CHAR = 274, OR = 275, STAR = 276, QUEST = 277, PLUS = 278,
    EMPTYRE = 279, ZERO = 280, AND = 281, BOR = 282, APPEND = 283, EQ = 284, GE = 285, GT = 286,
    LE = 287, LT = 288, NE = 289, IN = 290, ARG = 291, BLTIN = 292, BREAK = 293, CLOSE = 294,
    CONTINUE = 295, DELETE = 296, DO = 297, EXIT = 298, FOR = 299, FUNC = 300, SUB = 301,
    GSUB = 302, IF = 303, INDEX = 304, LSUBSTR = 305, MATCHFCN = 306, NEXT = 307,
    NEXTFILE = 308, ADD = 309, MINUS = 310, MULT = 311, DIVIDE = 312, MOD = 313, ASSIGN = 314,
    ASGNOP = 315, ADDEQ = 316, SUBEQ = 317, MULTEQ = 318, DIVEQ = 319, MODEQ = 320, POWEQ = 321,
    PRINT = 322, PRINTF = 323, SPRINTF = 324, ELSE = 325, INTEST = 326, CONDEXPR = 327,
    POSTINCR = 328, PREINCR = 329, POSTDECR = 330, PREDECR = 331, VAR = 332, IVAR = 333,
    VARNF = 334, CALL = 335, NUMBER = 336, STRING = 337, REGEXPR = 338, GETLINE = 339,
    RETURN = 340, SPLIT = 341, SUBSTR = 342, WHILE = 343, CAT = 344, NOT = 345, UMINUS = 346,
    UPLUS = 347, POWER = 348, DECR = 349, INCR = 350, INDIRECT = 351, LASTTOKEN = 352,
};

constexpr int TOKEN_COUNT = LASTTOKEN - FIRSTTOKEN + 1;

// Printable names, indexed by code - FIRSTTOKEN.
extern const char *const tokennames[TOKEN_COUNT];

// The name of a code from FIRSTTOKEN to LASTTOKEN; any other code gives
// "token %d" in a static buffer that the next such call overwrites.
const char *tokenname(int code);

// Sub-codes of the built-in functions (token BLTIN), the codes the
// interpreter dispatches on.
enum BuiltinCode : int {
    FLENGTH = 1, FSQRT = 2, FEXP = 3, FLOG = 4, FINT = 5, FSYSTEM = 6, FRAND = 7, FSRAND = 8,
    FSIN = 9, FCOS = 10, FATAN = 11, FTOUPPER = 12, FTOLOWER = 13, FFLUSH = 14,
};
