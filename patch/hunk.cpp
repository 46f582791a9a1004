// The hunk parser and the hunk store: every kind of hunk is read into one layout, an old half
// and a new half, each with its header entry and its lines.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "patch/patch.h"

namespace patch {

// Reads hunks from the patch stream, one at a time, into a shared table that the accessors then
// expose. read_next_hunk clears the table, picks a reader by state.patch_kind and swaps the halves
// when the patch is applied in reverse. The readers take their lines from pgetline, which reuses
// one buffer, so text needed later must be stored before the next read. When no hunk starts at the
// current place, a reader hands the offset to set_next_scan and returns false; malformed input
// ends in die. The next read replaces what the accessors refer to.
char *line_buffer = nullptr;
size_t line_len = 0;

namespace {

size_t line_buffer_size = 0;

struct HunkEntry {
  std::string text;  // the line without its prefix, or the whole line for headers
  size_t length;     // the length that counts when matching; may be shorter than the text
  char kind;         // ' ', '-', '+', '!', '*', '=', or '\n' for a kept blank separator
};

// With 2 old and 3 new lines the '*' header is at 0, the old lines at 1 and 2, the '=' header at 3
// and the new lines at 4 to 6. A kept blank separator moves the '=' header and the new lines up by
// one.
std::vector<HunkEntry> hunk_lines;  // index 0 .. last index
int64_t capacity = 125;          // grows by doubling, as the limits of the parser assume
int64_t old_first = 0, old_count = 0, new_first = 0, new_count = 0;
// The context and unified readers start this at 100, which stays if no change lowers it; the
// normal reader sets 0.
int64_t context_count = 0;
int64_t start_line = 0;
// What was added to a first line number to turn "after line N" of an empty range into the line
// the range stands before. Reversal moves a range between the halves and must know it: the
// unified form gives an empty new range as the line before it, and a reversed hunk that took
// that number as is would insert its lines one line too early.
int64_t old_first_shift = 0, new_first_shift = 0;

constexpr int64_t max_line_number = INT64_MAX;

[[noreturn]] void malformed()
{
  die("malformed patch at line %ld: %s", patch_line_number, line_buffer);
}

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Compares by subtraction, so the sum is never formed when it would not fit; both arguments are
// expected to be non-negative.
bool add_overflows(int64_t a, int64_t b) { return b > 0 && a > max_line_number - b; }

// Storing past the end grows the table, and entries skipped on the way have kind 0 until they are
// filled.
void store(int64_t index, std::string text, char kind)
{
  if (index >= int64_t(hunk_lines.size()))
    hunk_lines.resize(size_t(index) + 1, HunkEntry{std::string(), 0, 0});
  size_t length = text.size();
  hunk_lines[size_t(index)] = HunkEntry{std::move(text), length, kind};
}

// The text of a hunk line after its prefix of `skip` characters; a line that is only its mark
// keeps a newline, so that it is not joined to the next one.
std::string text_after(size_t skip)
{
  if (line_len <= skip)
    return line_len > 0 && line_buffer[line_len - 1] == '\n' ? std::string("\n") : std::string();
  return std::string(line_buffer + skip, line_len - skip);
}

void drop_final_newline(HunkEntry &entry)
{
  if (!entry.text.empty() && entry.text.back() == '\n') {
    entry.text.pop_back();
    entry.length = entry.text.size();
  }
}

void grow_until_above(int64_t limit)
{
  while (capacity <= limit)
    capacity *= 2;
}

bool read_context_hunk();
bool read_unified_hunk();
bool read_normal_hunk();

}  // namespace

// Returns the length left after the indent is stripped: 0 is still a line, and only -1 means that
// nothing was read. The line number moves only on success, so a caller that gives a line back must
// correct patch_line_number itself.
ssize_t pgetline()
{
  ssize_t got = getline(&line_buffer, &line_buffer_size, patch_file);
  if (got < 0) {
    // Leaves an empty string behind, so that messages quoting line_buffer do not show the previous
    // line.
    line_len = 0;
    if (line_buffer != nullptr)
      line_buffer[0] = '\0';
    return -1;
  }
  patch_line_number++;
  size_t length = size_t(got);
  if (patch_indent >= 1) {
    // Counts columns, not characters: with patch_indent 4 a leading tab goes from column 0 to 8
    // and is the one character dropped. Any other character stops the loop, so a line indented
    // less than the rest keeps its text.
    int column = 0;
    size_t skip = 0;
    while (skip < length && column < patch_indent) {
      if (line_buffer[skip] == ' ' || line_buffer[skip] == 'X')
        column++;
      else if (line_buffer[skip] == '\t')
        column += 8 - column % 8;
      else
        break;
      skip++;
    }
    // The + 1 moves the terminating null as well, which the string functions used on line_buffer
    // need.
    std::memmove(line_buffer, line_buffer + skip, length - skip + 1);
    length -= skip;
  }
  line_len = length;
  return ssize_t(length);
}

// Accepts neither a sign nor leading blanks; `end`, when given, receives the place after the last
// digit.
int64_t parse_line_number(const char *text, const char **end)
{
  if (!is_digit(static_cast<unsigned char>(*text)))
    malformed();
  const char *p = text;
  uint64_t value = 0;
  bool too_large = false;
  while (is_digit(static_cast<unsigned char>(*p))) {
    unsigned digit = unsigned(*p - '0');
    // Tests before multiplying. INT64_MAX is 9223372036854775807, so 922337203685477580 may still
    // take the digit 7, but for 8 the bound drops to 922337203685477579 and the number is too
    // large. The scan goes on so that the message can quote the whole number.
    if (value > (uint64_t(max_line_number) - digit) / 10)
      too_large = true;
    else
      value = value * 10 + digit;
    p++;
  }
  if (too_large)
    die("invalid line number at line %ld: `%.*s' is %s\n", patch_line_number, int(p - text), text,
        "too large");
  if (end != nullptr)
    *end = p;
  return int64_t(value);
}

// Peeks at the next line and consumes it only if it starts with a backslash after the indent. On
// true the callers take the newline off the line they have just stored.
bool skip_missing_newline_marker()
{
  // In an indented patch the marker is indented too.
  int64_t start = patch_indent > 0 ? ftello(patch_file) : -1;
  int column = 0;
  int c = std::getc(patch_file);
  while (column < patch_indent && (c == ' ' || c == 'X' || c == '\t')) {
    column = c == '\t' ? column + 8 - column % 8 : column + 1;
    c = std::getc(patch_file);
  }
  if (c == '\\') {
    while ((c = std::getc(patch_file)) != EOF && c != '\n') {
    }
    return true;
  }
  // An indented peek may have read several characters, more than ungetc is sure to take back, so
  // the stream is repositioned. Without an indent a single character is pushed back.
  if (start != -1)
    fseeko(patch_file, start, SEEK_SET);
  else if (c != EOF)
    std::ungetc(c, patch_file);
  return false;
}

void reset_patch_state()
{
  old_first = old_count = new_first = new_count = 0;
  hunk_lines.clear();
  patch_indent = 0;
}

int64_t hunk_start_line() { return start_line; }
int64_t hunk_old_first() { return old_first; }
int64_t hunk_old_count() { return old_count; }
int64_t hunk_new_first() { return new_first; }
int64_t hunk_new_count() { return new_count; }
// Gives -1 while the table is empty.
int64_t hunk_last_index() { return int64_t(hunk_lines.size()) - 1; }
int64_t hunk_context() { return context_count; }
// The index is not checked here, nor in hunk_line_text and hunk_line; it must lie between 0 and
// hunk_last_index().
size_t hunk_line_length(int64_t i) { return hunk_lines[size_t(i)].length; }
// Answers '^' outside the table, so a scan by kind may step past either end.
char hunk_line_kind(int64_t i)
{
  return i >= 0 && i < int64_t(hunk_lines.size()) ? hunk_lines[size_t(i)].kind : '^';
}
const std::string &hunk_line_text(int64_t i) { return hunk_lines[size_t(i)].text; }
// The view points into the table and must not be kept across the next read or a reversal.
std::string_view hunk_line(int64_t i)
{
  const HunkEntry &entry = hunk_lines[size_t(i)];
  return std::string_view(entry.text.data(), entry.length);
}

// False means either that no hunk starts here or, with state.memory_exhausted set, that memory ran
// out under Plan A.
bool read_next_hunk()
{
  hunk_lines.clear();
  // The readers set a shift only where they need one, so a value left from the previous hunk would
  // otherwise be applied to this one.
  old_first_shift = new_first_shift = 0;
  bool found;
  try {
    switch (state.patch_kind) {
    case PATCH_CONTEXT:
    case PATCH_NEW_CONTEXT:
      found = read_context_hunk();
      break;
    case PATCH_UNIFIED:
      found = read_unified_hunk();
      break;
    default:
      found = read_normal_hunk();
      break;
    }
  } catch (const std::bad_alloc &) {
    // Under Plan A the patch is redone with Plan B, which needs far less memory.
    hunk_lines.clear();
    // clear() alone keeps the storage; this asks for it to be given back before the patch is
    // redone.
    hunk_lines.shrink_to_fit();
    if (!state.plan_a_active)
      die("out of memory\n");
    state.memory_exhausted = true;
    return false;
  }
  if (!found)
    return false;
  // Reversal works on the finished table, so one routine serves all the formats.
  if (state.reversed_now && !reverse_hunk())
    print_note("Not enough memory to swap next hunk!\n");
  if (settings.debug_bits & DEBUG_HUNKS) {
    for (size_t i = 0; i < hunk_lines.size(); i++)
      std::fprintf(stderr, "%3d %c %c %s", int(i), hunk_lines[i].kind,
                   int64_t(i) == old_count ? '^' : ' ', hunk_lines[i].text.c_str());
  }
  return true;
}

// Rebuilds the table as new half, kept blank, old half. '+' and '-' trade places, while '!' and '
// ' lines read the same in either half. It dies if the '=' header is not where old_count puts it.
bool reverse_hunk()
{
  int64_t last = hunk_last_index();
  // For a unified `-5,2 +4,0` new_first is 4 with a shift of 1, so the reversed old range starts
  // at 5, the line it stands before. The shifts are swapped too, so a second reversal gives 4
  // back.
  int64_t reversed_old_first = new_first + new_first_shift;
  new_first = old_first - old_first_shift;
  old_first = reversed_old_first;
  std::swap(old_first_shift, new_first_shift);
  // The index of the '=' header, or of a kept blank just before it. It depends on old_count, as
  // does the check near the end, so the counts are swapped last.
  int64_t s = old_count + 1;
  bool kept_blank = hunk_line_kind(s) == '\n';
  if (kept_blank)
    s++;
  std::vector<HunkEntry> swapped;
  swapped.reserve(hunk_lines.size());
  for (int64_t i = s; i <= last; i++) {
    HunkEntry entry = hunk_lines[size_t(i)];
    if (entry.kind == '+')
      entry.kind = '-';
    swapped.push_back(std::move(entry));
  }
  // Goes in after the former new half, so that it again stands between the halves.
  if (kept_blank)
    swapped.push_back(hunk_lines[size_t(old_count + 1)]);
  if (swapped.empty() || swapped[0].kind != '=')
    die("Malformed patch at line %ld: expected '=' found '%c'\n", patch_line_number,
        swapped.empty() ? '^' : swapped[0].kind);
  swapped[0].kind = '*';
  for (char &c : swapped[0].text)
    if (c == '-')
      c = '*';
  int64_t copied = 0;
  // Runs until the table has its former size. With 2 old and 3 new lines, 4 entries are already
  // there and 3 more make 7; the check below wants exactly the old header and old_count lines.
  for (int64_t i = 0; int64_t(swapped.size()) <= last; i++, copied++) {
    HunkEntry entry = hunk_lines[size_t(i)];
    if (i == 0) {
      entry.kind = '=';
      for (char &c : entry.text)
        if (c == '*')
          c = '-';
    } else if (entry.kind == '-') {
      entry.kind = '+';
    }
    swapped.push_back(std::move(entry));
  }
  if (copied != old_count + 1)
    die("Malformed patch at line %ld: expected %ld lines, got %ld\n", patch_line_number,
        old_count + 1, copied);
  std::swap(old_count, new_count);
  hunk_lines = std::move(swapped);
  return true;
}

namespace {

// Skips to the first digit of a range line; a line without one is malformed.
const char *skip_to_digit(const char *p)
{
  while (*p != '\0' && !is_digit(static_cast<unsigned char>(*p)))
    p++;
  if (*p == '\0')
    malformed();
  return p;
}

// Reads the first and the last number of a context range line into a first line and a count.
void parse_range(const char *text, bool zero_zero_rule, int64_t &first, int64_t &count)
{
  const char *p = skip_to_digit(text);
  if (zero_zero_rule && std::strncmp(p, "0,0", 3) == 0)
    p += 2;  // read as a lone "0"
  const char *end;
  first = parse_line_number(p, &end);
  if (*end == ',') {
    p = skip_to_digit(end + 1);
    int64_t last = parse_line_number(p, &end);
    // An end one below the start is an empty range: 5,4 gives a count of 0, 3,7 gives 5, and 5,3
    // is malformed.
    if (last < first - 1)
      malformed();
    count = last - first + 1;
  } else if (first == 0) {
    first = 1;
    count = 0;
  } else {
    count = 1;
  }
}

bool has_context_after(int64_t index)
{
  for (size_t i = size_t(index) + 1; i < hunk_lines.size(); i++)
    if (hunk_lines[i].kind == ' ')
      return true;
  return false;
}

// Reads both headers and both halves in one loop, where the first character of a line chooses the
// case. A context diff may leave out a half that has no changes; after the loop such a half is
// filled with the context lines of the other one.
bool read_context_hunk()
{
  int64_t offset = ftello(patch_file);
  ssize_t got = pgetline();
  if (got < 0 || std::strncmp(line_buffer, "********", 8) != 0) {
    set_next_scan(offset, patch_line_number);
    return false;
  }
  context_count = 100;
  start_line = patch_line_number + 1;
  int64_t header_index = 0;       // the new-half header, 0 until seen
  // True while the old half alone could still yield the new one. As long as it holds, a line that
  // does not fit after the '---' header ends the hunk instead of being an error.
  bool new_may_be_missing = true;
  bool blanks_eaten = false;
  int64_t old_context_lines = 0;
  int64_t run = 0;
  bool change_seen = false;
  int64_t fill_from = -1, fill_to = -1, fill_count = 0;  // fill: source start, target start, count
  int64_t header_offset = 0, header_line = 0;
  int64_t last = -1;
  int64_t limit = capacity;
  bool missing_new = false;

  while (last < limit) {
    got = pgetline();
    if (got < 0) {
      // A new half that can be rebuilt from the old one is preferred to guessing that
      // trailing blank lines were lost.
      if (header_index != 0 && new_may_be_missing) {
        missing_new = true;
        break;
      } else if (limit - last < 4) {
        // Up to three lines lost at the end are supplied as blank context. With limit 10 and last
        // 8, two are missing and each pass adds one.
        std::strcpy(line_buffer, "  \n");
        line_len = 3;
      } else {
        die("unexpected end of file in patch\n");
      }
    }
    last++;
    if (last >= capacity)
      die("Internal error: hunk larger than hunk buffer size");
    char first_char = line_buffer[0];
    if (first_char == '*') {
      if (std::strncmp(line_buffer, "********", 8) == 0) {
        if (new_may_be_missing) {
          missing_new = true;
          break;
        }
        die("unexpected end of hunk at line %ld\n", patch_line_number);
      }
      // The range line belongs at index 0. Further on, such a line is accepted only as the end of
      // a hunk whose new half was left out.
      if (last != 0) {
        if (new_may_be_missing) {
          missing_new = true;
          break;
        }
        die("unexpected *** at line %ld: %s", patch_line_number, line_buffer);
      }
      store(0, std::string(line_buffer, line_len), '*');
      parse_range(line_buffer, true, old_first, old_count);
      if (old_count > 9223372036854775800 || add_overflows(old_first, old_count))
        malformed();
      run = 0;
      grow_until_above(old_count + 6);
      limit = capacity;
    } else if (first_char == '-' && line_buffer[1] == '-') {
      if (header_index == 0) {
        // The '---' header follows the last old line directly, or one place later if a blank line
        // was kept between them.
        int64_t expected = old_count + 1;
        if (last > 0 && hunk_line_kind(last - 1) == '\n')
          expected = old_count + 2;
        if (last != expected) {
          if (last == 1) {
            // The old half was left out: it will be filled from the new half's context.
            fill_from = old_count + 2;
            fill_to = 1;
            fill_count = old_count;
            // Gives the header the index it would have after a full old half: with old_count 5 it
            // lands at 6, and entries 1 to 5 wait for the fill.
            last = old_count + 1;
          } else {
            die("%s \"---\" at line %ld--check line numbers at line %ld\n",
                last > old_count ? "Overdue" : "Premature", patch_line_number, start_line);
          }
        }
      } else {
        if (new_may_be_missing) {
          missing_new = true;
          break;
        }
        die("duplicate \"---\" at line %ld--check line numbers at line %ld\n", patch_line_number,
            start_line + header_index);
      }
      header_index = last;
      header_offset = ftello(patch_file);
      header_line = patch_line_number;
      store(last, std::string(line_buffer, line_len), '=');
      int64_t first = 0, count = 0;
      parse_range(line_buffer, false, first, count);
      if (add_overflows(first, count) || add_overflows(header_index, count))
        malformed();
      new_first = first;
      new_count = count;
      // The new count is now known, so the loop can end exactly at the last new line.
      limit = header_index + new_count;
      if (limit > 100000)
        die("hunk too large (%ld lines) at line %ld: %s", limit, patch_line_number, line_buffer);
      grow_until_above(limit);
      // A rebuilt new half consists of the old context lines, so their number must equal
      // new_count. The exception is a deletion without context, whose new range names one line
      // although none is kept.
      if (new_count != old_context_lines && !(context_count == 0 && new_count == 1))
        new_may_be_missing = false;
    } else if (first_char == '\t' || first_char == '\n') {
      // A blank line here can be the gap after a hunk without a new half rather than an empty
      // context line.
      if (header_index != 0 && new_may_be_missing &&
          (state.patch_kind == PATCH_NEW_CONTEXT || !blanks_eaten)) {
        missing_new = true;
        break;
      }
      store(last, std::string(line_buffer, line_len), first_char);
      // An empty line at old_count + 1 is the separator before '---' and keeps its kind '\n',
      // which the header check and reverse_hunk look for. Elsewhere it is context that has lost
      // its leading blanks.
      if (last != old_count + 1) {
        run++;
        if (header_index == 0)
          old_context_lines++;
        hunk_lines[size_t(last)].kind = ' ';
        if (header_index != 0)
          blanks_eaten = true;
      }
    } else if (first_char == ' ') {
      // Context lines start with two blanks, so a line with only one may be text that follows the
      // hunk.
      if (!is_space(static_cast<unsigned char>(line_buffer[1])) && header_index != 0 && new_may_be_missing) {
        missing_new = true;
        break;
      }
      store(last, text_after(2), ' ');
      run++;
      if (header_index == 0)
        old_context_lines++;
    } else if (first_char == '!' || first_char == '+' || first_char == '-') {
      unsigned char second = static_cast<unsigned char>(line_buffer[1]);
      if (settings.loose_whitespace && line_len == 2 && line_buffer[1] == '\n') {
        // Puts back the blank trimmed after the mark: "+\n" becomes "+ \n", and text_after(2) then
        // yields just the newline.
        line_buffer[1] = ' ';
        line_buffer[2] = '\n';
        line_buffer[3] = '\0';
        line_len = 3;
        second = ' ';
      }
      if (second != '>' && second != '<' && !is_space(second) && header_index != 0 && new_may_be_missing) {
        missing_new = true;
        break;
      }
      // A '+' or '!' line means that the new half has text the old context cannot supply; after
      // '-' lines alone it can still be rebuilt.
      if (first_char != '-')
        new_may_be_missing = false;
      // Only the run before the first change counts: three context lines and then a '-' give 3,
      // and a change at the very top gives 0.
      if (!change_seen) {
        change_seen = true;
        context_count = std::min(context_count, run);
      }
      store(last, text_after(2), first_char);
    } else {
      if (header_index != 0 && new_may_be_missing) {
        missing_new = true;
        break;
      }
      malformed();
    }
    // Tested as soon as the last old line is stored; otherwise the next pass would take the marker
    // for a hunk line and fail.
    if (header_index == 0 && last == old_count && last > 0 && skip_missing_newline_marker())
      drop_final_newline(hunk_lines[size_t(last)]);
  }

  if (header_index == 0)
    die("no --- found in patch at line %ld\n", start_line);
  // The marker after the last line, read before the fill so that copies share its end.
  if (!missing_new && last >= 0 && last < int64_t(hunk_lines.size()) && !hunk_lines[size_t(last)].text.empty() &&
      hunk_lines[size_t(last)].kind != '=' && hunk_lines[size_t(last)].kind != '*' && skip_missing_newline_marker())
    drop_final_newline(hunk_lines[size_t(last)]);
  if (missing_new) {
    // The line that ended the hunk belongs to what follows: read again from the header.
    patch_line_number = header_line;
    fseeko(patch_file, header_offset, SEEK_SET);
    // Drops what was stored after the header, so that the new half is built from old context
    // alone.
    hunk_lines.resize(size_t(header_index) + 1);
    limit = header_index + new_count;
    if (context_count == 0 && new_count == 1 && old_context_lines == 0) {
      // A range without context names the line before the lines removed.
      new_count = 0;
      new_first_shift = 1;
      limit--;
    }
    fill_from = 1;
    fill_to = header_index + 1;
    fill_count = new_count;
    last = limit;
  } else if (context_count == 0 && fill_from != -1 && fill_count == 1 && !has_context_after(header_index)) {
    // A one-line null hunk becomes an insertion after that line. With a context line to
    // fill from, the range is a real line and the hunk is filled as usual.
    hunk_lines.erase(hunk_lines.begin() + 1);
    last--;
    header_index--;
    old_first++;
    old_count = 0;
    fill_from = -1;
  }
  if (state.patch_kind == PATCH_CONTEXT &&
      (fill_from != -1 || (old_first > 1 && old_context_lines > 2 * context_count))) {
    if (settings.notes_enabled)
      print_note("%s\n%s\n%s\n", "(Fascinating--this is really a new-style context diff but without",
                 "the telltale extra asterisks on the *** line that usually indicate",
                 "the new style...)");
    state.patch_kind = PATCH_NEW_CONTEXT;
  }
  if (fill_from != -1) {
    if (settings.debug_bits & DEBUG_FILL)
      print_note("fillsrc %ld, filldst %ld, rb %ld, e+1 %ld\n", fill_from, fill_to, header_index,
                 last + 1);
    if (int64_t(hunk_lines.size()) < last + 1)
      hunk_lines.resize(size_t(last) + 1, HunkEntry{std::string(), 0, ' '});
    // Copies context lines in order and skips changed ones, staying inside the half where the
    // source starts. Old lines of kind ' ', '-', ' ' thus fill a new half of 2. Too few context
    // lines are fatal, and the tests after the loop also reject context left over or a target half
    // not filled to its end.
    int64_t source = fill_from;
    int64_t target = fill_to;
    for (int64_t n = 0; n < fill_count; n++, target++) {
      while (source <= last && source != header_index && hunk_lines[size_t(source)].kind != ' ')
        source++;
      if (source > last || source == header_index)
        die("replacement text or line numbers mangled in hunk at line %ld\n", start_line);
      hunk_lines[size_t(target)] = hunk_lines[size_t(source)];
      source++;
    }
    while (source <= last && source != header_index && hunk_lines[size_t(source)].kind != ' ')
      source++;
    if (!(source > last || source == header_index))
      malformed();
    if (!(target > last || target == header_index))
      malformed();
  }
  // hunk_last_index is derived from the table size, so the table must hold exactly last + 1
  // entries.
  hunk_lines.resize(size_t(last) + 1, HunkEntry{std::string(), 0, ' '});
  return true;
}

// One pass deals the mixed lines out to two write positions, which gives separate halves like
// those of a context hunk. The two header entries are made up here, since the unified form has
// only its @@ line.
bool read_unified_hunk()
{
  int64_t offset = ftello(patch_file);
  ssize_t got = pgetline();
  if (got < 0 || std::strncmp(line_buffer, "@@ -", 4) != 0) {
    set_next_scan(offset, patch_line_number);
    return false;
  }
  const char *p = line_buffer + 4;
  const char *end;
  old_first = parse_line_number(p, &end);
  p = end;
  // A count left out means 1: `@@ -3 +3,2 @@` has 1 old line and 2 new ones.
  old_count = 1;
  if (*p == ',') {
    old_count = parse_line_number(p + 1, &end);
    p = end;
  }
  if (*p == ' ')
    p++;
  if (*p != '+' || p[1] == '\0')
    malformed();
  new_first = parse_line_number(p + 1, &end);
  p = end;
  new_count = 1;
  if (*p == ',') {
    new_count = parse_line_number(p + 1, &end);
    p = end;
  }
  if (*p == ' ')
    p++;
  if (*p != '@')
    malformed();
  // The order matters: old_count + new_count is formed only after the third test has shown that it
  // fits.
  if (add_overflows(old_first, old_count) || add_overflows(new_first, new_count) ||
      add_overflows(old_count, new_count) || add_overflows(old_count + new_count, 1))
    malformed();
  if (old_count == 0) {
    old_first++;
    old_first_shift = 1;
  }
  // new_first keeps the number from the patch; only reverse_hunk adds the shift.
  if (new_count == 0)
    new_first_shift = 1;
  int64_t last = old_count + new_count + 1;
  grow_until_above(last);
  hunk_lines.assign(size_t(last) + 1, HunkEntry{std::string(), 0, 0});
  char header[128];
  std::snprintf(header, sizeof header, "*** %ld,%ld ****\n", old_first, old_first + old_count - 1);
  store(0, header, '*');
  std::snprintf(header, sizeof header, "--- %ld,%ld ----\n", new_first, new_first + new_count - 1);
  store(old_count + 1, header, '=');
  start_line = patch_line_number + 1;
  context_count = 100;
  int64_t run = 0;
  bool counting = true;
  // For `-3,4 +3,5` last is 10: old lines go to 1 to 4, the '=' header is at 5 and new lines go to
  // 6 to 10.
  int64_t old_next = 1, new_next = old_count + 2;
  while (old_next <= old_count || new_next <= last) {
    got = pgetline();
    if (got < 0) {
      // Up to three new lines lost at the end are supplied as blank context. Each also needs a
      // free old place, or the test below finds the hunk malformed.
      if (last - new_next < 3) {
        std::strcpy(line_buffer, " \n");
        line_len = 2;
      } else {
        die("unexpected end of file in patch\n");
      }
    }
    char kind;
    std::string text;
    // Such a line has lost the leading space of a context line, so the whole of it is text.
    if (line_buffer[0] == '\t' || line_buffer[0] == '\n') {
      kind = ' ';
      text.assign(line_buffer, line_len);
    } else {
      kind = line_buffer[0];
      text = text_after(1);
    }
    if (kind == ' ' || kind == '=') {
      // A context line takes a place in both halves, so if either is full the counts in the @@
      // line do not match the text.
      if (old_next > old_count || new_next > last)
        malformed();
      int64_t old_index = old_next++;
      int64_t new_index = new_next++;
      store(old_index, text, ' ');
      store(new_index, text, ' ');
      run++;
      if (old_index == old_count && skip_missing_newline_marker()) {
        // The old entry keeps its newline in the text but no longer counts it, so hunk_line omits
        // it while hunk_line_text still has it. The new entry loses it altogether.
        HunkEntry &old_entry = hunk_lines[size_t(old_index)];
        if (!old_entry.text.empty() && old_entry.text.back() == '\n')
          old_entry.length--;
        drop_final_newline(hunk_lines[size_t(new_index)]);
      }
    } else if (kind == '-') {
      if (old_next > old_count)
        malformed();
      int64_t index = old_next++;
      store(index, text, '-');
      if (index == old_count && skip_missing_newline_marker())
        drop_final_newline(hunk_lines[size_t(index)]);
    } else if (kind == '+') {
      if (new_next > last)
        malformed();
      int64_t index = new_next++;
      store(index, text, '+');
      if (old_next > old_count && skip_missing_newline_marker())
        drop_final_newline(hunk_lines[size_t(index)]);
    } else {
      malformed();
    }
    // Takes the first run of context that is followed by a change: 3 lines and then a '-' give 3.
    // Context after the last change is not counted, and a hunk without context before a change
    // stays at 100.
    if (kind != ' ' && kind != '=' && counting && run > 0) {
      context_count = std::min(context_count, run);
      counting = false;
    }
  }
  return true;
}

[[noreturn]] void normal_eof() { die("unexpected end of file in patch at line %ld\n", patch_line_number); }

// The command line gives both counts, so the loops below read an exact number of '<' and '>'
// lines. With no context in this format, old lines are stored as '-' and new ones as '+', even for
// a 'c' command.
bool read_normal_hunk()
{
  context_count = 0;
  int64_t offset = ftello(patch_file);
  ssize_t got = pgetline();
  if (got < 0 || !is_digit(static_cast<unsigned char>(line_buffer[0]))) {
    set_next_scan(offset, patch_line_number);
    return false;
  }
  const char *end;
  old_first = parse_line_number(line_buffer, &end);
  const char *p = end;
  bool has_last = false;
  int64_t old_last = 0;
  if (*p == ',') {
    old_last = parse_line_number(p + 1, &end);
    p = end;
    has_last = true;
  }
  char command = *p++;
  if (has_last) {
    if (old_last < old_first - 1)
      malformed();
    old_count = old_last - old_first + 1;
  } else {
    old_count = command == 'a' ? 0 : 1;
  }
  if (add_overflows(old_first, old_count))
    malformed();
  if (command == 'a')
    old_first++;
  int64_t first = parse_line_number(p, &end);
  p = end;
  int64_t last_number = first;
  if (*p == ',')
    last_number = parse_line_number(p + 1, &end);
  // The second test catches a range from 0 to the highest number, where the + 1 in the count would
  // overflow.
  if (last_number < first || last_number - first == max_line_number)
    malformed();
  if (command == 'd')
    first++;
  new_first = first;
  new_count = command == 'd' ? 0 : last_number - first + 1;
  if (add_overflows(new_first, new_count))
    malformed();
  int64_t last = old_count + new_count + 1;
  if (old_count + new_count > 99999)
    die("hunk too large (%ld lines) at line %ld: %s", last, patch_line_number, line_buffer);
  grow_until_above(last);
  hunk_lines.assign(size_t(last) + 1, HunkEntry{std::string(), 0, 0});
  char header[128];
  std::snprintf(header, sizeof header, "*** %ld,%ld\n", old_first, old_first + old_count - 1);
  store(0, header, '*');
  for (int64_t i = 1; i <= old_count; i++) {
    if (pgetline() < 0)
      normal_eof();
    if (line_buffer[0] != '<')
      die("< expected at line %ld of patch\n", patch_line_number);
    store(i, text_after(2), '-');
    if (i == old_count && skip_missing_newline_marker())
      drop_final_newline(hunk_lines[size_t(i)]);
  }
  // The '---' between the halves is checked by its first character and not stored; the header made
  // below takes its place.
  if (command == 'c') {
    if (pgetline() < 0)
      normal_eof();
    if (line_buffer[0] != '-')
      die("--- expected at line %ld of patch\n", patch_line_number);
  }
  std::snprintf(header, sizeof header, "--- %ld,%ld\n", new_first, last_number);
  store(old_count + 1, header, '=');
  for (int64_t i = old_count + 2; i <= last; i++) {
    if (pgetline() < 0)
      normal_eof();
    if (line_buffer[0] != '>')
      die("> expected at line %ld of patch\n", patch_line_number);
    store(i, text_after(2), '+');
    // The halves share no lines here, so each one's last line gets its own test for the marker.
    if (i == last && skip_missing_newline_marker())
      drop_final_newline(hunk_lines[size_t(i)]);
  }
  return true;
}

}  // namespace

}  // namespace patch
