// The file to patch, loaded so that any line can be fetched by number: Plan A maps the file
// and indexes its lines, Plan B copies it into fixed-length records read back a block at a time.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "compat/err.h"
#include "patch/patch.h"

namespace patch {

namespace {

// Plan A.
const char *mapped_text = nullptr;
// The length munmap gets in release_plan_a; it must stay equal to the length that was mapped.
size_t mapped_size = 0;
std::vector<size_t> line_index;  // entry i: offset of line i; entry count+1: end of the text
std::string last_line_copy;      // the last line with the newline the file lacks
bool last_line_copied = false;

// Plan B.
size_t record_length = 0;
size_t block_size = 0;
// Starts at 1 and load_plan_b keeps it at least 1, because it is the divisor for finding a line's
// block.
int64_t records_per_block = 1;
// Two buffers let a caller hold lines from two different blocks at once. input_line's slot
// argument picks which one a newly read block replaces.
std::vector<char> block_buffer[2];
// Line number of record 0 in each buffered block, or -1 when the buffer holds no block. The first
// block starts at 0, so -1 can't be mistaken for a real start.
int64_t block_first_line[2] = {-1, -1};

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The Prereq word occurs in the text as a word: followed by white space, and at the start or
// after white space. The end of the text does not count as white space.
bool find_prereq_string(std::string_view text)
{
  if (!state.prereq_word)
    return true;
  const std::string &word = *state.prereq_word;
  size_t at = 0;
  while ((at = text.find(word, at)) != std::string_view::npos) {
    size_t after = at + word.size();
    bool starts_word = at == 0 || is_space(static_cast<unsigned char>(text[at - 1]));
    if (starts_word && after < text.size() && is_space(static_cast<unsigned char>(text[after])))
      return true;
    // Moves on by one character, not by the word's length, so overlapping occurrences are tested
    // too.
    at++;
  }
  return false;
}

// Requires state.prereq_word to be set, since it is dereferenced at once. Force is tested before
// batch: with both given, a missing word only warns and the patch goes on.
void prereq_verdict(bool found)
{
  const char *word = state.prereq_word->c_str();
  if (found) {
    if (settings.notes_enabled)
      print_note("Good.  This file appears to be the %s version.\n", word);
  } else if (settings.force_apply) {
    if (settings.notes_enabled)
      print_note("Warning: this file doesn't appear to be the %s version--patching anyway.\n", word);
  } else if (settings.batch_mode) {
    die("this file doesn't appear to be the %s version--aborting.\n", word);
  } else {
    ask_user("This file doesn't appear to be the %s version--patch anyway? [n] ", word);
    // ask_user leaves the answer empty when there is no terminal to read, so an unattended run
    // aborts here. Only a lower-case y as the first character continues.
    if (answer.empty() || answer[0] != 'y')
      die("aborted\n");
  }
}

void release_plan_a()
{
  if (mapped_text != nullptr)
    munmap(const_cast<char *>(mapped_text), mapped_size);
  mapped_text = nullptr;
  mapped_size = 0;
  // Swapping with an empty vector gives the memory back. clear() would keep the capacity, and this
  // also runs when memory has just run out.
  std::vector<size_t>().swap(line_index);
  last_line_copy.clear();
  last_line_copied = false;
}

// Maps and indexes the file; false when memory or the mapping failed.
bool load_plan_a(const std::string &name, size_t size)
{
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1)
    die_with_errno("can't open file %s", name.c_str());
  // mmap rejects a length of zero, so an empty file stays unmapped and simply gets zero lines.
  if (size != 0) {
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      compat::warn("mmap failed");
      close(fd);
      return false;
    }
    mapped_text = static_cast<const char *>(map);
    mapped_size = size;
    madvise(map, size, MADV_SEQUENTIAL);
  }
  // The mapping outlives the descriptor, so the file needn't stay open.
  close(fd);
  try {
    // Guesses 25 bytes a line to avoid regrowing the index: 10000 bytes give a capacity of 400 and
    // room for 602 entries. A wrong guess costs only a reallocation.
    size_t capacity = std::max<size_t>(100, size / 25);
    line_index.reserve(capacity * 3 / 2 + 2);
    line_index.push_back(0);  // entry 0 holds no line
    line_index.push_back(0);
    // Every byte counts, NULs included: no line of the file is lost.
    const char *p = mapped_text;
    const char *end = mapped_text + size;
    while (p < end) {
      const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
      if (newline == nullptr)
        break;
      p = newline + 1;
      line_index.push_back(size_t(p - mapped_text));
    }
    // Entry 0 and the closing end offset are not lines, hence the 2.
    int64_t count = int64_t(line_index.size()) - 2;
    // The unterminated tail has no entry for its end yet. For "a\nb" the index is 0, 0, 2 and the
    // count 1; the tail "b" raises the count to 2 and appends 3.
    if (size != 0 && mapped_text[size - 1] != '\n') {
      state.input_lacks_final_newline = true;
      size_t start = line_index.back();
      last_line_copy.assign(mapped_text + start, size - start);
      last_line_copy.push_back('\n');
      last_line_copied = true;
      count++;
      line_index.push_back(size);
    } else {
      state.input_lacks_final_newline = false;
    }
    state.input_line_count = count;
  } catch (const std::bad_alloc &) {
    release_plan_a();
    return false;
  }
  // Judged only after everything that can return false, so that falling back to Plan B from here
  // doesn't put the same question to the user twice.
  if (state.prereq_word)
    prereq_verdict(mapped_text != nullptr && find_prereq_string(std::string_view(mapped_text, mapped_size)));
  return true;
}

