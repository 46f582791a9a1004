// Hunk placement and application: finds where each hunk's old lines stand in the input, with
// an offset and fuzz, tests for a reversed patch, and writes the result.
#include <cstring>

#include "patch/patch.h"

namespace patch {

namespace {

enum Section { SECTION_NONE = 0, SECTION_OLD = 1, SECTION_NEW = 2, SECTION_ELSE = 3 };

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool ends_in_newline(std::string_view text) { return !text.empty() && text.back() == '\n'; }

// The hunk line equals the input line; a hunk line that lost its newline matches only the
// same whole line.
bool lines_equal(std::string_view hunk, std::string_view input)
{
  size_t want = hunk.size() + (ends_in_newline(hunk) ? 0 : 1);
  return input.size() == want && std::memcmp(hunk.data(), input.data(), hunk.size()) == 0;
}

// Runs of white space compare equal, trailing white space is ignored on either side.
bool lines_equal_loosely(std::string_view hunk, std::string_view input)
{
  if (hunk.empty())
    return true;
  size_t h = 0, i = 0;
  while (h < hunk.size()) {
    unsigned char hc = static_cast<unsigned char>(hunk[h]);
    if (is_space(hc)) {
      if (i >= input.size() || !is_space(static_cast<unsigned char>(input[i])))
        return false;
      while (h < hunk.size() && is_space(static_cast<unsigned char>(hunk[h])) && hunk[h] != '\n')
        h++;
      while (i < input.size() && is_space(static_cast<unsigned char>(input[i])) && input[i] != '\n')
        i++;
      bool hunk_at_end = h >= hunk.size() || hunk[h] == '\n';
      bool input_at_end = i >= input.size() || input[i] == '\n';
      if (hunk_at_end || input_at_end)
        return hunk_at_end && input_at_end;
    } else {
      if (i >= input.size() || static_cast<unsigned char>(input[i]) != hc)
        return false;
      h++;
      i++;
    }
  }
  // The hunk line lost its newline: the input line must end here too, but for trailing blanks.
  while (i < input.size() && is_space(static_cast<unsigned char>(input[i])) && input[i] != '\n')
    i++;
  return i >= input.size() || input[i] == '\n';
}

bool hunk_matches_at(int64_t base, int64_t offset, int64_t fuzz)
{
  int64_t n = hunk_old_count();
  int slot = offset >= 0 ? 1 : 0;
  for (int64_t i = 1; i <= n; i++) {
    // Fuzz may leave out context lines at the ends, never a line the hunk changes.
    if ((i <= fuzz || i > n - fuzz) && hunk_line_kind(i) == ' ')
      continue;
    int64_t line = base + offset + i - 1;
    std::string_view input = input_line(line, slot);
    if (input.data() == nullptr)
      return false;
    std::string_view hunk = hunk_line(i);
    if (settings.loose_whitespace ? !lines_equal_loosely(hunk, input) : !lines_equal(hunk, input))
      return false;
    if (line == state.input_line_count && ends_in_newline(hunk) == state.input_lacks_final_newline)
      return false;
  }
  return true;
}

// How many lines at the top of the hunk are context in both halves: the hunk writes nothing
// before them, so only these may stand on input lines already written.
int64_t leading_context()
{
  int64_t n = hunk_old_count();
  int64_t last = hunk_last_index();
  int64_t new_index = n + 1;
  while (new_index <= last && (hunk_line_kind(new_index) == '=' || hunk_line_kind(new_index) == '\n'))
    new_index++;
  int64_t count = 0;
  while (count < n && new_index + count <= last && hunk_line_kind(count + 1) == ' ' &&
         hunk_line_kind(new_index + count) == ' ')
    count++;
  return count;
}

int64_t find_hunk_position(int64_t fuzz)
{
  int64_t expected = hunk_old_first() + state.placement_offset;
  int64_t n = hunk_old_count();
  if (n == 0) {
    if (fuzz == 0 && settings.notes_enabled &&
        (state.patch_kind == PATCH_CONTEXT || state.patch_kind == PATCH_NEW_CONTEXT ||
         state.patch_kind == PATCH_UNIFIED))
      print_note("Empty context always matches.\n");
    // Lines go at most right after the last one: further down there is no line to put them
    // before, and the copy of the input would have to run backwards.
    if (expected < 1 || expected > state.input_line_count + 1)
      return 0;
    return expected;
  }
  // A hunk counted with no context before its first change (100) must not reach back into the
  // lines written: that would end the run as misordered instead of searching on.
  int64_t overlap = std::min(hunk_context(), leading_context());
  int64_t max_backward = std::min(expected - 1, expected - state.consumed_lines - 1 + overlap);
  int64_t max_forward = state.input_line_count - expected - n + 1;
  if (expected <= state.input_line_count && hunk_matches_at(expected, 0, fuzz))
    return expected;
  for (int64_t d = 1; d <= max_forward || d <= max_backward; d++) {
    int64_t found = 0;
    if (d <= max_forward && hunk_matches_at(expected, d, fuzz))
      found = d;
    else if (d <= max_backward && hunk_matches_at(expected, -d, fuzz))
      found = -d;
    else
      continue;
    if (settings.debug_bits & DEBUG_OFFSETS)
      print_note("Offset changing from %ld to %ld\n", state.placement_offset, state.placement_offset + found);
    state.placement_offset += found;
    return expected + found;
  }
  return 0;
}

void write_input_line(int64_t line, bool newline)
{
  std::string_view text = input_line(line, 0);
  if (text.data() == nullptr)
    return;
  std::fwrite(text.data(), 1, text.size() - 1, state.output_stream);
  if (newline)
    std::putc('\n', state.output_stream);
}

void write_text(int64_t i)
{
  const std::string &text = hunk_line_text(i);
  std::fwrite(text.data(), 1, text.size(), state.output_stream);
  // Under -D a directive follows: a line without its newline must not run into it.
  if (settings.ifdef_mode && (text.empty() || text.back() != '\n'))
    std::putc('\n', state.output_stream);
}

void write_marker(const std::string &line) { std::fputs(line.c_str(), state.output_stream); }

// Starts the lines of one side under -D: its own marker after common text, "#else" after the
// other side's lines.
void enter_section(int &section, int side, const std::string &marker)
{
  int other = side == SECTION_OLD ? SECTION_NEW : SECTION_OLD;
  if (section == SECTION_NONE) {
    write_marker(marker);
    section = side;
  } else if (section == other) {
    write_marker("#else\n");
    section = SECTION_ELSE;
  }
}

void copy_up_to(int64_t where, int64_t old) { copy_input_until(where + old - 2, false); }

void apply_placed_hunk(int64_t where)
{
  int64_t old = 1;
  int64_t last = hunk_last_index();
  int64_t new_index = hunk_old_count() + 1;
  while (new_index <= last && (hunk_line_kind(new_index) == '=' || hunk_line_kind(new_index) == '\n'))
    new_index++;
  int section = SECTION_NONE;
  bool ifdef = settings.ifdef_mode;
  while (old <= hunk_old_count()) {
    char old_kind = hunk_line_kind(old);
    if (old_kind == '-') {
      copy_up_to(where, old);
      if (ifdef) {
        enter_section(section, SECTION_OLD, settings.ifndef_line);
        write_text(old);
      }
      state.consumed_lines++;
      old++;
      continue;
    }
    if (new_index > last)
      break;
    char new_kind = hunk_line_kind(new_index);
    if (new_kind == '+') {
      copy_up_to(where, old);
      if (ifdef)
        enter_section(section, SECTION_NEW, settings.ifdef_line);
      write_text(new_index);
      new_index++;
    } else if (new_kind != old_kind) {
      print_note("Out-of-sync patch, lines %ld,%ld--mangled text or line numbers, maybe?\n",
                 hunk_start_line() + old, hunk_start_line() + new_index);
      print_note("oldchar = '%c', newchar = '%c'\n", old_kind, new_kind);
      exit_patch(2);
    } else if (new_kind == '!') {
      copy_up_to(where, old);
      if (ifdef) {
        write_marker(settings.ifndef_line);
        section = SECTION_OLD;
      }
      while (old <= hunk_old_count() && hunk_line_kind(old) == '!') {
        if (ifdef)
          write_text(old);
        state.consumed_lines++;
        old++;
      }
      if (ifdef) {
        write_marker("#else\n");
        section = SECTION_ELSE;
      }
      while (new_index <= last && hunk_line_kind(new_index) == '!') {
        write_text(new_index);
        new_index++;
      }
    } else if (new_kind == ' ') {
      old++;
      new_index++;
      if (ifdef && section != SECTION_NONE) {
        write_marker(settings.endif_line);
        section = SECTION_NONE;
      }
    } else {
      die("Internal error: expected ' '\n");
    }
  }
  if (new_index <= last && hunk_line_kind(new_index) == '+') {
    copy_up_to(where, old);
    if (ifdef)
      enter_section(section, SECTION_NEW, settings.ifdef_line);
    for (; new_index <= last; new_index++)
      write_text(new_index);
  }
  if (ifdef && section != SECTION_NONE)
    write_marker(settings.endif_line);
}

void reverse_back()
{
  if (!reverse_hunk())
    die("lost hunk on alloc error!\n");
  state.reversed_now = !state.reversed_now;
}

// The first hunk was not found: is the patch reversed or already applied? Returns the position
// found reversed, or 0.
int64_t test_reversed(int64_t fuzz)
{
  if (!reverse_hunk()) {
    if (fuzz == 0)
      print_note("Not enough memory to try swapped hunk!  Assuming unswapped.\n");
    return 0;
  }
  state.reversed_now = !state.reversed_now;
  int64_t saved_offset = state.placement_offset;
  int64_t where = find_hunk_position(fuzz);
  if (where == 0) {
    reverse_back();
    return 0;
  }
  if (settings.forward_only) {
    reverse_back();
    state.placement_offset = saved_offset;
    print_note("Ignoring previously applied (or reversed) patch.\n");
    state.skip_patch = true;
    if (state.output_stream != nullptr) {
      std::fclose(state.output_stream);
      state.output_stream = nullptr;
    }
    return 0;
  }
  bool now = state.reversed_now;
  if (settings.batch_mode) {
    if (settings.notes_enabled)
      print_note("%seversed (or previously applied) patch detected!  %s -R.", now ? "R" : "Unr",
                 now ? "Assuming" : "Ignoring");
    return where;
  }
  ask_user("%seversed (or previously applied) patch detected!  %s -R? [y] ", now ? "R" : "Unr",
           now ? "Assume" : "Ignore");
  if (answer.empty() || answer[0] != 'n')
    return where;
  ask_user("Apply anyway? [n] ");
  if (answer.empty() || answer[0] != 'y')
    state.skip_patch = true;
  reverse_back();
  state.placement_offset = saved_offset;
  return 0;
}

}  // namespace

void copy_input_until(int64_t line, bool to_end)
{
  if (line < state.consumed_lines)
    die("misordered hunks! output would be garbled\n");
  int64_t last_full = line;
  if (to_end && state.input_lacks_final_newline && line == state.input_line_count)
    last_full = line - 1;
  if (last_full > state.consumed_lines) {
    std::string_view span = input_span(state.consumed_lines + 1, last_full);
    if (span.data() != nullptr) {
      std::fwrite(span.data(), 1, span.size(), state.output_stream);
      state.consumed_lines = last_full;
    }
  }
  while (state.consumed_lines < line) {
    state.consumed_lines++;
    bool newline = !(to_end && state.consumed_lines == line && state.input_lacks_final_newline &&
                     line == state.input_line_count);
    write_input_line(state.consumed_lines, newline);
  }
}

void apply_hunks()
{
  state.hunk_count = 0;
  state.failed_count = 0;
  bool first_hunk = true;
  do {
    int64_t fuzz_limit = std::max<int64_t>(0, std::min(settings.max_fuzz, hunk_context()));
    int64_t where = 0;
    int64_t fuzz = 0;
    if (!state.skip_patch) {
      for (fuzz = 0; fuzz <= fuzz_limit; fuzz++) {
        where = find_hunk_position(fuzz);
        if (first_hunk && where == 0 && !settings.force_apply)
          where = test_reversed(fuzz);
        if (where != 0 || state.skip_patch)
          break;
      }
    }
    state.hunk_count++;
    int64_t reported = hunk_new_first() + state.placement_offset;
    if (where != 0 && !state.skip_patch) {
      apply_placed_hunk(where);
      if (settings.notes_enabled) {
        print_note("Hunk #%d succeeded at %ld", state.hunk_count, reported);
        if (fuzz != 0)
          print_note(" with fuzz %ld", fuzz);
        if (state.placement_offset != 0)
          print_note(" (offset %ld line%s)", state.placement_offset, state.placement_offset == 1 ? "" : "s");
        print_note(".\n");
      }
    } else {
      write_reject_hunk();
      state.failed_count++;
      if (settings.notes_enabled)
        print_note(state.skip_patch ? "Hunk #%d ignored at %ld.\n" : "Hunk #%d failed at %ld.\n",
                   state.hunk_count, reported);
    }
    first_hunk = false;
  } while (read_next_hunk());
}

}  // namespace patch
