// Directory comparison: merge two sorted listings, compare the common names, report the rest.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "compat/err.h"
#include "diff/diff.h"

namespace {

constexpr size_t path_buffer_size = 4096;

// Prints the message for the given error code and lets the run go on. The trouble bit is ored in,
// so a difference already recorded stays in the exit status.
void trouble(const char *path, int code)
{
  compat::warnc(code, "%s", path);
  diff_settings.exit_status |= STATUS_TROUBLE;
}

int filter_dir_entry(const struct dirent *entry)
{
  if (entry->d_ino == 0)
    return 0;
  const char *name = entry->d_name;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return 0;
  // Patterns are tested against the bare name, never the path, and at each directory level. An
  // excluded subdirectory is therefore left out with all it holds.
  for (exclude_entry *e = diff_settings.exclude_list; e != nullptr; e = e->next)
    if (fnmatch(e->pattern, name, FNM_PATHNAME) == 0)
      return 0;
  return 1;
}

// Puts the directory path and a "/" into buffer; the prefix length, or 0 when it is too long.
size_t set_prefix(char *buffer, const char *path)
{
  if (*path == '\0')
    path = ".";
  size_t length = std::strlen(path);
  // The longest path accepted has 4094 bytes: with the slash and the terminating null it fills the
  // 4096 exactly.
  if (length >= path_buffer_size - 1) {
    trouble(path, ENAMETOOLONG);
    return 0;
  }
  std::memcpy(buffer, path, length + 1);
  if (buffer[length - 1] != '/') {
    buffer[length++] = '/';
    buffer[length] = '\0';
  }
  return length;
}

// Appends the entry name after the prefix; false (reported) when it does not fit.
bool set_name(char *buffer, size_t prefix, const char *name)
{
  size_t length = std::strlen(name);
  // The sum leaves out the terminating null, so equality is already too long: after a prefix of 4,
  // a name of 4091 bytes fits and one of 4092 does not.
  if (prefix + length >= path_buffer_size) {
    // The buffer may still hold the previous entry's name; cutting it back to the prefix keeps
    // that name out of the message.
    buffer[prefix] = '\0';
    compat::warnc(ENAMETOOLONG, "%s%s", buffer, name);
    diff_settings.exit_status |= STATUS_TROUBLE;
    return false;
  }
  std::memcpy(buffer + prefix, name, length + 1);
  return true;
}

// Lists a directory; an absent one counts as empty when allowed. False when it cannot be read.
bool list_directory(const char *buffer, bool absent_allowed, struct dirent ***list, int *count)
{
  *list = nullptr;
  *count = scandir(buffer, list, filter_dir_entry, alphasort);
  if (*count >= 0)
    return true;
  *count = 0;
  if (errno == ENOENT && absent_allowed)
    return true;
  // A directory that cannot be listed is trouble, not a silent match.
  trouble(buffer, errno);
  return false;
}

// Drops the entries whose names sort before the -S name.
int skip_before_start(struct dirent **list, int count)
{
  // Runs for each pair of directories compared, so the start name applies inside subdirectories as
  // well. The scan stops at the first name not below it, which relies on the list being sorted.
  const char *start = diff_settings.start_name;
  int first = 0;
  if (start != nullptr)
    while (first < count && std::strcmp(list[first]->d_name, start) < 0)
      ++first;
  return first;
}

bool is_regular_or_directory(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// Compares one name on both sides. The entry may come from either listing, since only its name is
// used. The type and size of both sides are left in operand_status, where compare_files looks for
// them.
void compare_dir_entry(const struct dirent *entry, char *buffer1, size_t length1, char *buffer2,
                       size_t length2, unsigned flags)
{
  const char *name = entry->d_name;
  if (!set_name(buffer1, length1, name))
    return;
  struct stat &status1 = operand_status[0], &status2 = operand_status[1];
  bool absent_allowed = diff_settings.new_file || diff_settings.unidirectional;
  bool absent1 = false;
  if (stat(buffer1, &status1) != 0) {
    if (!absent_allowed || errno != ENOENT) {
      trouble(buffer1, errno);
      return;
    }
    // The flag makes open_input read this side from /dev/null instead of the missing path.
    flags |= OPT_EMPTY_FIRST;
    absent1 = true;
    std::memset(&status1, 0, sizeof status1);
  }
  flags |= OPT_HEADER;

  if (!set_name(buffer2, length2, name))
    return;
  if (stat(buffer2, &status2) != 0) {
    // Only new_file excuses a missing second file; unidirectional covers the first side alone.
    if (!diff_settings.new_file || errno != ENOENT) {
      trouble(buffer2, errno);
      return;
    }
    flags |= OPT_EMPTY_SECOND;
    std::memset(&status2, 0, sizeof status2);
    // The missing side takes the type of the existing one, so a directory facing nothing is still
    // handled as a pair of directories and its contents are reached by recursion.
    status2.st_mode = status1.st_mode & S_IFMT;
  }
  // This has to wait until the second stat has supplied the type to copy.
  if (absent1)
    status1.st_mode = status2.st_mode & S_IFMT;

  int result;
  if (S_ISDIR(status1.st_mode) && S_ISDIR(status2.st_mode)) {
    if (diff_settings.recursive)
      compare_directories(buffer1, buffer2, flags);
    else
      std::printf("Common subdirectories: %s and %s\n", buffer1, buffer2);
    return;
  }
  // A directory facing a regular file passes both tests; compare_files turns that pair into its
  // own result.
  if (!is_regular_or_directory(status1.st_mode))
    result = RESULT_SKIPPED_FIRST;
  else if (!is_regular_or_directory(status2.st_mode))
    result = RESULT_SKIPPED_SECOND;
  else
    result = compare_files(buffer1, buffer2, flags);
  report_result(result, buffer1, buffer2, "");
}

}

// Walks both sorted listings in step and calls itself through compare_dir_entry for
// subdirectories. Nothing is returned: outcomes go to the output and to exit_status.
void compare_directories(const char *path1, const char *path2, unsigned flags)
{
  char buffer1[path_buffer_size], buffer2[path_buffer_size];
  size_t length1 = set_prefix(buffer1, path1);
  if (length1 == 0)
    return;
  size_t length2 = set_prefix(buffer2, path2);
  if (length2 == 0)
    return;

  struct dirent **list1, **list2;
  int count1, count2;
  if (!list_directory(buffer1, diff_settings.new_file || diff_settings.unidirectional, &list1,
                      &count1))
    return;
  // The first listing is already allocated here, entry by entry, so it must be freed before giving
  // up.
  if (!list_directory(buffer2, diff_settings.new_file, &list2, &count2)) {
    for (int i = 0; i < count1; ++i)
      std::free(list1[i]);
    std::free(list1);
    return;
  }
  // Skipped entries stay in the lists, which is why the loops that free them start again from 0.
  int i = skip_before_start(list1, count1), j = skip_before_start(list2, count2);
  while (i < count1 || j < count2) {
    int order;
    // A finished list makes the other side's name the smaller one. With a, c against b, c the
    // orders are negative for a, positive for b and zero for c.
    if (i >= count1)
      order = 1;
    else if (j >= count2)
      order = -1;
    else
      order = std::strcmp(list1[i]->d_name, list2[j]->d_name);
    if (order == 0) {
      compare_dir_entry(list1[i], buffer1, length1, buffer2, length2, flags);
      ++i;
      ++j;
    } else if (order < 0) {
      if (diff_settings.new_file) {
        compare_dir_entry(list1[i], buffer1, length1, buffer2, length2, flags);
      } else {
        // The buffer can hold an earlier name after the prefix, so the prefix length is passed to
        // cut it off.
        report_only_in(buffer1, length1, list1[i]->d_name);
        diff_settings.exit_status |= STATUS_DIFFERENT;
      }
      ++i;
    } else {
      if (diff_settings.new_file || diff_settings.unidirectional) {
        compare_dir_entry(list2[j], buffer1, length1, buffer2, length2, flags);
      } else {
        report_only_in(buffer2, length2, list2[j]->d_name);
        diff_settings.exit_status |= STATUS_DIFFERENT;
      }
      ++j;
    }
  }
  for (int k = 0; k < count1; ++k)
    std::free(list1[k]);
  std::free(list1);
  for (int k = 0; k < count2; ++k)
    std::free(list2[k]);
  std::free(list2);
}
