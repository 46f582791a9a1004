// Output styles: each change range becomes normal, ed, forward ed, rcs, ifdef, context or
// unified output; context and unified changes are collected into hunks first.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "compat/err.h"
#include "diff/diff.h"

namespace {

struct change_range {
  int a, b, c, d;
};

change_range *changes;          // the changes of the hunk being collected
size_t change_count, change_capacity;
int ifdef_state;                // 0 outside, 2 after #ifndef, 1 after #ifdef or #else

// -p: where the last scan started, where it found a function line, and that line.
int function_scan_start, function_line;
char function_text[55];

void out(int c) { putc_unlocked(c, stdout); }
void out(const char *text) { fputs_unlocked(text, stdout); }

// An empty range prints only its end, the line before the gap: 6, 5 gives "5", while 5, 7 with a
// comma as separator gives "5,7".
void print_range(long long first, long long last, const char *separator)
{
  std::printf("%lld", first > last ? last : first);
  if (first < last)
    std::printf("%s%lld", separator, last);
}

void print_unified_range(long long first, long long last)
{
  if (last > first)
    std::printf("%lld,%lld", first, last - first + 1);
  else if (last == first)
    std::printf("%lld", last);
  else
    std::printf("%lld,0", last);
}

// One line of a file, newline removed; a read failure is fatal.
char *preadline(int fd, size_t length, int64_t offset)
{
  char *line = static_cast<char *>(xmalloc(length + 1));
  ssize_t got;
  do
    got = pread(fd, line, length, offset);
  while (got < 0 && errno == EINTR);
  if (got < 0)
    compat::err(2, "preadline");
  if (got > 0 && line[got - 1] == '\n')
    --got;
  line[got] = '\0';
  return line;
}

// True only if each line matches the expression. An empty range is true as well, so for a pure
// insertion or deletion the other side decides.
bool lines_ignored(const int64_t *offsets, int first, int last, InputFile &file)
{
  for (int i = first; i <= last; ++i) {
    char *line = preadline(file.descriptor(), size_t(offsets[i] - offsets[i - 1]), offsets[i - 1]);
    bool match = regexec(&diff_settings.ignore_regex, line, 0, nullptr, 0) == 0;
    std::free(line);
    if (!match)
      return false;
  }
  return true;
}

bool is_ed_like(int format)
{
  return format == FORMAT_ED || format == FORMAT_FORWARD_ED || format == FORMAT_RCS;
}

// Prints lines first..last of one file; for the ed dot rule, the position of the "." line.
int print_lines(const int64_t *offsets, int first, int last, InputFile &file, int prefix,
                bool old_file, unsigned flags)
{
  int format = diff_settings.format;
  if (format == FORMAT_IFDEF && old_file) {
    // The unchanged text of file 1 up to this change.
    int64_t until = offsets[first > last ? last : first - 1];
    for (int64_t at = file.tell(); at < until; ++at) {
      int c = file.get();
      if (c < 0)
        break;
      out(c);
    }
  }
  if (first > last)
    return 0;
  if (format == FORMAT_IFDEF) {
    // A nonzero state means the old half of the same change is already out, so the new half needs
    // #else instead of an opening line of its own.
    if (ifdef_state != 0)
      std::printf("#else /* %s%s */\n", old_file ? "!" : "", diff_settings.ifdef_name);
    else
      std::printf(old_file ? "#ifndef %s\n" : "#ifdef %s\n", diff_settings.ifdef_name);
    ifdef_state = old_file ? 2 : 1;
  }
  bool tab_separator = diff_settings.initial_tab &&
                       (format == FORMAT_NORMAL || format == FORMAT_CONTEXT ||
                        format == FORMAT_UNIFIED);
  for (int i = first; i <= last; ++i) {
    file.seek(offsets[i - 1]);
    int64_t length = offsets[i] - offsets[i - 1];
    if (prefix != 0 && format != FORMAT_IFDEF) {
      out(prefix);
      if (tab_separator)
        out('\t');
      else if (format != FORMAT_UNIFIED)
        out(' ');
    }
    const unsigned char *data;
    size_t whole;
    // The line goes out in one write if the buffer holds it at the expected length. Tabs to
    // expand, a lone "." in ed output and a last line that ends early need the byte loop.
    if (!(flags & OPT_EXPAND_TABS) && file.buffered_line(data, whole) && int64_t(whole) == length &&
        !(format == FORMAT_ED && whole == 2 && data[0] == '.')) {
      fwrite_unlocked(data, 1, whole, stdout);
      file.advance(whole);
      continue;
    }
    // Counts from the start of the text, without the mark, so a tab after two characters becomes
    // six blanks, up to column 8.
    int column = 0;
    int previous = 0;
    for (int64_t j = 0; j < length; ++j) {
      int c = file.get();
      // The first "." was already printed at j == 0, so the text below completes "..". The
      // position returned counts from 1, leaving 0 to mean that no dot was met.
      if (format == FORMAT_ED && j == 1 && previous == '.' && (c == '\n' || c < 0)) {
        // A lone "." would end the ed text: write "..", close the text, fix the line later.
        if (c < 0)
          compat::warnx("No newline at end of file");
        out(".\n.\n");
        return i - first + 1;
      }
      if (c < 0) {
        if (is_ed_like(format)) {
          // The text line still needs its end, or the closing "." would join it.
          compat::warnx("No newline at end of file");
          out('\n');
        } else {
          out("\n\\ No newline at end of file\n");
        }
        return 0;
      }
      if (c == '\t' && (flags & OPT_EXPAND_TABS)) {
        do
          out(' ');
        while (++column & 7);
      } else {
        out(c);
        ++column;
      }
      previous = c;
    }
  }
  return 0;
}

const char *find_function_line(const int64_t *offsets, int line, InputFile &file)
{
  static const struct {
    const char *label;
    size_t length;
    const char *suffix;
  } access_labels[] = {
      {"private:", 8, " (private)"},
      {"protected:", 10, " (protected)"},
      {"public:", 7, " (public)"},
  };
  int stop = function_scan_start;
  function_scan_start = line;
  const char *suffix = nullptr;
  for (int pos = line; pos > stop; --pos) {
    unsigned char text[55];
    int64_t length = std::min<int64_t>(offsets[pos] - offsets[pos - 1], sizeof text - 1);
    file.seek(offsets[pos - 1]);
    size_t got = file.read(text, size_t(length));
    if (got == 0)
      continue;
    text[got] = '\0';
    text[std::strcspn(reinterpret_cast<char *>(text), "\n")] = '\0';
    unsigned char first = text[0];
    bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!letter && first != '_' && first != '$')
      continue;
    bool label = false;
    for (const auto &row : access_labels) {
      if (std::strncmp(reinterpret_cast<char *>(text), row.label, row.length) == 0) {
        // Going upward, the first label met is the one nearest the hunk, so later ones must not
        // replace it.
        if (suffix == nullptr)
          suffix = row.suffix;
        label = true;
        break;
      }
    }
    if (label)
      continue;
    std::snprintf(function_text, sizeof function_text, "%s%s", reinterpret_cast<char *>(text),
                  suffix ? suffix : "");
    function_line = pos;
    return function_text;
  }
  return function_line > 0 ? function_text : nullptr;
}

