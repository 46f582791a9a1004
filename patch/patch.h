// patch: the settings, the run state and the per-patch state every file of the program reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace patch {

using Name = std::optional<std::string>;  // a file name, or none

enum PatchKind : int {
  PATCH_NONE = 0,
  PATCH_CONTEXT = 1,
  PATCH_NORMAL = 2,
  PATCH_ED = 3,
  PATCH_NEW_CONTEXT = 4,
  PATCH_UNIFIED = 5,
};

enum BackupMode : int { BACKUP_NONE = 0, BACKUP_SIMPLE = 1, BACKUP_EXISTING = 2, BACKUP_NUMBERED = 3 };

// Bits of debug_bits.
enum : int {
  DEBUG_OFFSETS = 1,
  DEBUG_HUNKS = 2,
  DEBUG_MOVES = 4,
  DEBUG_PLAN_B = 8,
  DEBUG_FILL = 64,
  DEBUG_FETCHNAME = 128,
  DEBUG_LINE_COUNTS = 256,
};

inline constexpr int strip_not_given = 957;  // strip_count when -p was not given
inline constexpr size_t rej_name_size = 4096;
inline constexpr size_t ifdef_line_size = 128;

struct patch_settings {
  bool force_apply = false;        // -f
  bool batch_mode = false;         // -t
  bool forward_only = false;       // -N
  bool reverse_given = false;      // -R
  bool loose_whitespace = false;   // -l
  bool trial_run = false;          // -C
  bool drop_empty_result = false;  // -E
  bool notes_enabled = true;       // cleared by -s
  int strip_count = strip_not_given;  // -p
  int64_t max_fuzz = 2;            // -F
  bool posix_mode = false;         // --posix or POSIXLY_CORRECT
  int debug_bits = 0;              // -x
  bool ifdef_mode = false;         // -D
  std::string ifdef_line;          // "#ifdef SYM\n"
  std::string ifndef_line;         // "#ifndef SYM\n"
  std::string endif_line;          // "#endif /* SYM */\n"
  Name backup_prefix;              // -B
  std::string backup_ext = ".orig";  // -z, -b SUFFIX, $SIMPLE_BACKUP_SUFFIX
  int backup_mode = BACKUP_NONE;   // -b, -V, the version-control variables
  mode_t result_mode = 0644;       // mode of the input file, given to the result
};
extern patch_settings settings;

// A temporary file made at start-up and kept open for the whole run, so that it is never
// reopened by a name another user could have replaced.
struct TempFile {
  std::string name;    // its path, empty before it is made
  std::string prefix;  // "patcho" and the like
  int fd = -1;         // read-write descriptor on it
};

struct run_state {
  TempFile temp_output;  // the result of the current patch
  TempFile temp_input;   // Plan B records
  TempFile temp_reject;  // rejected hunks of the current patch
  TempFile temp_patch;   // the patch when read from standard input
  std::string tmpdir;    // directory of the temporary files
  int argc = 0;          // remaining_args: count not yet parsed
  char **argv = nullptr; // remaining_args: vector not yet parsed
  int saved_argc = 0;    // saved_args, as the parser was last entered
  char **saved_argv = nullptr;
  Name origfile;         // slot 0: the file to patch
  Name patchfile;        // slot 1: the patch file
  int operand_count = 0; // slots filled through -i and operands
  int run_status = 0;    // exit status so far
};
extern run_state run;

struct patch_state {
  int patch_kind = PATCH_NONE;     // kind of the current patch
  bool reversed_now = false;       // applied reversed
  bool skip_patch = false;         // the rest of the patch is not applied
  Name prereq_word;                // the word of a "Prereq:" line
  bool may_create_file = false;    // the file may be created when missing
  Name out_file;                   // where the result goes
  std::string rej_name;            // the reject file name, empty = not chosen
  bool memory_exhausted = false;   // an allocation failed under Plan A
  bool plan_a_active = true;       // the input is held by Plan A
  int64_t placement_offset = 0;    // offset found for the hunks so far
  int64_t consumed_lines = 0;      // input lines already written or dropped
  int64_t input_line_count = 0;    // lines in the loaded input
  bool input_lacks_final_newline = false;  // the input's last line has no newline
  FILE *output_stream = nullptr;   // on temp_output
  FILE *reject_stream = nullptr;   // on temp_reject
  bool warn_missing_line = true;   // the "No such line" note may still be given
  int hunk_count = 0;              // hunks of this patch seen so far
  int failed_count = 0;            // hunks of this patch failed or ignored
};
extern patch_state state;

// ---- messages, questions, signals, names, exit ----
void print_note(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void die(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void die_with_errno(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void exit_patch(int status);
// Asks a question on the terminal; the answer is left in `answer`. False when no answer could
// be read (no terminal, end of file), the answer then being empty.
bool ask_user(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
extern std::string answer;
void set_signal_handlers(bool rearm);
void ignore_hangup_interrupt();
void remove_temp_files();
[[noreturn]] void print_version();
// The file name in a header line's text; from_patch names are refused when they could reach
// outside the working directory.
Name fetchname(const char *text, bool &exists, int strip, bool from_patch = true);
bool file_exists(const std::string &name);

// ---- temporary files ----
void make_temp_file(TempFile &file);
void renew_temp_file(TempFile &file);  // a fresh empty file under a new name
// Leaves the file where it is, holding the only copy of a result, and renews the slot.
void keep_temp_file(TempFile &file);
FILE *open_temp_for_writing(TempFile &file);  // truncated, on a duplicate descriptor

// ---- patch-file reader ----
extern FILE *patch_file;
extern int64_t patch_size;
extern int64_t patch_line_number;
extern int patch_indent;
void open_patch_source(const Name &name);
void set_next_scan(int64_t offset, int64_t line);
bool find_next_patch();

// ---- hunk store ----
void reset_patch_state();
bool read_next_hunk();
bool reverse_hunk();
// Reads one patch line into the line buffer, the indentation stripped; -1 at end of file.
ssize_t pgetline();
extern char *line_buffer;     // the shared line buffer, terminated
extern size_t line_len;    // length of the line in it
int64_t parse_line_number(const char *text, const char **end);
bool skip_missing_newline_marker();
int64_t hunk_start_line();
int64_t hunk_old_first();
int64_t hunk_old_count();
int64_t hunk_new_first();
int64_t hunk_new_count();
int64_t hunk_last_index();
int64_t hunk_context();
size_t hunk_line_length(int64_t i);
char hunk_line_kind(int64_t i);
const std::string &hunk_line_text(int64_t i);
// The stored part of line i: its text over its length.
std::string_view hunk_line(int64_t i);

// ---- input file ----
void load_input_file(const Name &name);
// Line `line` with its newline (always present), or an empty view with a null data pointer.
std::string_view input_line(int64_t line, int slot);
// Lines first..last as one span of the mapping (Plan A), or an empty view.
std::string_view input_span(int64_t first, int64_t last);
void release_input_file();

// ---- placement ----
void apply_hunks();  // the hunk loop of one patch
void copy_input_until(int64_t line, bool to_end);

// ---- output, rejects, backups ----
void finish_patch();
void write_reject_hunk();
int move_output_file(TempFile &from, const std::string &to);
// Moves the result to the output file; returns where it is (the kept temporary file if the
// move failed, which fails the run).
std::string install_result();
int parse_backup_type(const char *word);
void create_parent_dirs(const std::string &name, bool all_but_last);
void set_result_mode(const std::string &name);

// ---- ed scripts ----
void apply_ed_script();
void free_ed_lines();

}  // namespace patch
