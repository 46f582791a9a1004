// The ed-script applier: the file is held as a list of line references that the script's
// a, c, d, i and s/.// commands edit; the result is written by following the list.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

#include "patch/patch.h"

namespace patch {

namespace {

enum { ED_FROM_INPUT = 1, ED_FROM_PATCH = 2 };

struct ed_line {
  int source;      // ED_FROM_INPUT or ED_FROM_PATCH
  int64_t strip;   // leading characters dropped when written
  int64_t where;   // input line number, or offset of the text line in the patch file
};

using EdList = std::list<ed_line>;
EdList ed_lines;
int64_t ed_line_total = 0;

// A place in the list: the node numbered `number` (1 for the first), or before the first
// node when `number` is 0.
struct Position {
  EdList::iterator node;
  int64_t number = 0;
};
Position ed_cursor;
Position recent;  // the last place looked up, so that nearby addresses are found quickly

Position node_number(int64_t number)
{
  if (number <= 0)
    return Position{ed_lines.end(), 0};
  // Start from whichever known place is nearest: the head, the tail or the recent place.
  Position from{ed_lines.begin(), 1};
  int64_t best = number - 1;
  if (ed_line_total - number < best)
    from = Position{std::prev(ed_lines.end()), ed_line_total}, best = ed_line_total - number;
  if (recent.number >= 1 && recent.number <= ed_line_total && std::llabs(recent.number - number) < best)
    from = recent;
  while (from.number < number)
    ++from.node, ++from.number;
  while (from.number > number)
    --from.node, --from.number;
  recent = from;
  return from;
}

[[noreturn]] void bad_address() { die("invalid address at line %ld: %s", patch_line_number, line_buffer); }

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

void write_result()
{
  FILE *out = open_temp_for_writing(run.temp_output);
  int64_t saved = ftello(patch_file);
  int saved_indent = patch_indent;
  int64_t saved_line = patch_line_number;
  int64_t position = -1;  // where the patch stream stands, to avoid a seek per text line
  for (const ed_line &line : ed_lines) {
    if (line.source == ED_FROM_PATCH) {
      if (position != line.where && fseeko(patch_file, line.where, SEEK_SET) != 0)
        die("unexpected end of file");
      if (pgetline() < 0)
        die("unexpected end of file");
      position = ftello(patch_file);
      size_t skip = 0;
      while (int64_t(skip) < line.strip && skip < line_len && line_buffer[skip] != '\n')
        skip++;
      std::fwrite(line_buffer + skip, 1, line_len - skip, out);
      if (std::memchr(line_buffer + skip, '\n', line_len - skip) == nullptr)
        std::putc('\n', out);
    } else {
      std::string_view text = input_line(line.where, 0);
      if (text.data() != nullptr) {
        size_t length = text.size() - 1;
        size_t skip = std::min<size_t>(length, size_t(line.strip));
        std::fwrite(text.data() + skip, 1, length - skip, out);
      }
      std::putc('\n', out);
    }
  }
  bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed)
    die_with_errno("can't write %s", run.temp_output.name.c_str());
  fseeko(patch_file, saved, SEEK_SET);
  patch_indent = saved_indent;
  patch_line_number = saved_line;
}

}  // namespace

void free_ed_lines()
{
  ed_lines.clear();
  ed_line_total = 0;
  ed_cursor = Position{ed_lines.end(), 0};
  recent = ed_cursor;
}

void apply_ed_script()
{
  free_ed_lines();
  for (int64_t i = 1; i <= state.input_line_count; i++)
    ed_lines.push_back(ed_line{ED_FROM_INPUT, 0, i});
  ed_line_total = state.input_line_count;
  ed_cursor = Position{ed_lines.end(), 0};
  recent = ed_cursor;
  enum { COMMAND, APPENDING, INSERTING } mode = COMMAND;
  int64_t script_start = ftello(patch_file);
  int64_t end_offset;
  int64_t after_end = -1;  // the offset after the line that ended the script
  for (;;) {
    int64_t offset = ftello(patch_file);
    end_offset = offset;
    if (pgetline() < 0)
      break;
    after_end = ftello(patch_file);
    if (mode == COMMAND) {
      const char *p = line_buffer;
      if (!is_digit(static_cast<unsigned char>(*p))) {
        patch_line_number--;
        break;
      }
      int64_t first = parse_line_number(p, &p);
      int64_t second = -1;
      if (*p == ',')
        second = parse_line_number(p + 1, &p);
      char command = *p++;
      if (command == 'a' || command == 'i') {
        if (second != -1)
          bad_address();
      } else if (command == 's') {
        if (second != -1)
          die("unsupported address range at line %ld: %s", patch_line_number, line_buffer);
        if (std::strncmp(p, "/.//", 4) != 0)
          die("unsupported substitution at line %ld: %s", patch_line_number, line_buffer);
        p += 4;
      } else if (command != 'c' && command != 'd') {
        patch_line_number--;
        break;
      }
      if (std::strcmp(p, "\n") != 0) {
        patch_line_number--;
        break;
      }
      int64_t lowest = command == 'a' || command == 'i' ? 0 : 1;
      if (first < lowest || first > ed_line_total || (second != -1 && (second < first || second > ed_line_total)))
        bad_address();
      ed_cursor = node_number(first);
      if (command == 'c' || command == 'd') {
        int64_t count = second == -1 ? 1 : second - first + 1;
        EdList::iterator from = ed_cursor.node;
        EdList::iterator to = std::next(from, count);
        Position before = first > 1 ? Position{std::prev(from), first - 1} : Position{ed_lines.end(), 0};
        ed_lines.erase(from, to);
        ed_line_total -= count;
        ed_cursor = before;
        recent = before;
        mode = command == 'c' ? APPENDING : COMMAND;
      } else if (command == 'a') {
        mode = APPENDING;
      } else if (command == 'i') {
        mode = INSERTING;
      } else if (ed_cursor.number >= 1) {
        ed_cursor.node->strip++;
      }
      continue;
    }
    if (std::strcmp(line_buffer, ".\n") == 0) {
      mode = COMMAND;
      continue;
    }
    ed_line node{ED_FROM_PATCH, 0, offset};
    EdList::iterator at;
    int64_t number;
    if (ed_cursor.number == 0) {
      at = ed_lines.insert(ed_lines.begin(), node);
      number = 1;
    } else if (mode == APPENDING) {
      at = ed_lines.insert(std::next(ed_cursor.node), node);
      number = ed_cursor.number + 1;
    } else {
      at = ed_lines.insert(ed_cursor.node, node);
      number = ed_cursor.number;
    }
    ed_cursor = Position{at, number};
    recent = ed_cursor;
    mode = APPENDING;
    ed_line_total++;
  }
  // A script that ends at its first line would be found again and again: step past that line.
  if (end_offset == script_start && after_end != -1)
    set_next_scan(after_end, patch_line_number + 2);
  else
    set_next_scan(end_offset, patch_line_number + 1);
  if (state.skip_patch) {
    free_ed_lines();
    return;
  }
  write_result();
  free_ed_lines();
  ignore_hangup_interrupt();
  if (!settings.trial_run)
    install_result();
  set_signal_handlers(true);
}

}  // namespace patch