void print_file_header(const char *mark, const char *path, const char *label,
                       const struct stat &status)
{
  if (label != nullptr) {
    std::printf("%s %s\n", mark, label);
    return;
  }
  time_t when = status.st_mtime;
  const char *text = std::ctime(&when);
  if (text == nullptr)  // a time beyond the calendar's years: show the seconds
    std::printf("%s %s\t%lld\n", mark, path, static_cast<long long>(when));
  else
    std::printf("%s %s\t%s", mark, path, text);
}

// An empty old side means lines were added, an empty new side that they were deleted. Two empty
// sides would also give 'a'.
char change_letter(const change_range &r)
{
  if (r.a > r.b)
    return 'a';
  return r.c > r.d ? 'd' : 'c';
}

struct hunk_bounds {
  long long low_a, up_b, low_c, up_d;
};

hunk_bounds bounds_of_collection()
{
  long long context = diff_settings.context;
  const change_range &first = changes[0], &last = changes[change_count - 1];
  return {std::max(1LL, first.a - context),
          std::min<long long>(comparison.line_count[0], last.b + context),
          std::max(1LL, first.c - context),
          std::min<long long>(comparison.line_count[1], last.d + context)};
}

void print_function_suffix(InputFile &file1, long long low_a, unsigned flags)
{
  if (!(flags & OPT_SHOW_C_FUNCTION))
    return;
  const char *text = find_function_line(comparison.offsets[0], int(low_a - 1), file1);
  if (text != nullptr)
    std::printf(" %s", text);
}

