// sed: the program-wide state that the compiler, the executor and the substitution share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "regex/zorx.h"

namespace sed {

// Command codes of the command table; 0 ends the script.
enum command_code : int {
  CMD_END = 0,
  CMD_APPEND = 1,       // a
  CMD_CHANGE = 2,       // c
  CMD_DELETE = 3,       // d
  CMD_INSERT = 4,       // i
  CMD_LIST = 5,         // l
  CMD_READ = 6,         // r
  CMD_SUBST = 7,        // s
  CMD_PRINT = 8,        // p
  CMD_QUIT = 9,         // q
  CMD_NEXT = 10,        // n
  CMD_LINENO = 11,      // =
  CMD_WRITE = 12,       // w
  CMD_BRANCH = 16,      // b, and "{" with its negation inverted
  CMD_TEST = 17,        // t
  CMD_APPENDNEXT = 18,  // N
  CMD_PRINTFIRST = 19,  // P
  CMD_DELETEFIRST = 21, // D
  CMD_TRANSLATE = 22,   // y
  CMD_GET = 23,         // g
  CMD_GETAPPEND = 24,   // G
  CMD_HOLD = 25,        // h
  CMD_HOLDAPPEND = 26,  // H
  CMD_EXCHANGE = 27,    // x
};

// A compiled regular expression of an address or of `s`.
struct sedre {
  bool anchored = false;  // the expression text begins with "^": a continued search never matches
  int groups = 0;         // the "\(" counted in the text, for the replacement's back-references
  zorx_regex re{};
};

enum address_kind : unsigned char {
  ADDR_LINE = 14,   // a line number: `lineindex` into `linenos`
  ADDR_LAST = 16,   // "$"
  ADDR_REGEX = 0,   // `re`
};

struct address {
  address_kind kind = ADDR_REGEX;
  std::uint32_t lineindex = 0;  // ADDR_LINE: index into `linenos`
  sedre *re = nullptr;          // ADDR_REGEX
};

// One character pair of a `y` table.
struct ynode {
  std::int32_t source;     // the source character
  std::string destbytes;   // the destination character's bytes
};

struct ytable {
  std::vector<ynode> chains[128];  // selected by the low 7 bits of the source character
  bool ascii_only = true;          // every source is below 128, so other bytes map to themselves
  const std::string *ascii[128] = {};  // the destination of each ASCII source, or null
  bool bytewise = false;           // ascii_only and every destination is one byte: use bytemap
  unsigned char bytemap[256] = {}; // with bytewise, the byte each byte becomes
};

// An output stream: standard output or the file of a `w` command, buffered here so that every
// write error is seen and reported with the system's text.
struct outstream {
  int fd = -1;
  std::string name;                  // for messages
  std::vector<unsigned char> buf;    // pending bytes
  bool flush_each_cycle = false;     // a terminal: show each line as it is finished
};

struct sedcmd {
  address *ad1 = nullptr;     // first address, or null
  address *ad2 = nullptr;     // second address, or null
  sedre *re = nullptr;        // s: the expression
  std::string text;           // a, i, c: the text; r: the file name; s: the replacement as written
  ytable *ytab = nullptr;     // y: the table
  int target = 0;             // b, t, "{": the command index jumped to (1-based)
  outstream *wfile = nullptr; // w and the w flag of s
  int code = CMD_END;
  std::int16_t occurrence = 0;    // s: 0 the first match, N the N-th, -1 every one
  unsigned char printflag = 0;    // s: 0 none, 1 "p", 2 "P"
  bool inrange = false;           // the range of the two addresses is active
  bool negate = false;            // "!"
  unsigned char maxref = 0;       // s: the highest back-reference digit in the replacement
};

// A line buffer: `len` bytes in use, always followed by a NUL, in `size` bytes allocated.
struct linebuf {
  unsigned char *data = nullptr;
  std::size_t len = 0;
  std::size_t size = 0;
};

struct sedlabel {
  std::string name;         // at most 32 bytes; entry 0 (empty) is the end of the script
  std::vector<int> refs;    // 0-based indexes of the branches waiting for the definition
  int target = 0;           // 1-based index of the command the label stands before; 0 undefined
};

// --- Settings and tables (main.cpp) ---
extern const char *progname;   // base name of argv[0], for prefixed messages
extern int nflag;              // no automatic printing (-n, or "#n")
extern int gflag;              // every s command is global (-g)
extern linebuf patspace;       // pattern space; while compiling, the current script line
extern linebuf workspace;      // scratch for substitution and y
extern linebuf holdspace;      // hold space
extern std::vector<sedcmd> cmds;          // the command table; the last record is being filled
extern std::vector<sedlabel> labels;      // entry 0 is the end of the script
extern std::vector<const sedcmd *> appendq;  // a and r commands waiting for the end of the cycle
extern std::vector<outstream *> wfiles;   // slot 0 is standard output
extern std::vector<std::int64_t> linenos; // line numbers of numeric addresses
extern std::vector<int> bracestack;       // 0-based indexes of the open "{" records
extern sedre *lastre;                     // the expression most recently given
extern int exitstatus;                    // bit 0 set by every warning
extern bool compiling;                    // a script is being compiled (for memory messages)

// --- Input and cycle state (execute.cpp) ---
extern bool lookahead;        // a "$" address or c: learn after each line whether it was the last
extern bool lastline;         // the line just read is the last of the last input
extern bool lastinput;        // the input being read is the last operand (or standard input)
extern std::int64_t lineno;   // lines read so far, over all inputs
extern bool tflag;            // a substitution was made since the last line read or t jump

// --- Messages and memory (main.cpp) ---
// A first byte 0x01 in the format stands for "progname: ".
[[noreturn]] void sed_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sed_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Makes the line buffer hold at least `needed` bytes and a NUL; failure is fatal with `message`
// (or "Cannot malloc space").
void growlinebuf(linebuf &buf, std::size_t needed, const char *message = nullptr);
inline void reserve_line(linebuf &buf, std::size_t needed, const char *message = nullptr)
{
  if (needed >= buf.size)
    growlinebuf(buf, needed, message);
}

// --- Output (output.cpp) ---
extern outstream standard_output;
void out_write(outstream &out, const void *bytes, std::size_t n);
void out_byte(outstream &out, unsigned char c);
void out_flush(outstream &out);
// Flushes and closes every output, reporting the first failure as fatal.
void close_outputs();
// Flushes what can be flushed, without reporting: for the fatal path.
void flush_outputs_quietly();
// Opens (or reuses) the output file of a w command.
outstream *openwfile(const std::string &name);

// --- Characters (mbchar.cpp) ---
// Decodes the character at p (n bytes available, n >= 1): its length, and *wc (-1 if invalid,
// then the length is 1).
int decode_char(const unsigned char *p, std::size_t n, std::int32_t *wc);

// --- Compiler (compile.cpp) ---

// Compiles an -e string or the script operand.
void compile_string(const char *script);
// Compiles an -f file.
void compile_file(const char *path);
// Resolves the labels once all sources are compiled.
void resolve_labels();

// --- Executor (execute.cpp) ---
void runinput(const char *path);
// Ends the program: closes the outputs and exits with `exitstatus`.
[[noreturn]] void finish();

// --- Substitution and listing (substitute.cpp, list.cpp) ---
bool matchre(sedre *re);                 // an address: does the pattern space match?
void substitute(const sedcmd &cmd);      // the s command
void listline();                         // the l command

}  // namespace sed
