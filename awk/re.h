// awk's own regular-expression engine: the automaton `fa`, built lazily
// from an extended regular expression, the cache of automata for patterns
// computed at run time, and the four matchers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Width of a transition row: every byte value, plus room below HAT.
constexpr int NCHARS = 256 + 3;
// The line-start marker fed to the start state; never a byte of input.
constexpr int HAT = NCHARS + 2;

// Members of a bracket expression, in the order given, duplicates kept.
// A member may be 0 (from an escape) and still counts as a member, and a
// code above 255 (an octal escape) is kept but matches nothing.
struct CharList {
    std::vector<int> codes;      // the explicit list
    bool member[256] = {};       // quick test: byte b is in `codes`
};

// One leaf of the parse tree, numbered in left-to-right order.
struct PositionRow {
    int64_t kind = 0;                 // leaf kind: CHAR, DOT, ALL, CCL, NCCL, EMPTYRE, FINAL
    int code = 0;                     // character code of a CHAR leaf
    std::unique_ptr<CharList> list;   // members of a CCL or NCCL leaf
    int follow_begin = 0;             // positions that may follow, decreasing:
    int follow_end = 0;               //   follows[follow_begin, follow_end) of the fa
};

struct StateSetHash {
    size_t operator()(const std::vector<int> &set) const;
};

struct fa {
    std::unique_ptr<int32_t[]> transitions;  // NCHARS entries per state; 0 = not computed yet
    size_t transition_rows = 0;           // rows the transition block can hold
    std::vector<unsigned char> accepting; // per state: its set holds the FINAL position
    std::string text;                     // the expression text (the cache key)
    std::vector<std::vector<int>> sets;   // per state: its positions, decreasing
    int32_t staterows = 0;                // state rows allocated in the three arrays above
    unsigned char anchored = 0;           // built without the leading any-character loop
    int64_t use = 0;                      // cache clock at the last makedfa that returned it
    int32_t initial = 0;                  // state a match starts in at the start of a string
    int32_t current = 0;                  // highest state number in use
    int32_t accept = 0;                   // position number of the FINAL leaf
    std::vector<PositionRow> positions;   // one row per position
    std::vector<int> follows;             // the follow sets of all positions, one after another
    int startbyte = -2;                   // the one byte that leaves state 2; 0: see startset; -1: no skipping; -2: not known yet
    unsigned char startset[256] = {};     // the bytes that leave state 2, and the NUL
    std::string startprefix;              // literal bytes that begin every match, when known
    std::unordered_map<std::vector<int>, int, StateSetHash> state_index;  // set -> lowest state, once states are many
};

// Compiles `text`; at run time through the cache of 128 automata, which
// owns what it returns. Only the lowest bit of `anchored` counts.
fa *makedfa(const char *text, int anchored);
// Builds an automaton outside the cache; the caller owns it.
fa *mkdfa(const char *text, int anchored);
// Frees an automaton made by mkdfa.
void freefa(fa *pfa);

// 1 when some part of `string` matches.
int match(fa *pfa, const char *string);
// Leftmost-longest match, possibly empty: sets matchstart and matchlength.
int pmatch(fa *pfa, const char *string);
// Leftmost-longest non-empty match.
int nematch(fa *pfa, const char *string);
// Leftmost-longest non-empty match read from `stream` into the caller's
// growable buffer (grown through adjbuf in steps of `quantum`); the buffer
// ends with a NUL right after the match and everything read beyond the match
// is pushed back onto the stream.
bool fnematch(fa *pfa, FILE *stream, char **pbuf, int *pbufsize, int quantum);
// Computes, records and returns the transition of `state` on `c`.
int cgoto(fa *pfa, int state, int c);

// Results of pmatch, nematch and fnematch.
extern const char *matchstart;   // where the match begins
extern int matchlength;          // its length; -1 (pmatch, nematch) or 0 (fnematch) when none
