// Finishing a patch: the rest of the input, the result moved over the old file after its
// backup, the rejects in their two forms, backup names and the creation of directories.
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compat/err.h"
#include "patch/patch.h"

namespace patch {

namespace {

// Upper limit for a backup name, counting a closing NUL: 4095 characters pass, 4096 end the run.
constexpr size_t name_buffer_size = 4096;

struct VersionWord {
  const char *word;
  int mode;
};
// Each mode has two spellings. parse_backup_type also accepts unambiguous abbreviations, so a new
// word can make an existing abbreviation ambiguous.
const VersionWord version_words[] = {
    {"never", BACKUP_SIMPLE}, {"simple", BACKUP_SIMPLE},     {"nil", BACKUP_EXISTING},
    {"existing", BACKUP_EXISTING}, {"t", BACKUP_NUMBERED}, {"numbered", BACKUP_NUMBERED},
};

// write may take only part of the data, so it is repeated from where it stopped. On false, errno
// is set even when write returned 0 without an error, because callers print it.
bool write_all(int fd, const char *data, size_t size)
{
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put <= 0) {
      if (put < 0 && errno == EINTR)
        continue;
      if (put == 0)
        errno = EIO;
      return false;
    }
    data += put;
    size -= size_t(put);
  }
  return true;
}

// Copies everything readable from `in` at offset 0 on to `out`; false on a read or write error.
bool copy_descriptor(int in, int out)
{
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    // open_temp_for_writing duplicates the descriptor, and duplicates share one file position,
    // which writing has left at the end. pread ignores that position, so no seek is needed.
    ssize_t got = pread(in, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (got == 0)
      return true;
    if (!write_all(out, buffer, size_t(got)))
      return false;
    offset += got;
  }
}

// Copies the open file `in` to a new file `to`. A failed copy is reported, never fatal, so that
// the complete source is kept.
int copy_file_to(int in, const std::string &to)
{
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out == -1)
    return -1;
  bool ok = copy_descriptor(in, out);
  // close may overwrite errno, and the caller's message needs the error that stopped the copy.
  int saved = errno;
  // Some write errors only show up at close. They count as a failure, but don't replace an earlier
  // error.
  if (close(out) == -1 && ok) {
    ok = false;
    saved = errno;
  }
  errno = saved;
  return ok ? 0 : -1;
}

int copy_named_file_to(const std::string &from, const std::string &to)
{
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in == -1)
    die_with_errno("internal error, can't reopen %s", from.c_str());
  int result = copy_file_to(in, to);
  int saved = errno;
  close(in);
  errno = saved;
  return result;
}

