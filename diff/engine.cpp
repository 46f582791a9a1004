// The line-matching engine: hashes, equivalence classes, the candidate search over them, a check
// pass that drops false matches and records line offsets, and the emission of change ranges.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "compat/err.h"
#include "compat/paths.h"
#include "diff/diff.h"

comparison_state comparison;

namespace {

// Allocated by hash_lines; freed and set to null by match_lines, or by compare_open_files when a
// read fails first.
line_hash *files[2];        // entries 1..count of each file
int prefix_length, suffix_length;
unsigned char fold[256];    // identity, or case folding for -i

constexpr unsigned spacing_flags = OPT_IGNORE_SPACE_CHANGE | OPT_IGNORE_ALL_SPACE;

// The newline counts as white space here, so loops that must stay within a line test for it
// separately.
bool is_space(int c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void choose_fold_table(unsigned flags)
{
  for (int c = 0; c < 256; ++c)
    fold[c] = static_cast<unsigned char>(c);
  // 'A' (0x41) becomes 'a' (0x61), for example. Bytes from 0x80 up keep their value.
  if (flags & OPT_IGNORE_CASE)
    for (int c = 0x40; c <= 0x5f; ++c)
      fold[c] = static_cast<unsigned char>(c + 0x20);
}

// A copy of a pipe or other non-regular input in an unnamed temporary file; -1 on failure.
int copy_to_temp(const char *path)
{
  int input = std::strcmp(path, "-") == 0 ? STDIN_FILENO : open(path, O_RDONLY);
  if (input < 0)
    return -1;
  std::string name = std::string(compat::paths::tmpdir) + "/diff-XXXXXXXX";
  int copy = mkstemp(name.data());
  if (copy < 0) {
    // close may change errno, and the caller reports the error from it.
    int saved = errno;
    close(input);
    errno = saved;
    return -1;
  }
  // The file loses its name at once but lives as long as the descriptor is open, so it disappears
  // when the descriptor is closed or the program ends.
  unlink(name.c_str());
  static unsigned char block[1 << 16];
  for (;;) {
    ssize_t got = read(input, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 || (got > 0 && write(copy, block, size_t(got)) != got)) {
      // A read error is trouble like a short write: a truncated copy would compare wrongly.
      int saved = errno;
      close(input);
      close(copy);
      errno = saved;
      return -1;
    }
    if (got == 0)
      break;
  }
  close(input);
  // The descriptor's own offset is now at the end of the copy. That does no harm because InputFile
  // reads with pread at offsets it keeps itself.
  return copy;
}

// Picks a descriptor for one side and hands its ownership to file. The side's operand_status must
// be filled beforehand; on failure errno tells the caller why.
bool open_input(int side, const char *path, unsigned flags, InputFile &file)
{
  unsigned empty = side == 0 ? OPT_EMPTY_FIRST : OPT_EMPTY_SECOND;
  int fd;
  // This test comes first because a missing side carries the type copied from the other side, and
  // opening its path would fail.
  if (flags & empty) {
    fd = open("/dev/null", O_RDONLY);
  } else if (!S_ISREG(operand_status[side].st_mode)) {
    fd = copy_to_temp(path);
    // A pipe's status does not give the length of its contents. The status of the copy replaces
    // it, so that the later size test and the first table size use real numbers.
    if (fd >= 0 && fstat(fd, &operand_status[side]) != 0) {
      close(fd);
      fd = -1;
    }
  } else if (std::strcmp(path, "-") == 0) {
    fd = STDIN_FILENO;
  } else {
    fd = open(path, O_RDONLY);
  }
  if (fd < 0)
    return false;
  file.attach(fd);
  return true;
}

enum identity { IDENTICAL, NOT_IDENTICAL, READ_FAILED };

// Compares block by block and leaves both read positions wherever it stopped, so later passes seek
// to 0 first.
identity compare_bytes(InputFile &file1, InputFile &file2)
{
  static unsigned char block1[1 << 16], block2[1 << 16];
  for (;;) {
    size_t got1 = file1.read(block1, sizeof block1);
    size_t got2 = file2.read(block2, sizeof block2);
    // A read that fails after delivering some bytes gives a nonzero count. If those bytes match,
    // the failure is seen on the next round, when the count is 0.
    if ((got1 == 0 && file1.failed()) || (got2 == 0 && file2.failed()))
      return READ_FAILED;
    if (got1 != got2 || std::memcmp(block1, block2, got1) != 0)
      return NOT_IDENTICAL;
    if (got1 == 0)
      return IDENTICAL;
  }
}

// A zero byte among the first 1024 bytes makes the file binary. An empty file has none and counts
// as text.
bool looks_like_text(InputFile &file)
{
  unsigned char block[1024];
  file.seek(0);
  size_t got = file.read(block, sizeof block);
  return std::memchr(block, '\0', got) == nullptr;
}

// The hash of one line's bytes (without its newline), adding to h and to the counted bytes.
inline uint32_t hash_bytes(uint32_t h, const unsigned char *data, size_t length, bool spacing,
                           size_t &counted)
{
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = data[i];
    // White space is dropped altogether, even for -b, so "a b" and "ab" get the same hash.
    // check_matches later separates such pairs when only -b is given.
    if (spacing && (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'))
      continue;
    h = h * 127 + fold[c];
    ++counted;
  }
  return h;
}

// The same hash eight bytes at a step: h * 127^8 + c0 * 127^7 + ... + c7, all modulo 2^32,
// which keeps the chain of dependent multiplications short.
template <bool folding>
uint32_t hash_plain(uint32_t h, const unsigned char *data, size_t length)
{
  constexpr uint32_t p1 = 127, p2 = p1 * p1, p3 = p2 * p1, p4 = p3 * p1, p5 = p4 * p1,
                     p6 = p5 * p1, p7 = p6 * p1, p8 = p7 * p1;
  auto f = [](unsigned char c) -> uint32_t { return folding ? fold[c] : c; };
  size_t i = 0;
  // The result must equal that of the byte-by-byte loop. The same line can lie whole in one file's
  // buffer and across the buffer end in the other, and is then hashed by different routes.
  for (; i + 8 <= length; i += 8) {
    const unsigned char *d = data + i;
    h = h * p8 + (f(d[0]) * p7 + f(d[1]) * p6 + f(d[2]) * p5 + f(d[3]) * p4) +
        (f(d[4]) * p3 + f(d[5]) * p2 + f(d[6]) * p1 + f(d[7]));
  }
  // Takes the last 0 to 7 bytes singly. Starting from 1, "ab" gives (1 * 127 + 97) * 127 + 98 =
  // 28546.
  for (; i < length; ++i)
    h = h * 127 + f(data[i]);
  return h;
}

// Reads the file once and builds its table of line hashes, numbered from 1. The size only sets the
// first guess for the table, so a wrong one costs some resizing at most.
void hash_lines(int side, InputFile &file, int64_t size, unsigned flags)
{
  file.seek(0);
  bool spacing = flags & spacing_flags;
  // Guesses 25 bytes a line, with at least 100 lines. The 3 extra entries leave room for the
  // unused entry 0 and for the end mark that match_lines writes after the last line.
  size_t base = std::max<int64_t>(100, size / 25);
  line_hash *lines = xresize<line_hash>(nullptr, base + 3);
  int count = 0;
  for (;;) {
    uint32_t h = 1;
    size_t counted = 0;
    const unsigned char *data;
    size_t length;
    if (file.buffered_line(data, length)) {
      if (spacing)
        h = hash_bytes(h, data, length - 1, spacing, counted);
      else if (flags & OPT_IGNORE_CASE)
        h = hash_plain<true>(h, data, length - 1);
      else
        h = hash_plain<false>(h, data, length - 1);
      file.advance(length);
    } else {
      // A line across the end of the buffer, or the last line without its newline.
      int c;
      while ((c = file.get()) != '\n' && c >= 0) {
        unsigned char byte = static_cast<unsigned char>(c);
        h = hash_bytes(h, &byte, 1, spacing, counted);
      }
      // Ends the table when nothing was counted before the end of the file. "a" and "a\n" both
      // give one line. With white space ignored, a last line of blanks without a newline gives
      // none.
      if (c < 0 && counted == 0)
        break;
    }
    // Grows by half when the table is full: 100, 150, 225 and so on.
    if (size_t(count) == base) {
      base = base * 3 / 2;
      lines = xresize(lines, base + 3);
    }
    // A hash of 0 becomes 1, because match_lines uses 0 both for lines without a partner and as
    // the mark after the last entry.
    lines[++count].value = h == 0 ? 1 : int(h);
  }
  files[side] = lines;
  comparison.line_count[side] = count;
}

// The characters of the rest of a line, with its newline; an end of file counts one.
int64_t skip_line(InputFile &file)
{
  const unsigned char *data;
  size_t length;
  if (file.buffered_line(data, length)) {
    file.advance(length);
    return int64_t(length);
  }
  // Starts at 1 for the newline or the end of the file, so a last line "abc" without its newline
  // counts 4.
  int64_t count = 1;
  int c;
  while ((c = file.get()) != '\n' && c >= 0)
    ++count;
  return count;
}

// Moves both files past the rest of the lines that differ at bytes c and d.
void skip_rests(InputFile &file1, InputFile &file2, int c, int d, int64_t &old_position,
                int64_t &new_position)
{
  // When the byte already read was the newline or the end, the line is used up; skipping more
  // would swallow the next line.
  if (c != '\n' && c >= 0)
    old_position += skip_line(file1);
  if (d != '\n' && d >= 0)
    new_position += skip_line(file2);
}

// Compares the lines that J pairs, drops false pairs and records every line's end offset.
void check_matches(InputFile &file1, InputFile &file2, unsigned flags)
{
  int *J = comparison.J;
  int64_t *old_offsets = comparison.offsets[0], *new_offsets = comparison.offsets[1];
  int old_count = comparison.line_count[0], new_count = comparison.line_count[1];
  file1.seek(0);
  file2.seek(0);
  // Entry i is the position just after line i, so line i runs from entry i - 1 to entry i. Entry 0
  // must be 0 for the first line.
  old_offsets[0] = new_offsets[0] = 0;
  int64_t old_position = 0, new_position = 0;
  int j = 1;
  for (int i = 1; i <= old_count; ++i) {
    if (J[i] == 0) {
      old_offsets[i] = old_position += skip_line(file1);
      continue;
    }
    // Steps over new lines without a partner. The nonzero entries of J rise with i, so the second
    // file is read forward only.
    while (j < J[i]) {
      new_offsets[j] = new_position += skip_line(file2);
      ++j;
    }
    int c, d;
    if (flags & (spacing_flags | OPT_IGNORE_CASE)) {
      for (;;) {
        c = file1.get();
        d = file2.get();
        // A missing final newline on one side does not count under -b or -w.
        if (flags & spacing_flags) {
          // With "a" at the end of the old file against "a\n", the lines match and only the
          // newline really read is counted.
          if (c < 0 && d == '\n') {
            ++new_position;
            break;
          }
          if (c == '\n' && d < 0) {
            ++old_position;
            break;
          }
        }
        ++old_position;
        ++new_position;
        // Both sides must have white space at this point; then both runs are skipped and the bytes
        // after them are compared. "a  b" matches "a b", and "a \n" matches "a\n" because each run
        // stops at its newline, but "ab" does not match "a b".
        if ((flags & OPT_IGNORE_SPACE_CHANGE) && is_space(c) && is_space(d)) {
          while (c != '\n' && is_space(c)) {
            c = file1.get();
            ++old_position;
          }
          while (d != '\n' && is_space(d)) {
            d = file2.get();
            ++new_position;
          }
        } else if (flags & OPT_IGNORE_ALL_SPACE) {
          // Either side may have white space alone here, so "ab" matches "a b". The newline is
          // kept as the end of the line.
          while (is_space(c) && c != '\n') {
            c = file1.get();
            ++old_position;
          }
          while (is_space(d) && d != '\n') {
            d = file2.get();
            ++new_position;
          }
        }
        // The end of a file is -1 and cannot index the fold table, so it is compared directly.
        bool equal = (c < 0 || d < 0) ? c == d : fold[c] == fold[d];
        if (!equal) {
          // Equal hashes do not prove equal lines. Dropping the pair turns both lines into part of
          // a change.
          J[i] = 0;
          skip_rests(file1, file2, c, d, old_position, new_position);
          break;
        }
        if (c == '\n' || c < 0)
          break;
      }
    } else {
      const unsigned char *line1, *line2;
      size_t length1, length2;
      // buffered_line only shows the bytes. If just one side has its whole line at hand, nothing
      // has been consumed and the byte loop below starts at the beginning of both lines.
      if (file1.buffered_line(line1, length1) && file2.buffered_line(line2, length2)) {
        // Both whole lines at hand: compare them at once.
        if (length1 != length2 || std::memcmp(line1, line2, length1) != 0)
          J[i] = 0;
        file1.advance(length1);
        file2.advance(length2);
        old_position += int64_t(length1);
        new_position += int64_t(length2);
        old_offsets[i] = old_position;
        new_offsets[j] = new_position;
        ++j;
        continue;
      }
      for (;;) {
        ++old_position;
        ++new_position;
        c = file1.get();
        d = file2.get();
        // A last line without its newline differs here from one that has it, since '\n' is
        // compared with -1. The pair is dropped and shows up as a change.
        if (c != d) {
          J[i] = 0;
          skip_rests(file1, file2, c, d, old_position, new_position);
          break;
        }
        if (c == '\n' || c < 0)
          break;
      }
    }
    old_offsets[i] = old_position;
    new_offsets[j] = new_position;
    ++j;
  }
  for (; j <= new_count; ++j)
    new_offsets[j] = new_position += skip_line(file2);
}

// Turns the gaps between matched lines into calls of record_change. It passes an old and a new
// line range, where a first number above the last means an empty range. It overwrites entries of J
// as it goes.
void emit_changes(const char *path1, InputFile &file1, const char *path2, InputFile &file2,
                  unsigned &flags)
{
  int *J = comparison.J;
  int m = comparison.line_count[0], n = comparison.line_count[1];
  file1.seek(0);
  file2.seek(0);
  // Imaginary matches before the first line and after the last let changes at either end be found
  // without special cases.
  J[0] = 0;
  J[m + 1] = n + 1;
  if (diff_settings.format == FORMAT_ED) {
    // Backwards, so that the line numbers of an ed script stay valid while it runs.
    for (int i0 = m; i0 >= 1;) {
      while (i0 >= 1 && J[i0] == J[i0 + 1] - 1 && J[i0] != 0)
        --i0;
      int j0 = J[i0 + 1] - 1;
      int i1 = i0 + 1;
      while (i1 > 1 && J[i1 - 1] == 0)
        --i1;
      int j1 = J[i1 - 1] + 1;
      J[i1] = j1;
      record_change(path1, file1, path2, file2, i1, i0, j1, j0, flags);
      i0 = i1 - 1;
    }
  } else {
    for (int i0 = 1; i0 <= m;) {
      while (i0 <= m && J[i0] == J[i0 - 1] + 1)
        ++i0;
      int j0 = J[i0 - 1] + 1;
      int i1 = i0 - 1;
      while (i1 < m && J[i1 + 1] == 0)
        ++i1;
      int j1 = J[i1 + 1] - 1;
      // Marks the new lines up to j1 as dealt with. For a pure insertion i0 does not move on, and
      // without this the same insertion would be found again and again.
      J[i1] = j1;
      record_change(path1, file1, path2, file2, i0, i1, j0, j1, flags);
      i0 = i1 + 1;
    }
  }
  // With no old lines neither loop runs, so the whole new file is passed as one insertion.
  if (m == 0)
    record_change(path1, file1, path2, file2, 1, 0, 1, n, flags);
}

// The longest common subsequence of the two hashed files, into comparison.J.
void match_lines(unsigned flags)
{
  int count[2] = {comparison.line_count[0], comparison.line_count[1]};
  int &prefix = prefix_length, &suffix = suffix_length;
  for (prefix = 0; prefix < count[0] && prefix < count[1] &&
                   files[0][prefix + 1].value == files[1][prefix + 1].value;
       ++prefix) {
  }
  // The limits take the prefix off first, so no line is counted twice. One line x against two
  // gives a prefix of 1 and a suffix of 0.
  for (suffix = 0; suffix < count[0] - prefix && suffix < count[1] - prefix &&
                   files[0][count[0] - suffix].value == files[1][count[1] - suffix].value;
       ++suffix) {
  }
  line_hash *rest[2];
  int rest_count[2];
  for (int side = 0; side < 2; ++side) {
    // The shifted pointer makes entry 1 the first line after the prefix, so the steps below number
    // the remaining lines from 1.
    rest[side] = files[side] + prefix;
    rest_count[side] = count[side] - prefix - suffix;
    for (int i = 0; i <= rest_count[side]; ++i)
      rest[side][i].serial = i;
    sort_line_hashes(rest[side], rest_count[side]);
  }

  // Equivalence classes: file 1 lines get the member index of their class's first line.
  line_hash *a = rest[0], *b = rest[1];
  // Here n counts the old lines and m the new ones, the reverse of emit_changes.
  int n = rest_count[0], m = rest_count[1];
  int i = 1, j = 1;
  while (i <= n && j <= m) {
    // Both tables are sorted by hash, so one merge pass is enough. j stays put on equal hashes,
    // and all old lines of a class get the same index, that of its first new line. Old lines
    // without an equal get 0.
    if (a[i].value < b[j].value)
      a[i++].value = 0;
    else if (a[i].value == b[j].value)
      a[i++].value = j;
    else
      ++j;
  }
  while (i <= n)
    a[i++].value = 0;
  b[m + 1].value = 0;
  int *member = xresize<int>(nullptr, size_t(m) + 2);
  j = 0;
  while (++j <= m) {
    member[j] = -b[j].serial;
    while (b[j + 1].value == b[j].value) {
      ++j;
      member[j] = b[j].serial;
    }
  }
  member[j] = -1;

  int *klass = xresize<int>(nullptr, size_t(n) + 2);
  int *scatter = xresize<int>(nullptr, size_t(n) + 1);
  // The classes are still in hash order; the serial numbers bring them back to line order.
  for (i = 1; i <= n; ++i)
    scatter[a[i].serial] = a[i].value;
  for (i = 1; i <= n; ++i)
    klass[i] = scatter[i];
  std::free(scatter);
  // a, b and rest point into these arrays, so nothing below may use them.
  std::free(files[0]);
  std::free(files[1]);
  files[0] = files[1] = nullptr;

  candidate_chain chain = find_candidates(klass, n, member, m, flags);

  // Two extra entries hold the imaginary matches at 0 and after the last line that emit_changes
  // sets.
  int *J = comparison.J = xresize(comparison.J, size_t(count[0]) + 2);
  for (i = 0; i <= count[0]; ++i)
    J[i] = i <= prefix ? i : i > count[0] - suffix ? i + count[1] - count[0] : 0;
  for (int q = chain.last; chain.pool[q].new_line != 0; q = chain.pool[q].predecessor)
    J[chain.pool[q].old_line + prefix] = chain.pool[q].new_line + prefix;

  std::free(chain.pool);
  std::free(member);
  std::free(klass);
}

void trouble(const char *path, int code)
{
  compat::warnc(code, "%s", path);
  diff_settings.exit_status |= STATUS_TROUBLE;
}

// A read that failed: reported, and trouble.
int read_trouble(const char *path1, InputFile &file1, const char *path2, InputFile &file2)
{
  bool first = file1.failed();
  trouble(first ? path1 : path2, first ? file1.error_code() : file2.error_code());
  return RESULT_TROUBLE;
}

// The comparison of two open files, from the identity test on.
int compare_open_files(const char *path1, InputFile &file1, const char *path2, InputFile &file2,
                       unsigned flags)
{
  const struct stat &status1 = operand_status[0], &status2 = operand_status[1];
  // Files of different sizes cannot be the same byte for byte, so the test is run only for equal
  // sizes.
  if (!(flags & (OPT_EMPTY_FIRST | OPT_EMPTY_SECOND)) && status1.st_size == status2.st_size &&
      (status1.st_mode & S_IFMT) == (status2.st_mode & S_IFMT)) {
    identity same = compare_bytes(file1, file2);
    if (same == READ_FAILED)
      return read_trouble(path1, file1, path2, file2);
    if (same == IDENTICAL)
      return RESULT_SAME;
  }
  if (!(flags & OPT_TEXT) && (!looks_like_text(file1) || !looks_like_text(file2))) {
    diff_settings.exit_status |= STATUS_DIFFERENT;
    return RESULT_BINARY;
  }
  hash_lines(0, file1, status1.st_size, flags);
  hash_lines(1, file2, status2.st_size, flags);
  // A failed read looks like the end of the file to hash_lines, so the tables may be cut short and
  // must not be matched. They are freed here because match_lines, which normally does it, is not
  // reached.
  if (file1.failed() || file2.failed()) {
    std::free(files[0]);
    std::free(files[1]);
    files[0] = files[1] = nullptr;
    return read_trouble(path1, file1, path2, file2);
  }
  match_lines(flags);
  comparison.offsets[0] = xresize(comparison.offsets[0], size_t(comparison.line_count[0]) + 2);
  comparison.offsets[1] = xresize(comparison.offsets[1], size_t(comparison.line_count[1]) + 2);
  check_matches(file1, file2, flags);
  if (file1.failed() || file2.failed())
    return read_trouble(path1, file1, path2, file2);
  emit_changes(path1, file1, path2, file2, flags);
  // What follows the last change still has to be written, and this is done even when no change was
  // found.
  if (diff_settings.format == FORMAT_IFDEF) {
    copy_rest_of_old_file(file1);
  } else if (comparison.any_change) {
    if (diff_settings.format == FORMAT_CONTEXT)
      print_context_hunk(file1, file2, flags);
    else if (diff_settings.format == FORMAT_UNIFIED)
      print_unified_hunk(file1, file2, flags);
  }
  // The output routines read lines again from the files, so a read can still fail this late.
  if (file1.failed() || file2.failed())
    return read_trouble(path1, file1, path2, file2);
  // Files with different bytes can still end up here, for instance when they differ only in case
  // under -i.
  if (!comparison.any_change)
    return RESULT_SAME;
  diff_settings.exit_status |= STATUS_DIFFERENT;
  return RESULT_DIFFER;
}

}

// Compares one pair and returns a result for report_result. Both entries of operand_status must
// describe the pair beforehand, since types and sizes are taken from there. State left from an
// earlier pair is reset first.
int compare_files(const char *path1, const char *path2, unsigned flags)
{
  comparison.any_change = false;
  reset_output_state();
  choose_fold_table(flags);

  bool dir1 = S_ISDIR(operand_status[0].st_mode), dir2 = S_ISDIR(operand_status[1].st_mode);
  if (dir1 != dir2) {
    // A directory facing a file is a difference.
    diff_settings.exit_status |= STATUS_DIFFERENT;
    return dir1 ? RESULT_DIR_VS_FILE : RESULT_FILE_VS_DIR;
  }
  if (std::strcmp(path1, "-") == 0 && std::strcmp(path2, "-") == 0)
    return RESULT_SAME;

  // The readers keep their buffers from one comparison to the next.
  static InputFile file1, file2;
  if (!open_input(0, path1, flags, file1)) {
    trouble(path1, errno);
    return RESULT_TROUBLE;
  }
  if (!open_input(1, path2, flags, file2)) {
    trouble(path2, errno);
    // The first file is already attached to its descriptor, which would otherwise stay open.
    file1.close();
    return RESULT_TROUBLE;
  }
  int result = compare_open_files(path1, file1, path2, file2, flags);
  file1.close();
  file2.close();
  return result;
}