// Reads the file twice. The first pass finds the longest line, which fixes the record length, and
// looks for the prerequisite word; the second copies the lines into records. Failures here are
// fatal, as there is no further plan to fall back on.
void load_plan_b(const std::string &name)
{
  state.plan_a_active = false;
  FILE *in = std::fopen(name.c_str(), "r");
  if (in == nullptr)
    die_with_errno("can't open file %s", name.c_str());
  int fd = run.temp_input.fd;
  // The temporary file is reused from patch to patch, so blocks of an earlier input are dropped
  // first.
  if (ftruncate(fd, 0) == -1)
    die_with_errno("can't open file %s", run.temp_input.name.c_str());

  char *line = nullptr;
  size_t line_size = 0;
  ssize_t got;
  // Starting at 1 keeps the division below valid for an empty file.
  record_length = 1;
  state.input_lacks_final_newline = false;
  bool prereq_found = !state.prereq_word;
  while ((got = getline(&line, &line_size, in)) > 0) {
    size_t length = size_t(got);
    if (line[length - 1] != '\n') {
      state.input_lacks_final_newline = true;
      // Counts the newline that the second pass will add, so the completed line still fits its
      // record.
      length++;
    }
    record_length = std::max(record_length, length);
    if (!prereq_found) {
      size_t text_length = line[got - 1] == '\n' ? size_t(got) - 1 : size_t(got);
      prereq_found = find_prereq_string(std::string_view(line, text_length));
    }
  }
  // getline returns -1 for an error as well as for the end of the file; only ferror tells them
  // apart.
  if (std::ferror(in))
    die_with_errno("can't read file %s", name.c_str());
  if (state.prereq_word)
    prereq_verdict(prereq_found);

  std::rewind(in);
  // A longest line of 300 bytes gives blocks of 1024 bytes with 3 records and 124 unused bytes.
  // One of 3000 bytes gives blocks of 3000 with a single record.
  block_size = std::max<size_t>(1024, record_length);
  records_per_block = int64_t(block_size / record_length);
  if (records_per_block < 1)
    records_per_block = 1;
  try {
    block_buffer[0].assign(block_size + 1, 0);
    block_buffer[1].assign(block_size + 1, 0);
  } catch (const std::bad_alloc &) {
    die("out of memory\n");
  }
  int64_t line_number = 1;
  off_t written = 0;
  // Blocks are gathered and written a megabyte at a time.
  std::vector<char> pending;
  const size_t pending_limit = std::max<size_t>(1 << 20, block_size);
  auto flush_pending = [&]() {
    // pwrite takes its offset from the running total, so the descriptor's own position doesn't
    // matter. A short write counts as a failure.
    if (!pending.empty() && pwrite(fd, pending.data(), pending.size(), written) != ssize_t(pending.size()))
      die_with_errno("can't write temp file");
    written += off_t(pending.size());
    pending.clear();
  };
  auto write_block = [&]() {
    pending.insert(pending.end(), block_buffer[0].begin(), block_buffer[0].begin() + ptrdiff_t(block_size));
    if (pending.size() >= pending_limit)
      flush_pending();
  };
  for (;; line_number++) {
    if (line_number % records_per_block == 0)
      write_block();
    got = getline(&line, &line_size, in);
    if (got <= 0)
      break;
    char *record = block_buffer[0].data() + (line_number % records_per_block) * int64_t(record_length);
    std::memcpy(record, line, size_t(got));
    if (line[got - 1] != '\n')
      record[got] = '\n';
  }
  if (std::ferror(in))
    die_with_errno("can't read file %s", name.c_str());
  state.input_line_count = line_number - 1;
  // The last block is still unwritten unless the loop wrote it just before meeting the end. With
  // 10 records a block, 12 lines stop at number 13 and need this write; 9 lines stop at 10 and
  // don't.
  if (line_number % records_per_block != 0)
    write_block();
  flush_pending();
  std::free(line);
  std::fclose(in);
  // Buffer 0 was used to build blocks, so neither buffer may pass for a loaded one.
  block_first_line[0] = block_first_line[1] = -1;
}

}  // namespace