// Compares device and inode rather than spelling, so two names for one file are recognised. A name
// that can't be examined counts as different.
bool same_file(const std::string &name, dev_t dev, ino_t ino)
{
  struct stat st;
  return stat(name.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// Simple mode appends the suffix. Otherwise the directory is searched for numbered backups and the
// next number is used: with b.c.~1~ and b.c.~3~ present, b.c gets b.c.~4~. Existing mode goes back
// to the suffix when no numbered backup is found.
Name backup_file_name(const std::string &file)
{
  if (settings.backup_mode == BACKUP_SIMPLE)
    return file + settings.backup_ext;
  size_t slash = file.rfind('/');
  std::string directory = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  int highest = 0;
  if (DIR *dir = opendir(directory.c_str())) {
    while (struct dirent *entry = readdir(dir)) {
      const char *name = entry->d_name;
      // The first comparison proves the entry is at least as long as the base name, so the second
      // may start reading after it.
      if (std::strncmp(name, base.c_str(), base.size()) != 0 || std::strncmp(name + base.size(), ".~", 2) != 0)
        continue;
      const char *digits = name + base.size() + 2;
      const char *p = digits;
      while (*p >= '0' && *p <= '9')
        p++;
      // Requires at least one digit and then exactly one closing tilde, which leaves out names
      // such as b.c.~1~.orig.
      if (p == digits || std::strcmp(p, "~") != 0)
        continue;
      // A number too large for an int cannot be the highest one made here: ignore it.
      errno = 0;
      long number = std::strtol(digits, nullptr, 10);
      // Stopping at INT_MAX - 1 leaves room for the + 1 that forms the new name.
      if (errno == 0 && number <= INT_MAX - 1 && number > highest)
        highest = int(number);
    }
    closedir(dir);
  }
  if (settings.backup_mode == BACKUP_EXISTING && highest == 0)
    return file + settings.backup_ext;
  return file + ".~" + std::to_string(highest + 1) + "~";
}

// Moves the old file aside. Returns 0 also when backups are off or there is no old file, so
// callers read it as "go ahead"; -1 comes with errno set.
int backup_original(const std::string &orig)
{
  struct stat st;
  if (settings.backup_mode == BACKUP_NONE || stat(orig.c_str(), &st) == -1)
    return 0;
  std::string backup;
  if (settings.backup_prefix) {
    // A prefix takes precedence over the mode's suffix or number. It goes before the whole path,
    // so "old/" and "src/a.c" give "old/src/a.c".
    backup = *settings.backup_prefix + orig;
    if (backup.size() >= name_buffer_size)
      die("filename %s too long for buffer\n", settings.backup_prefix->c_str());
  } else {
    Name name = backup_file_name(orig);
    if (!name)
      die("out of memory\n");
    if (name->size() >= name_buffer_size)
      die("filename %s too long for buffer\n", name->c_str());
    backup = *name;
  }
  // On a file system that ignores case the backup name may be the file itself.
  while (same_file(backup, st.st_dev, st.st_ino)) {
    size_t start = backup.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    size_t i = start;
    while (i < backup.size() && !(backup[i] >= 'a' && backup[i] <= 'z'))
      i++;
    if (i < backup.size())
      backup[i] = char(backup[i] - 'a' + 'A');
    else if (start < backup.size())
      backup.erase(start, 1);
    else
      break;
  }
  if (settings.debug_bits & DEBUG_MOVES)
    print_note("Moving %s to %s.\n", orig.c_str(), backup.c_str());
  if (rename(orig.c_str(), backup.c_str()) == 0)
    return 0;
  // rename can't cross file systems, so the contents are copied instead. The original then stays
  // in place until the result replaces it.
  if (errno == EXDEV)
    return copy_named_file_to(orig, backup);
  return -1;
}

void report_bad_backup_type(const char *word, int code)
{
  std::fprintf(stderr, "patch: %s %s `%s'\n", code == -1 ? "invalid" : "ambiguous", "version control type", word);
}

// Creates a path from the top down: "a/b/c" checks a, then a/b, then a/b/c, making what is
// missing. Repeated slashes count as one, and a component that exists but isn't a directory is an
// error.
int make_path(const std::string &path)
{
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/')
      i++;
    if (i >= path.size())
      break;
    while (i < path.size() && path[i] != '/')
      i++;
    std::string prefix = path.substr(0, i);
    struct stat st;
    if (stat(prefix.c_str(), &st) == -1) {
      // EEXIST is accepted, because another process may create the directory between stat and
      // mkdir.
      if (errno != ENOENT || (mkdir(prefix.c_str(), 0777) == -1 && errno != EEXIST)) {
        compat::warn("%s", prefix.c_str());
        return -1;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      // stat succeeded, so errno has to be set by hand for the warning to give the reason.
      errno = ENOTDIR;
      compat::warn("%s", prefix.c_str());
      return -1;
    }
  }
  return 0;
}

// The mark is passed in rather than taken from the hunk, since a unified reject writes changed
// lines as - or +.
void write_reject_line(char kind, int64_t i)
{
  std::string_view text = hunk_line(i);
  std::fputc(kind, state.reject_stream);
  std::fwrite(text.data(), 1, text.size(), state.reject_stream);
  if (text.empty() || text.back() != '\n')
    std::fputs("\n\\ No newline at end of file\n", state.reject_stream);
}

// Merges the two halves of a stored hunk into one list. The old lines lie before the '=' entry and
// the new ones after it, with i and j walking through them in step. Old "a", changed "b" and new
// "a", changed "c" come out as " a", "-b", "+c".
void write_unified_reject()
{
  FILE *out = state.reject_stream;
  // Shifts the line numbers by the offset at which hunks were placed, so the reject matches the
  // file as it now stands.
  int64_t old_first = hunk_old_first() + state.placement_offset;
  int64_t new_first = hunk_new_first() + state.placement_offset;
  int64_t n_old = hunk_old_count(), n_new = hunk_new_count();
  int64_t last = hunk_last_index();
  int64_t s = 0;
  while (s <= last && hunk_line_kind(s) != '=')
    s++;
  if (s > last) {
    std::fputs("malformed hunk: no split found\n", out);
    return;
  }
  std::fprintf(out, "@@ -%ld,%ld +%ld,%ld @@\n", n_old == 0 ? 0 : old_first, n_old, new_first, n_new);
  int64_t i = 0, j = s + 1;
  while (i < s || j <= last) {
    char k1 = i < s ? hunk_line_kind(i) : 0;
    char k2 = j <= last ? hunk_line_kind(j) : 0;
    if (k1 == '-') {
      write_reject_line('-', i++);
    } else if (k1 == ' ' && k2 == ' ') {
      // Context is present in both halves but written once, so both positions move on.
      write_reject_line(' ', i++);
      j++;
    } else if (k1 == '!' && k2 == '!') {
      // A changed block is written with all its old lines first and then all its new ones, as
      // unified diffs expect.
      while (i < s && hunk_line_kind(i) == '!')
        write_reject_line('-', i++);
      while (j <= last && hunk_line_kind(j) == '!')
        write_reject_line('+', j++);
    } else if (k1 == '*') {
      // The header entry of the old half has no counterpart here, because the @@ line already
      // carries its numbers.
      i++;
    } else if (k2 == '+' || k2 == ' ') {
      write_reject_line(k2, j++);
    } else {
      // The halves don't fit together. The reject file gets the positions and the lines concerned,
      // and the merge stops, as neither index would advance.
      std::fprintf(out, "internal error on (%ld %ld %ld)\n", i, s, j);
      if (i < s)
        write_reject_line(k1, i);
      if (j <= last)
        write_reject_line(k2, j);
      return;
    }
  }
}

// Context headers give the first and last line, not a count: first 5 and count 3 print "5,7",
// count 1 prints "5", and an empty range prints "0".
void write_context_header(const char *mark, int64_t first, int64_t count, const char *suffix)
{
  FILE *out = state.reject_stream;
  if (count > 0) {
    int64_t last = first + count - 1;
    if (last == first)
      std::fprintf(out, "%s %ld%s\n", mark, first, suffix);
    else
      std::fprintf(out, "%s %ld,%ld%s\n", mark, first, last, suffix);
  } else {
    std::fprintf(out, "%s 0%s\n", mark, suffix);
  }
}

void write_context_reject()
{
  FILE *out = state.reject_stream;
  bool new_style = state.patch_kind == PATCH_NEW_CONTEXT;
  const char *star_suffix = new_style ? " ****" : "";
  const char *dash_suffix = new_style ? " ----" : " -----";
  int64_t old_first = hunk_old_first() + state.placement_offset;
  int64_t new_first = hunk_new_first() + state.placement_offset;
  std::fputs("***************\n", out);
  for (int64_t i = 0; i <= hunk_last_index(); i++) {
    char kind = hunk_line_kind(i);
    switch (kind) {
    case ' ':
    case '!':
    case '+':
    case '-': {
      std::string_view text = hunk_line(i);
      std::fputc(kind, out);
      std::fputc(' ', out);
      std::fwrite(text.data(), 1, text.size(), out);
      // Every reject line ends with a newline, so that lines never run together.
      if (text.empty() || text.back() != '\n')
        std::fputs("\n\\ No newline at end of file\n", out);
      break;
    }
    case '*':
      write_context_header("***", old_first, hunk_old_count(), star_suffix);
      break;
    case '=':
      write_context_header("---", new_first, hunk_new_count(), dash_suffix);
      break;
    // This entry supplies its own complete text, so no mark is put in front.
    case '\n':
      std::fwrite(hunk_line_text(i).data(), 1, hunk_line_text(i).size(), out);
      break;
    default:
      die("fatal internal error in abort_context_hunk\n");
    }
  }
}

}  // namespace

// Only unified patches get unified rejects; the other kinds that reach this point, normal diffs
// among them, use the context form.
void write_reject_hunk()
{
  if (state.patch_kind == PATCH_UNIFIED)
    write_unified_reject();
  else
    write_context_reject();
}

// Returns the name under which the result can really be found: the requested one, or the temporary
// file if the move failed. The temporary name is saved before keep_temp_file, which replaces it
// with a new file's name so that the clean-up at exit spares the old one.
std::string install_result()
{
  const std::string &out = *state.out_file;
  std::string result = out;
  if (move_output_file(run.temp_output, out) == -1) {
    result = run.temp_output.name;
    set_result_mode(result);
    keep_temp_file(run.temp_output);
    // The result is not where it was asked for: the run must not end as a success.
    run.run_status = std::max(run.run_status, 1);
  } else if (out != "-") {
    set_result_mode(result);
  }
  return result;
}

// Serves both results and rejects, so an existing reject file is backed up by the same rules. On
// -1 the output is still in the temporary file, and the caller must keep it.
int move_output_file(TempFile &from, const std::string &to)
{
  if (to == "-") {
    if (settings.debug_bits & DEBUG_MOVES)
      print_note("Moving %s to stdout.\n", from.name.c_str());
    // The copy writes straight to the descriptor, so text still buffered in stdout has to go out
    // first.
    std::fflush(stdout);
    if (!copy_descriptor(from.fd, STDOUT_FILENO))
      die_with_errno("write failed");
    return 0;
  }
  // Backing up comes first, because the rename below would replace the old file.
  if (backup_original(to) == -1) {
    print_note("Can't backup %s, output is in %s: %s\n", to.c_str(), from.name.c_str(), std::strerror(errno));
    return -1;
  }
  if (settings.debug_bits & DEBUG_MOVES)
    print_note("Moving %s to %s.\n", from.name.c_str(), to.c_str());
  if (rename(from.name.c_str(), to.c_str()) == 0) {
    // The name now belongs to the result: the next patch needs a fresh temporary file.
    from.name.clear();
    renew_temp_file(from);
    return 0;
  }
  // After a copy the temporary file still belongs to the program and is truncated for the next
  // patch, so it needn't be renewed.
  if (errno == EXDEV && copy_file_to(from.fd, to) == 0)
    return 0;
  print_note("Can't create %s, output is in %s: %s\n", to.c_str(), from.name.c_str(), std::strerror(errno));
  return -1;
}

// The temporary file was made by mkstemp with access for its owner only, so a renamed result needs
// the input file's mode. A failure here is ignored.
void set_result_mode(const std::string &name)
{
  chmod(name.c_str(), settings.result_mode);
}

// Order matters: copy the remaining input, close the output so that its buffer reaches the file,
// install the result, then close and move the rejects.
void finish_patch()
{
  if (!state.skip_patch) {
    if (settings.debug_bits & DEBUG_LINE_COUNTS)
      print_note("il=%ld lfl=%ld\n", state.input_line_count, state.consumed_lines);
    if (state.input_line_count > 0)
      copy_input_until(state.input_line_count, true);
    if (state.output_stream != nullptr) {
      // fclose frees the stream, so earlier write errors are read first; fclose itself can also
      // fail while flushing.
      bool failed = std::ferror(state.output_stream) != 0;
      if (std::fclose(state.output_stream) != 0)
        failed = true;
      state.output_stream = nullptr;
      if (failed)
        die_with_errno("can't write %s", run.temp_output.name.c_str());
    }
  }
  // Hangup and interrupt are held off while files are swapped, so that they can't strike between
  // the backup and the new file. The handlers return at the end, with the current temporary names.
  ignore_hangup_interrupt();
  if (!state.skip_patch && !settings.trial_run) {
    const std::string &out = *state.out_file;
    std::string result = install_result();
    struct stat st;
    if (out != "-" && settings.drop_empty_result && stat(result.c_str(), &st) == 0 && st.st_size == 0) {
      if (settings.notes_enabled)
        print_note("Removing %s (empty after patching).\n", result.c_str());
      unlink(result.c_str());
    }
  }
  if (state.reject_stream != nullptr) {
    std::fclose(state.reject_stream);
    state.reject_stream = nullptr;
  }
  if (state.failed_count != 0) {
    std::string out = state.out_file ? *state.out_file : std::string("Oops");
    if (state.rej_name.empty()) {
      // ".rej" takes 4 characters and the closing NUL 1, hence the 5.
      if (out.size() + 1 > rej_name_size || out.size() + 5 > rej_name_size)
        die("filename %s is too long\n", out.c_str());
      state.rej_name = out + ".rej";
    }
    const char *word = state.skip_patch ? "ignored" : "failed";
    // A trial run only reports the count; the rejects stay in the temporary file and go with it at
    // exit.
    if (settings.trial_run) {
      print_note("%d out of %d hunks %s\n", state.failed_count, state.hunk_count, word);
    } else {
      print_note("%d out of %d hunks %s--saving rejects to %s\n", state.failed_count, state.hunk_count, word,
                 state.rej_name.c_str());
      // If the rejects can't be moved, their temporary file is left behind under the name already
      // printed.
      if (move_output_file(run.temp_reject, state.rej_name) == -1)
        keep_temp_file(run.temp_reject);
    }
    run.run_status = 1;
  }
  set_signal_handlers(true);
}

// Accepts any unambiguous beginning of a word: "nu" means numbered, while "n" fits never, nil and
// numbered and ends the run with status 2. A null or empty word means existing.
int parse_backup_type(const char *word)
{
  if (word == nullptr || *word == '\0')
    return BACKUP_EXISTING;
  size_t length = std::strlen(word);
  int match = -1;
  bool ambiguous = false;
  for (int i = 0; i < int(sizeof version_words / sizeof version_words[0]); i++) {
    if (std::strncmp(word, version_words[i].word, length) != 0)
      continue;
    // The first length characters already agree, so equal length means an exact match, which wins
    // over any ambiguity found so far.
    if (std::strlen(version_words[i].word) == length) {
      match = i;
      ambiguous = false;
      break;
    }
    if (match == -1)
      match = i;
    else
      ambiguous = true;
  }
  if (match == -1 || ambiguous) {
    report_bad_backup_type(word, match == -1 ? -1 : -2);
    exit_patch(2);
  }
  return version_words[match].mode;
}

// With all_but_last, "a/b/c.c" creates a and a/b, and a name without a slash needs nothing.
// Without it, the whole name is taken as a directory. Failure is fatal.
void create_parent_dirs(const std::string &name, bool all_but_last)
{
  std::string path = name;
  if (all_but_last) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
      return;
    path.resize(slash);
  }
  if (make_path(path) == -1)
    die_with_errno("creation of %s failed", path.c_str());
}

}  // namespace patch
