// The patch-file reader: finds the next patch, recognises its kind and indentation, takes the
// file names from its header lines and chooses the file to patch.
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "patch/patch.h"

namespace patch {

// Opens the patch, or a copy of standard input, and searches it for one patch at a time.
// open_patch_source sets the stream, its size and the first scan position; each find_next_patch
// call starts at the position last given to set_next_scan. A successful search leaves patch_file
// at the start of the patch body, with patch_line_number and patch_indent matching, ready for the
// hunk reader.
FILE *patch_file = nullptr;
int64_t patch_size = 0;
int64_t patch_line_number = 0;
int patch_indent = 0;

namespace {

// Byte offset and line number, counted from 1, of the same spot, so they must move together.
// Offset 0 doubles as the sign of the first search.
int64_t next_scan_offset = 0;
int64_t next_scan_line = 1;
// Stands in when no file could be chosen: taken over under -f or -t, and used as the name when the
// user skips the patch.
Name best_guess_name;

struct HeaderName {
  Name path;
  bool exists = false;
};
// This order is also the precedence in choose_posix_name, so renumbering changes which file is
// picked.
enum { OLD_NAME = 0, NEW_NAME = 1, INDEX_NAME = 2 };

const char *kind_phrase(int kind)
{
  // Indexed by PatchKind, so the order must follow that enum.
  static const char *const phrases[] = {
      "", "a context diff", "a normal diff", "an ed script", "a new-style context diff",
      "a unified diff"};
  return kind >= 0 && kind <= PATCH_UNIFIED ? phrases[kind] : "";
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first name whose file exists wins, in the order old, new, index. assume_exists does not
// admit missing files here; it only turns off the fallback to the new name of a creating patch.
Name choose_posix_name(HeaderName names[3], bool assume_exists)
{
  for (int i = OLD_NAME; i <= INDEX_NAME; i++)
    if (names[i].path && names[i].exists)
      return names[i].path;
  if (state.may_create_file && !assume_exists && names[NEW_NAME].path)
    return names[NEW_NAME].path;
  return std::nullopt;
}

// Counts runs of slashes, so doubled slashes add no depth: "a//b/c" gives 2, just as "a/b/c" does.
size_t component_count(const std::string &name)
{
  size_t runs = 0;
  for (size_t i = 0; i < name.size(); i++)
    if (name[i] == '/' && (i == 0 || name[i - 1] != '/'))
      runs++;
  return runs;
}

// "src/a.c" gives 3; a name ending in a slash gives 0.
size_t last_component_length(const std::string &name)
{
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name.size() : name.size() - slash - 1;
}

// Prefers the fewest directories, then the shortest last component, then the shortest whole name.
// Between "lib/b.c" and "a/b.c" the first two measures tie at 1 and 3, and length 5 beats 7. With
// assume_exists, missing files compete too.
Name choose_best_name(HeaderName names[3], bool assume_exists)
{
  const int order[3] = {INDEX_NAME, NEW_NAME, OLD_NAME};
  int best = -1;
  size_t best_components = 0, best_base = 0, best_length = 0;
  for (int i : order) {
    if (!names[i].path || !(names[i].exists || assume_exists))
      continue;
    const std::string &name = *names[i].path;
    size_t components = component_count(name);
    size_t base = last_component_length(name);
    size_t length = name.size();
    // The final <= lets a later candidate win a full tie, so the old name beats the new one, and
    // both beat the index name.
    bool better = best == -1 || components < best_components ||
                  (components == best_components &&
                   (base < best_base || (base == best_base && length <= best_length)));
    if (better) {
      best = i;
      best_components = components;
      best_base = base;
      best_length = length;
    }
  }
  if (best != -1)
    return names[best].path;
  if (state.may_create_file && names[NEW_NAME].path)
    return names[NEW_NAME].path;
  return std::nullopt;
}

// Counts the indentation of a line; returns the position of its text.
const char *skip_indent(const char *s, int &indent)
{
  indent = 0;
  // An X counts as one column, like a space. A tab moves to the next multiple of 8: from column 3
  // it adds 5, from column 8 it adds 8. The terminating null ends the loop.
  for (;; s++) {
    if (*s == ' ' || *s == 'X')
      indent++;
    else if (*s == '\t')
      indent += 8 - indent % 8;
    else
      return s;
  }
}

}  // namespace

void open_patch_source(const Name &name)
{
  if (!name || name->empty() || *name == "-") {
    // Standard input is copied so that the patch can be read again and sought in.
    int fd = dup(run.temp_patch.fd);
    FILE *copy = fd == -1 ? nullptr : fdopen(fd, "w+");
    if (copy == nullptr)
      die_with_errno("can't create %s", run.temp_patch.name.c_str());
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
      if (std::fwrite(buffer, 1, got, copy) != got)
        die_with_errno("can't create %s", run.temp_patch.name.c_str());
    // Flushed before fstat below, or patch_size would miss bytes still in the stream's buffer.
    if (std::fflush(copy) != 0)
      die_with_errno("can't create %s", run.temp_patch.name.c_str());
    std::rewind(copy);
    patch_file = copy;
  } else {
    patch_file = std::fopen(name->c_str(), "r");
    if (patch_file == nullptr)
      die_with_errno("patch file %s not found", name->c_str());
  }
  struct stat st;
  if (fstat(fileno(patch_file), &st) == -1)
    die_with_errno("can't stat %s", name ? name->c_str() : run.temp_patch.name.c_str());
  patch_size = st.st_size;
  set_next_scan(0, 1);
}

void set_next_scan(int64_t offset, int64_t line)
{
  next_scan_offset = offset;
  next_scan_line = line;
}

// Scans for header names and the first sign of a hunk, picks the file, echoes the leading text,
// then seeks to the patch. False means no further patch; true is also returned for a patch to be
// skipped, with state.skip_patch set.
bool find_next_patch()
{
  // The test for 0 lets an empty patch file go through the scan, so it is reported as holding no
  // patch instead of "done".
  if (next_scan_offset != 0 && next_scan_offset >= patch_size) {
    if (settings.notes_enabled)
      print_note("done\n");
    return false;
  }
  if (settings.notes_enabled)
    print_note("Hmm...");
  state.may_create_file = false;
  HeaderName names[3];
  if (fseeko(patch_file, next_scan_offset, SEEK_SET) != 0)
    die_with_errno("can't seek in the patch file");
  // One less than the line to be read, because pgetline advances the count.
  patch_line_number = next_scan_line - 1;

  patch_indent = 0;  // the search reads lines raw
  int64_t this_offset = 0, previous_offset = next_scan_offset;
  int64_t this_line = next_scan_line - 1;
  bool previous_was_command = false, previous_was_stars = false, git_form = false;
  // An ed script is recognised only after its first command, at a "." line or at end of file, so
  // the place of that command is kept.
  int64_t first_command_offset = -1, first_command_line = 0;
  int first_command_indent = 0;
  int found_kind = PATCH_NONE;
  int64_t start_offset = 0, start_line = 0;

  for (;;) {
    int64_t offset = ftello(patch_file);
    ssize_t length = pgetline();
    if (length < 0)
      break;
    previous_offset = this_offset;
    this_offset = offset;
    this_line = patch_line_number;
    int indent;
    const char *s = skip_indent(line_buffer, indent);

    const char *t = s;
    while (is_digit(static_cast<unsigned char>(*t)) || *t == ',')
      t++;
    // Digits and commas followed by a, c or d, as in "12,14c12,15" or "5d"; both normal diffs and
    // ed scripts have such lines.
    bool is_command = is_digit(static_cast<unsigned char>(*s)) && (*t == 'a' || *t == 'c' || *t == 'd');
    if (is_command && first_command_offset == -1) {
      first_command_offset = this_offset;
      first_command_line = this_line;
      first_command_indent = indent;
    }

    // After a row of stars, "*** " starts a hunk range such as "*** 1,5 ****", not a file name.
    if (std::strncmp(s, "*** ", 4) == 0 && !previous_was_stars) {
      names[OLD_NAME].path = fetchname(s + 4, names[OLD_NAME].exists, settings.strip_count);
    } else if (std::strncmp(s, "--- ", 4) == 0) {
      // In git form without -p the "a/" is skipped as well: "--- a/src/x.c" yields "src/x.c". "---
      // /dev/null" does not match and skips only 4.
      int skip = git_form && settings.strip_count == strip_not_given && std::strncmp(s, "--- a/", 6) == 0 ? 6 : 4;
      names[NEW_NAME].path = fetchname(s + skip, names[NEW_NAME].exists, settings.strip_count);
    } else if (std::strncmp(s, "+++ ", 4) == 0) {
      int skip = git_form && settings.strip_count == strip_not_given && std::strncmp(s, "+++ b/", 6) == 0 ? 6 : 4;
      // The slots follow context diffs, where "---" is the new file. In a unified diff it is the
      // old one, so both names sit in the wrong slot until the swap at "@@ -".
      names[OLD_NAME].path = fetchname(s + skip, names[OLD_NAME].exists, settings.strip_count);
    } else if (std::strncmp(s, "Index:", 6) == 0) {
      names[INDEX_NAME].path = fetchname(s + 6, names[INDEX_NAME].exists, settings.strip_count);
    } else if (std::strncmp(s, "Prereq:", 7) == 0) {
      const char *w = s + 7;
      while (is_space(static_cast<unsigned char>(*w)))
        w++;
      const char *e = w;
      while (*e != '\0' && !is_space(static_cast<unsigned char>(*e)))
        e++;
      if (e != w)
        state.prereq_word = std::string(w, size_t(e - w));
    } else if (std::strncmp(s, "diff --git a/", 13) == 0) {
      git_form = true;
    }

    // A kind already set limits the tests below to that kind; PATCH_NONE lets them all run.
    int kind = state.patch_kind;
    if (first_command_offset != -1 && (kind == PATCH_NONE || kind == PATCH_ED) && std::strcmp(s, ".\n") == 0) {
      found_kind = PATCH_ED;
      start_offset = first_command_offset;
      start_line = first_command_line;
      patch_indent = indent;
      break;
    }
    if ((kind == PATCH_NONE || kind == PATCH_UNIFIED) && std::strncmp(s, "@@ -", 4) == 0) {
      found_kind = PATCH_UNIFIED;
      start_offset = this_offset;
      start_line = this_line;
      patch_indent = indent;
      // An old range of "0,0" means the old file is empty, so the patch may create it.
      if (std::strncmp(s + 4, "0,0", 3) == 0)
        state.may_create_file = true;
      std::swap(names[OLD_NAME], names[NEW_NAME]);
      break;
    }
    if ((kind == PATCH_NONE || kind == PATCH_CONTEXT) && previous_was_stars && std::strncmp(s, "*** ", 4) == 0) {
      const char *end;
      int64_t first = parse_line_number(s + 4, &end);
      if (first == 0)
        state.may_create_file = true;
      size_t n = std::strlen(s);
      if (n > 0 && s[n - 1] == '\n')
        n--;
      // "*** 1,5 ****" ends in a star and is new-style; a bare "*** 1,5" is the older form.
      bool starred = n > 0 && s[n - 1] == '*';
      found_kind = starred ? PATCH_NEW_CONTEXT : PATCH_CONTEXT;
      // The hunk begins at the row of stars, one line before the range that identified it.
      start_offset = previous_offset;
      start_line = this_line - 1;
      patch_indent = indent;
      break;
    }
    if ((kind == PATCH_NONE || kind == PATCH_NORMAL) && previous_was_command &&
        (std::strncmp(s, "< ", 2) == 0 || std::strncmp(s, "> ", 2) == 0)) {
      found_kind = PATCH_NORMAL;
      start_offset = previous_offset;
      start_line = this_line - 1;
      patch_indent = indent;
      break;
    }
    // Updated after the tests, which need these flags to describe the line before.
    previous_was_command = is_command;
    previous_was_stars = std::strncmp(s, "********", 8) == 0;
  }
  // A script of deletions alone has no "." line, so a command seen before end of file is enough.
  if (found_kind == PATCH_NONE && first_command_offset != -1) {
    found_kind = PATCH_ED;
    start_offset = first_command_offset;
    start_line = first_command_line;
    patch_indent = first_command_indent;
  }

  if (!run.origfile) {
    if (settings.posix_mode) {
      run.origfile = choose_posix_name(names, false);
    } else {
      // The index name counts only when no header line gave a name.
      if (names[OLD_NAME].path || names[NEW_NAME].path)
        names[INDEX_NAME].path.reset();
      run.origfile = choose_best_name(names, false);
    }
  }
  if (run.origfile)
    best_guess_name = run.origfile;
  else if (!state.may_create_file)
    best_guess_name = settings.posix_mode ? choose_posix_name(names, true) : choose_best_name(names, true);
  else
    best_guess_name.reset();

  // Narrows later searches to this kind unless the field is reset in between.
  state.patch_kind = found_kind;
  if (found_kind == PATCH_NONE) {
    if (next_scan_offset == 0)
      print_note("  I can't seem to find a patch in there anywhere.\n");
    else if (settings.notes_enabled)
      print_note("  Ignoring the trailing garbage.\ndone\n");
    return false;
  }
  if (settings.notes_enabled) {
    print_note("  %sooks like %s to me...\n", next_scan_offset == 0 ? "L" : "The next patch l",
               kind_phrase(found_kind));
    if (patch_indent != 0)
      print_note("(Patch is indented %d space%s.)\n", patch_indent, patch_indent == 1 ? "" : "s");
  }

  if (start_offset < next_scan_offset)
    die("Internal error: seek %lld>%lld\n", static_cast<long long>(next_scan_offset),
        static_cast<long long>(start_offset));
  int found_indent = patch_indent;
  if (fseeko(patch_file, next_scan_offset, SEEK_SET) != 0)
    die_with_errno("can't seek in the patch file");
  if (start_offset > next_scan_offset && settings.notes_enabled) {
    print_note("The text leading up to this was:\n--------------------------\n");
    // Echoes the lines as they stand in the file; the found indentation is put back afterwards for
    // the hunk reader.
    patch_indent = 0;
    while (ftello(patch_file) < start_offset) {
      if (pgetline() < 0)
        die("Unexpected end of file\n");
      std::fputc('|', stdout);
      std::fwrite(line_buffer, 1, line_len, stdout);
    }
    print_note("--------------------------\n");
    patch_indent = found_indent;
  }
  if (fseeko(patch_file, start_offset, SEEK_SET) != 0)
    die_with_errno("can't seek in the patch file");
  // The scan and the echo both moved the count, so it is set again to match the seek.
  patch_line_number = start_line - 1;

  while (!run.origfile) {
    if (settings.force_apply || settings.batch_mode) {
      print_note("No file to patch.  Skipping...\n");
      run.origfile = best_guess_name;
      state.skip_patch = true;
      return true;
    }
    ask_user("File to patch: ");
    // Stays false on an empty answer, which leads straight to the skip question.
    bool exists = false;
    if (!answer.empty()) {
      best_guess_name = answer;
      run.origfile = fetchname(answer.c_str(), exists, 0, false);
    }
    if (!exists) {
      bool have_guess = best_guess_name && !best_guess_name->empty();
      bool answered = ask_user("No file found--skip this patch? [%c] ", have_guess ? 'n' : 'y');
      // With a guess, only an answer starting with y skips; without one, everything but n does. An
      // empty answer thus takes the default shown in the brackets.
      bool skip = !((!answer.empty() && answer[0] == 'n') ||
                    (have_guess && (answer.empty() || answer[0] != 'y')));
      // Without a terminal asking again cannot help: the dialogue ends here.
      if (!answered)
        skip = true;
      if (skip) {
        if (settings.notes_enabled)
          print_note("Skipping patch...\n");
        bool guess_exists = false;
        run.origfile = best_guess_name ? fetchname(best_guess_name->c_str(), guess_exists, 0, false)
                                       : std::nullopt;
        state.skip_patch = true;
        return true;
      }
      // fetchname may have returned a name whose file is missing, and that would end the loop.
      run.origfile.reset();  // ask again
    }
  }
  return true;
}

}  // namespace patch