void load_input_file(const Name &name)
{
  state.input_line_count = 0;
  state.input_lacks_final_newline = false;
  if (!name || name->empty()) {
    load_plan_b(name ? *name : std::string());
    return;
  }
  struct stat st;
  if (stat(name->c_str(), &st) == -1) {
    if (!state.may_create_file)
      die("can't find %s\n", name->c_str());
    if (settings.notes_enabled)
      print_note("(Creating file %s...)\n", name->c_str());
    // A trial run must not create the file. The line count is already 0, so input_line turns down
    // every request before touching an index.
    if (settings.trial_run) {
      if (settings.notes_enabled)
        print_note("Patching file %s using Plan %s...\n", name->c_str(), "A");
      return;
    }
    create_parent_dirs(*name, true);
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd != -1)
      close(fd);
    if (stat(name->c_str(), &st) == -1)
      die("can't find %s\n", name->c_str());
  }
  // Remembered so that set_result_mode can give the result the permissions of the input file.
  settings.result_mode = st.st_mode & 07777;
  if (!S_ISREG(st.st_mode))
    die("%s is not a normal file--can't patch\n", name->c_str());
  bool use_plan_b = (settings.debug_bits & DEBUG_PLAN_B) != 0;
  // Set when an earlier attempt ran out of memory. It is cleared here, so it forces Plan B for
  // this load only.
  if (state.memory_exhausted) {
    state.memory_exhausted = false;
    use_plan_b = true;
  }
  if (use_plan_b || !load_plan_a(*name, size_t(st.st_size)))
    load_plan_b(*name);
  if (settings.notes_enabled)
    print_note("Patching file %s using Plan %s...\n", name->c_str(), state.plan_a_active ? "A" : "B");
}

// Returns a view, not a copy. Under Plan B it points into a block buffer and holds only until
// another block is read into that buffer. A number out of range gives an empty view, with one note
// until warn_missing_line is set again.
std::string_view input_line(int64_t line, int slot)
{
  if (line < 1 || line > state.input_line_count) {
    if (state.warn_missing_line) {
      print_note("No such line %ld in input file, ignoring\n", line);
      state.warn_missing_line = false;
    }
    return std::string_view();
  }
  if (state.plan_a_active) {
    if (last_line_copied && line == state.input_line_count)
      return last_line_copy;
    size_t start = line_index[size_t(line)];
    return std::string_view(mapped_text + start, line_index[size_t(line) + 1] - start);
  }
  int64_t record = line % records_per_block;
  int64_t block_start = line - record;
  int use;
  if (block_first_line[0] == block_start) {
    use = 0;
  } else if (block_first_line[1] == block_start) {
    use = 1;
  } else {
    use = slot;
    block_first_line[use] = block_start;
    off_t offset = off_t(line / records_per_block) * off_t(block_size);
    if (pread(run.temp_input.fd, block_buffer[use].data(), block_size, offset) != ssize_t(block_size)) {
      block_first_line[use] = -1;
      die_with_errno("error reading tmp file %s", run.temp_input.name.c_str());
    }
  }
  const char *text = block_buffer[use].data() + record * int64_t(record_length);
  // A record may still hold the tail of a longer line from an earlier block, so the text ends at
  // its first newline.
  const char *newline = static_cast<const char *>(std::memchr(text, '\n', record_length));
  size_t length = newline == nullptr ? record_length : size_t(newline - text) + 1;
  return std::string_view(text, length);
}

// Plan A keeps the input lines contiguous in the mapping: lines first..last as one span, or an
// empty view when the span is not in the mapping.
std::string_view input_span(int64_t first, int64_t last)
{
  if (!state.plan_a_active || first < 1 || last > state.input_line_count || first > last)
    return std::string_view();
  // The completed last line lives in last_line_copy, outside the mapping, so no single span can
  // include it.
  if (last_line_copied && last == state.input_line_count)
    return std::string_view();
  size_t start = line_index[size_t(first)];
  return std::string_view(mapped_text + start, line_index[size_t(last) + 1] - start);
}

void release_input_file()
{
  if (state.plan_a_active) {
    release_plan_a();
  } else {
    // Plan A is the default that the next load starts from; load_plan_b is what switches it off.
    state.plan_a_active = true;
    block_buffer[0].clear();
    block_buffer[0].shrink_to_fit();
    block_buffer[1].clear();
    block_buffer[1].shrink_to_fit();
    block_first_line[0] = block_first_line[1] = -1;
    record_length = 0;
  }
}

}  // namespace patch