// Prints the old or the new half of a context hunk: changed lines marked, the rest as context.
void print_context_half(const int64_t *offsets, long long low, long long up, InputFile &file,
                        bool new_half, unsigned flags)
{
  char absent = new_half ? 'd' : 'a';  // the letter of a change with no lines in this half
  char mark = new_half ? '+' : '-';
  int last = 0;
  for (size_t i = 0; i < change_count; ++i) {
    const change_range &r = changes[i];
    int first = new_half ? r.c : r.a;
    last = new_half ? r.d : r.b;
    char letter = change_letter(r);
    if (letter == absent) {
      print_lines(offsets, int(low), last, file, ' ', false, flags);
    } else {
      print_lines(offsets, int(low), first - 1, file, ' ', false, flags);
      print_lines(offsets, first, last, file, letter == 'c' ? '!' : mark, false, flags);
    }
    low = last + 1LL;
  }
  print_lines(offsets, last + 1, int(up), file, ' ', false, flags);
}

}

// Belongs before each new pair of files: a scan start left from the last pair would make the next
// search skip lines. ifdef_state needs no reset, since record_change closes each change itself.
void reset_output_state()
{
  function_scan_start = 0;
  function_line = 0;
  function_text[0] = '\0';
  change_count = 0;
}

void print_context_hunk(InputFile &file1, InputFile &file2, unsigned flags)
{
  if (change_count == 0)
    return;
  const int64_t *old_offsets = comparison.offsets[0], *new_offsets = comparison.offsets[1];
  hunk_bounds h = bounds_of_collection();
  out("***************");
  print_function_suffix(file1, h.low_a, flags);
  out("\n*** ");
  print_range(h.low_a, h.up_b, ",");
  out(" ****\n");

  bool old_lines = false, new_lines = false;
  for (size_t i = 0; i < change_count; ++i) {
    old_lines |= changes[i].a <= changes[i].b;
    new_lines |= changes[i].c <= changes[i].d;
  }
  // A half without changed lines shows only its range line; its context already appears in the
  // other half.
  if (old_lines)
    print_context_half(old_offsets, h.low_a, h.up_b, file1, false, flags);
  out("--- ");
  print_range(h.low_c, h.up_d, ",");
  out(" ----\n");
  if (new_lines)
    print_context_half(new_offsets, h.low_c, h.up_d, file2, true, flags);
  change_count = 0;
}

void print_unified_hunk(InputFile &file1, InputFile &file2, unsigned flags)
{
  if (change_count == 0)
    return;
  const int64_t *old_offsets = comparison.offsets[0], *new_offsets = comparison.offsets[1];
  hunk_bounds h = bounds_of_collection();
  out("@@ -");
  print_unified_range(h.low_a, h.up_b);
  out(" +");
  print_unified_range(h.low_c, h.up_d);
  out(" @@");
  print_function_suffix(file1, h.low_a, flags);
  out('\n');
  long long low_a = h.low_a, low_c = h.low_c;
  int d = 0;
  for (size_t i = 0; i < change_count; ++i) {
    const change_range &r = changes[i];
    switch (change_letter(r)) {
    case 'c':
      print_lines(old_offsets, int(low_a), r.a - 1, file1, ' ', false, flags);
      print_lines(old_offsets, r.a, r.b, file1, '-', false, flags);
      print_lines(new_offsets, r.c, r.d, file2, '+', false, flags);
      break;
    case 'd':
      print_lines(old_offsets, int(low_a), r.a - 1, file1, ' ', false, flags);
      print_lines(old_offsets, r.a, r.b, file1, '-', false, flags);
      break;
    case 'a':
      print_lines(new_offsets, int(low_c), r.c - 1, file2, ' ', false, flags);
      print_lines(new_offsets, r.c, r.d, file2, '+', false, flags);
      break;
    }
    low_a = r.b + 1LL;
    low_c = r.d + 1LL;
    d = r.d;
  }
  print_lines(new_offsets, d + 1, int(h.up_d), file2, ' ', false, flags);
  change_count = 0;
}

