// What the regular-expression engine takes from the rest of awk: the
// diagnostics, the debug level, the phase flag, the buffer grower and the
// token codes of the node kinds.
#pragma once

[[noreturn]] void fatal(const char *format, ...);
extern int dbg;
extern int compile_time;
int adjbuf(char **pbuf, int *psize, int needed, int quantum, char **pcursor, const char *tag);

enum : int {
    FINAL = 269, DOT = 270, ALL = 271, CCL = 272, NCCL = 273, CHAR = 274, OR = 275,
    STAR = 276, QUEST = 277, PLUS = 278, EMPTYRE = 279, ZERO = 280, CAT = 344,
};
