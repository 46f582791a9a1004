// diff: the program's shared state (settings, codes, per-comparison tables) and its entry points.
#pragma once
#include <cstddef>
#include <cstdint>
#include <regex.h>
#include <string>
#include <sys/stat.h>

#include "diff/input.h"

// Output formats, chosen by the last format option.
enum {
  FORMAT_ED = -1,
  FORMAT_NORMAL = 0,
  FORMAT_FORWARD_ED = 1,
  FORMAT_CONTEXT = 2,
  FORMAT_UNIFIED = 3,
  FORMAT_IFDEF = 4,
  FORMAT_RCS = 5,
  FORMAT_BRIEF = 6,
};

// Compare flags, passed by value down to every comparison and output routine.
enum : unsigned {
  OPT_HEADER = 0x1,         // print the header string before the pair's first change
  OPT_EMPTY_FIRST = 0x2,    // the first file is absent and reads as empty
  OPT_EMPTY_SECOND = 0x4,   // the second file is absent and reads as empty
  OPT_TEXT = 0x8,           // -a
  OPT_IGNORE_SPACE_CHANGE = 0x10,  // -b
  OPT_MINIMAL = 0x20,       // -d
  OPT_IGNORE_CASE = 0x40,   // -i
  OPT_SHOW_C_FUNCTION = 0x80,  // -p
  OPT_EXPAND_TABS = 0x100,  // -t
  OPT_IGNORE_ALL_SPACE = 0x200,  // -w
};

// Results of comparing one pair of names.
enum {
  RESULT_SAME = 0,
  RESULT_DIFFER = 1,
  RESULT_BINARY = 2,
  RESULT_DIR_VS_FILE = 3,     // the first is a directory, the second a regular file
  RESULT_FILE_VS_DIR = 4,
  RESULT_SKIPPED_FIRST = 5,   // the first is neither a regular file nor a directory
  RESULT_SKIPPED_SECOND = 6,
  RESULT_TROUBLE = 7,         // a file could not be opened or read; already reported
};

// Exit status bits.
enum { STATUS_DIFFERENT = 1, STATUS_TROUBLE = 2 };

struct exclude_entry {
  const char *pattern;
  exclude_entry *next;
};

struct diff_settings_t {
  int format = FORMAT_NORMAL;          // output format code
  long long context = 3;               // context lines of context and unified output
  const char *label1 = nullptr;        // -L labels replacing the names in the file headers
  const char *label2 = nullptr;
  const char *ifdef_name = nullptr;    // -D macro name
  bool new_file = false;               // -N: a file absent on either side compares as empty
  bool unidirectional = false;         // -P: a file absent on the first side compares as empty
  bool recursive = false;              // -r
  const char *start_name = nullptr;    // -S: skip entries sorting before it
  bool report_identical = false;       // -s
  bool initial_tab = false;            // -T
  char *ignore_expression = nullptr;   // all -I patterns joined with "|"
  regex_t ignore_regex;                // its compiled form, valid when the expression is set
  exclude_entry *exclude_list = nullptr;  // -x and -X patterns, newest first
  std::string header;                  // "diff" and the option words, before each pair's first change
  int exit_status = 0;                 // STATUS_DIFFERENT | STATUS_TROUBLE
};
extern diff_settings_t diff_settings;

// A line's hash; later its class number. Serial holds line numbers while sorting.
struct line_hash {
  int serial;
  int value;
};

// Statuses of the two operands of the comparison at hand, shared by the caller and compare_files.
extern struct stat operand_status[2];

// Per-comparison tables that outlive the engine for the output routines.
struct comparison_state {
  int line_count[2] = {0, 0};  // lines of each file
  int *J = nullptr;            // for each old line the matching new line, or 0
  int64_t *offsets[2] = {nullptr, nullptr};  // entry i: offset just past line i
  bool any_change = false;     // record_change reported a change
};
extern comparison_state comparison;

// Allocation: failures end the program with status 2.
void *xmalloc(size_t size);
void *xcalloc(size_t count, size_t size);
void *xreallocarray(void *pointer, size_t count, size_t size);
char *xstrdup(const char *text);
int xasprintf(char **out, const char *format, ...) __attribute__((format(printf, 2, 3)));

template <class T> T *xresize(T *pointer, size_t count)
{
  return static_cast<T *>(xreallocarray(pointer, count, sizeof(T)));
}

// Frame.
void report_result(int result, const char *path1, const char *path2, const char *suffix);
void report_only_in(const char *dir_buffer, size_t length, const char *name);

// A matched pair of lines and the index of the candidate before it in the pool.
struct candidate {
  int old_line;
  int new_line;
  int predecessor;
};

// The candidates found and the last one of the longest chain; the chain ends at new line 0.
struct candidate_chain {
  candidate *pool;  // to be freed by the caller
  int last;
};

// Engine.
void sort_line_hashes(line_hash *lines, int n);
// klass[1..n]: each old line's index into member, or 0; member[1..m + 1]: the new lines by class,
// the first of each class negated, ending with -1.
candidate_chain find_candidates(const int *klass, int n, const int *member, int m, unsigned flags);
int compare_files(const char *path1, const char *path2, unsigned flags);

// Output.
void reset_output_state();
void record_change(const char *path1, InputFile &file1, const char *path2, InputFile &file2,
                   int a, int b, int c, int d, unsigned &flags);
void print_context_hunk(InputFile &file1, InputFile &file2, unsigned flags);
void print_unified_hunk(InputFile &file1, InputFile &file2, unsigned flags);
void copy_rest_of_old_file(InputFile &file1);

// Directories.
void compare_directories(const char *path1, const char *path2, unsigned flags);