// Context and unified changes are only queued here; a hunk is printed when a distant change
// arrives, so the last one is left for the caller to print. The loop repeats solely for the ed dot
// rule.
void record_change(const char *path1, InputFile &file1, const char *path2, InputFile &file2,
                   int a, int b, int c, int d, unsigned &flags)
{
  int format = diff_settings.format;
  const int64_t *old_offsets = comparison.offsets[0], *new_offsets = comparison.offsets[1];
  for (;;) {
    // Ifdef goes on with two empty ranges, because print_lines then still copies the unchanged
    // text of file 1 up to line b.
    if (format != FORMAT_IFDEF && a > b && c > d)
      return;
    if (diff_settings.ignore_expression != nullptr &&
        lines_ignored(old_offsets, a, b, file1) && lines_ignored(new_offsets, c, d, file2))
      return;
    // Comes after the ignore test, so a pair whose changes are all ignored gets no header.
    // Clearing the flag in the caller's variable keeps the header from being printed again.
    if (flags & OPT_HEADER) {
      std::printf("%s %s %s\n", diff_settings.header.c_str(), path1, path2);
      flags &= ~OPT_HEADER;
    }
    if (format == FORMAT_CONTEXT || format == FORMAT_UNIFIED) {
      if (!comparison.any_change) {
        bool context = format == FORMAT_CONTEXT;
        print_file_header(context ? "***" : "---", path1, diff_settings.label1, operand_status[0]);
        print_file_header(context ? "---" : "+++", path2, diff_settings.label2, operand_status[1]);
        comparison.any_change = true;
      } else if (change_count > 0) {
        // Computed in 64 bits: the context may be close to the largest int.
        long long reach = 2 * diff_settings.context + 1;
        const change_range &last = changes[change_count - 1];
        if (a > last.b + reach && c > last.d + reach) {
          if (format == FORMAT_CONTEXT)
            print_context_hunk(file1, file2, flags);
          else
            print_unified_hunk(file1, file2, flags);
        }
      }
      if (change_count == change_capacity) {
        change_capacity = change_capacity == 0 ? 128 : change_capacity * 2;
        changes = xresize(changes, change_capacity);
      }
      changes[change_count++] = {a, b, c, d};
      return;
    }
    comparison.any_change = true;
    char letter = change_letter({a, b, c, d});
    switch (format) {
    case FORMAT_BRIEF:
      return;
    case FORMAT_NORMAL:
      print_range(a, b, ",");
      out(letter);
      print_range(c, d, ",");
      out('\n');
      break;
    case FORMAT_ED:
      print_range(a, b, ",");
      out(letter);
      out('\n');
      break;
    case FORMAT_FORWARD_ED:
      out(letter);
      print_range(a, b, " ");
      out('\n');
      break;
    // Line numbers refer to the old file: {5, 7, 5, 6} gives "d5 3" and then "a7 2".
    case FORMAT_RCS:
      if (a <= b)
        std::printf("d%d %d\n", a, b - a + 1);
      if (c <= d)
        std::printf("a%d %d\n", b, d - c + 1);
      break;
    default:
      break;
    }
    if (format == FORMAT_NORMAL || format == FORMAT_IFDEF) {
      print_lines(old_offsets, a, b, file1, '<', true, flags);
      if (a <= b && c <= d && format == FORMAT_NORMAL)
        out("---\n");
    }
    int dot = print_lines(new_offsets, c, d, file2, format == FORMAT_NORMAL ? '>' : 0, false, flags);
    if (dot != 0 && format == FORMAT_ED) {
      std::printf("%ds/.//\n", a + dot - 1);
      b = a + dot - 1;
      a = b + 1;
      c += dot;
      continue;
    }
    if ((format == FORMAT_ED || format == FORMAT_FORWARD_ED) && c <= d)
      out(".\n");
    if (ifdef_state != 0) {
      std::printf("#endif /* %s */\n", diff_settings.ifdef_name);
      ifdef_state = 0;
    }
    return;
  }
}

// The tail of ifdef output: print_lines left file 1 just behind the last change, so reading on
// from there yields the rest.
void copy_rest_of_old_file(InputFile &file1)
{
  int c;
  while ((c = file1.get()) >= 0)
    out(c);
}
