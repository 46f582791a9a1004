// diff: options, operands, dispatch between a file and a directory comparison, result messages.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compat/err.h"
#include "compat/getopt.h"
#include "diff/diff.h"

// Filled by the option loop in main and read by the comparison code, which also ors its outcome
// into exit_status.
diff_settings_t diff_settings;
// Describes the pair being compared. main fills it for the operands, compare_dir_entry for each
// name in a directory, and open_input again after copying an input.
struct stat operand_status[2];

namespace {

constexpr char usage_text[] =
    "usage: diff [-abdipTtw] [-c | -e | -f | -n | -q | -u] [-I pattern] [-L label]\n"
    "            file1 file2\n"
    "       diff [-abdipTtw] [-I pattern] [-L label] -C number file1 file2\n"
    "       diff [-abditw] [-I pattern] -D string file1 file2\n"
    "       diff [-abdipTtw] [-I pattern] [-L label] -U number file1 file2\n"
    "       diff [-abdiNPprsTtw] [-c | -e | -f | -n | -q | -u] [-I pattern]\n"
    "            [-L label] [-S name] [-X file] [-x pattern] dir1 dir2\n";

// A colon marks a letter that takes an argument. The digits are letters too, so -u5 arrives as u
// and then 5.
constexpr char option_letters[] = "0123456789abC:cdD:efhI:iL:lnNPpqrS:sTtU:uwX:x:";

// Each long option returns the letter of its short form, so the switch in main handles both. The
// argument of --context and --unified is optional, and context_number supplies the default.
const compat::option long_options[] = {
    {"text", compat::no_argument, nullptr, 'a'},
    {"ignore-space-change", compat::no_argument, nullptr, 'b'},
    {"context", compat::optional_argument, nullptr, 'C'},
    {"ifdef", compat::required_argument, nullptr, 'D'},
    {"minimal", compat::no_argument, nullptr, 'd'},
    {"ed", compat::no_argument, nullptr, 'e'},
    {"forward-ed", compat::no_argument, nullptr, 'f'},
    {"ignore-matching-lines", compat::required_argument, nullptr, 'I'},
    {"ignore-case", compat::no_argument, nullptr, 'i'},
    {"label", compat::required_argument, nullptr, 'L'},
    {"new-file", compat::no_argument, nullptr, 'N'},
    {"rcs", compat::no_argument, nullptr, 'n'},
    {"unidirectional-new-file", compat::no_argument, nullptr, 'P'},
    {"show-c-function", compat::no_argument, nullptr, 'p'},
    {"brief", compat::no_argument, nullptr, 'q'},
    {"recursive", compat::no_argument, nullptr, 'r'},
    {"report-identical-files", compat::no_argument, nullptr, 's'},
    {"starting-file", compat::required_argument, nullptr, 'S'},
    {"expand-tabs", compat::no_argument, nullptr, 't'},
    {"initial-tab", compat::no_argument, nullptr, 'T'},
    {"unified", compat::optional_argument, nullptr, 'U'},
    {"ignore-all-space", compat::no_argument, nullptr, 'w'},
    {"exclude", compat::required_argument, nullptr, 'x'},
    {"exclude-from", compat::required_argument, nullptr, 'X'},
    {nullptr, 0, nullptr, 0},
};

// The compare flag each flag option ors in.
struct flag_option {
  int letter;
  unsigned flag;
};
constexpr flag_option flag_options[] = {
    {'a', OPT_TEXT},          {'b', OPT_IGNORE_SPACE_CHANGE}, {'d', OPT_MINIMAL},
    {'i', OPT_IGNORE_CASE},   {'p', OPT_SHOW_C_FUNCTION},     {'t', OPT_EXPAND_TABS},
    {'w', OPT_IGNORE_ALL_SPACE},
};

// The format each format option selects.
struct format_option {
  int letter;
  int format;
};
constexpr format_option format_options[] = {
    {'e', FORMAT_ED},      {'f', FORMAT_FORWARD_ED}, {'n', FORMAT_RCS},
    {'q', FORMAT_BRIEF},   {'c', FORMAT_CONTEXT},    {'u', FORMAT_UNIFIED},
};

[[noreturn]] void diff_usage()
{
  std::fflush(stdout);
  std::fputs(usage_text, stderr);
  std::exit(2);
}

// A context number: the whole argument, decimal, 0 .. 2147483646; an empty one is 0.
long long context_number(const char *text)
{
  // No argument at all, as in --unified alone, gives the default of 3 lines.
  if (text == nullptr)
    return 3;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char *end;
  long long value = std::strtoll(text, &end, 10);
  // "5x" is refused because the scan stops at the x. An empty argument stops at its end with value
  // 0 and passes.
  if (*end != '\0' || errno != 0 || value < 0 || value >= INT_MAX)
    diff_usage();
  return value;
}

// Joins all patterns into one expression, so "foo" and then "bar" become "foo|bar" and a single
// regex serves them all.
void add_ignore_pattern(const char *pattern)
{
  char *&expression = diff_settings.ignore_expression;
  if (expression == nullptr) {
    expression = xstrdup(pattern);
    return;
  }
  size_t old_length = std::strlen(expression), new_length = std::strlen(pattern);
  // The 2 extra bytes are for the bar and the terminating null: two patterns of 3 bytes need 8.
  expression = xresize(expression, old_length + new_length + 2);
  expression[old_length] = '|';
  std::memcpy(expression + old_length + 1, pattern, new_length + 1);
}

// Keeps the pointer, not a copy, so the pattern must last for the whole run. New entries go to the
// front, which is harmless because one match anywhere in the list excludes a name.
void add_exclude_pattern(const char *pattern)
{
  auto *entry = static_cast<exclude_entry *>(xmalloc(sizeof(exclude_entry)));
  entry->pattern = pattern;
  entry->next = diff_settings.exclude_list;
  diff_settings.exclude_list = entry;
}

void read_exclude_file(const char *name)
{
  bool from_stdin = std::strcmp(name, "-") == 0;
  FILE *stream = from_stdin ? stdin : std::fopen(name, "r");
  if (stream == nullptr)
    compat::err(2, "%s", name);
  char *line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, stream)) >= 0) {
    // The last line may have no newline, so it is removed only when present. A blank line becomes
    // an empty pattern, which matches no file name.
    if (length > 0 && line[length - 1] == '\n')
      line[length - 1] = '\0';
    // getline reuses its buffer for the next line, so each pattern needs its own copy.
    add_exclude_pattern(xstrdup(line));
  }
  std::free(line);
  if (!from_stdin)
    std::fclose(stream);
}

// "diff" and the argument words before the operands, leaving out "--".
void build_header_args(char **argv, int operands)
{
  // Must run after the option scan, which moves the operands behind the options. "diff -u -- a b"
  // gives "diff -u".
  std::string &header = diff_settings.header;
  header = "diff";
  for (int i = 1; i < operands; ++i) {
    if (std::strcmp(argv[i], "--") == 0)
      continue;
    header += ' ';
    header += argv[i];
  }
}

void compile_ignore_expression()
{
  const char *expression = diff_settings.ignore_expression;
  // Only whether a line matches is needed, so the positions of matches are not asked for.
  int code = regcomp(&diff_settings.ignore_regex, expression, REG_EXTENDED | REG_NOSUB);
  if (code == 0)
    return;
  char message[1024];
  regerror(code, &diff_settings.ignore_regex, message, sizeof message);
  if (*expression != '\0')
    compat::errx(2, "%s: %s", expression, message);
  compat::errx(2, "%s", message);
}

char *path_in_directory(const char *directory, const char *other)
{
  // Only the last part of the other path is used: "dir" and "src/a.c" give "dir/a.c".
  const char *slash = std::strrchr(other, '/');
  const char *last = slash ? slash + 1 : other;
  char *path;
  xasprintf(&path, "%s/%s", directory, last);
  return path;
}

// A missing operand ends the program with status 2, whereas a missing name inside a directory is
// only reported. For "-" the status comes from the open descriptor, since there is no path.
void operand_stat(const char *path, struct stat &status)
{
  int rc = std::strcmp(path, "-") == 0 ? fstat(STDIN_FILENO, &status) : stat(path, &status);
  if (rc != 0)
    compat::err(2, "%s", path);
}

}

// Prints the one-line outcome of a pair. A result that has no line here, such as RESULT_TROUBLE,
// stays silent because its message was printed where the error occurred.
void report_result(int result, const char *path1, const char *path2, const char *suffix)
{
  switch (result) {
  case RESULT_SAME:
    if (diff_settings.report_identical)
      std::printf("Files %s%s and %s%s are identical\n", path1, suffix, path2, suffix);
    break;
  case RESULT_DIFFER:
    // In the other formats the differences themselves have already been printed.
    if (diff_settings.format == FORMAT_BRIEF)
      std::printf("Files %s%s and %s%s differ\n", path1, suffix, path2, suffix);
    break;
  case RESULT_BINARY:
    std::printf("Binary files %s%s and %s%s differ\n", path1, suffix, path2, suffix);
    break;
  case RESULT_DIR_VS_FILE:
    std::printf("File %s%s is a directory while file %s%s is a regular file\n", path1, suffix,
                path2, suffix);
    break;
  case RESULT_FILE_VS_DIR:
    std::printf("File %s%s is a regular file while file %s%s is a directory\n", path1, suffix,
                path2, suffix);
    break;
  case RESULT_SKIPPED_FIRST:
    std::printf("File %s%s is not a regular file or directory and was skipped\n", path1, suffix);
    break;
  case RESULT_SKIPPED_SECOND:
    std::printf("File %s%s is not a regular file or directory and was skipped\n", path2, suffix);
    break;
  default:
    break;
  }
}

void report_only_in(const char *dir_buffer, size_t length, const char *name)
{
  // Drops the slash at the end of the prefix, so "dir/" with length 4 is shown as "dir", while the
  // root "/" stays. The precision also cuts off any entry name left in the buffer.
  int shown = int(length > 1 ? length - 1 : length);
  std::printf("Only in %.*s: %s\n", shown, dir_buffer, name);
}

// Reads the options, checks the two operands and starts a directory or file comparison. The exit
// status is what the comparison code has gathered in diff_settings.
int main(int argc, char *argv[])
{
  unsigned flags = 0;
  int labels = 0;
  int last_letter = 0;
  bool new_word = true;  // the option just returned opened its argument word
  int previous_optind = 1;
  int letter;
  while ((letter = compat::getopt_long(argc, argv, option_letters, long_options, nullptr)) != -1) {
    switch (letter) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      // Digits extend the context of -c, -u or earlier digits in the same word.
      if (new_word)
        diff_usage();
      // The first digit replaces the default of 3 and later ones extend it: -u52 goes from 3 to 0,
      // 5 and 52. A digit after another letter, as in -b5, is a usage error.
      if (last_letter == 'c' || last_letter == 'u')
        diff_settings.context = 0;
      else if (last_letter < '0' || last_letter > '9')
        diff_usage();
      diff_settings.context = diff_settings.context * 10 + (letter - '0');
      // Testing after each digit keeps the value carried to the next multiplication at INT_MAX or
      // below.
      if (diff_settings.context > INT_MAX)
        diff_usage();
      break;
    case 'C':
      diff_settings.format = FORMAT_CONTEXT;
      diff_settings.context = context_number(compat::optarg);
      break;
    case 'U':
      diff_settings.format = FORMAT_UNIFIED;
      diff_settings.context = context_number(compat::optarg);
      break;
    case 'c':
    case 'u':
      diff_settings.context = 3;
      [[fallthrough]];
    case 'e': case 'f': case 'n': case 'q':
      for (const format_option &row : format_options)
        if (row.letter == letter)
          diff_settings.format = row.format;
      break;
    case 'a': case 'b': case 'd': case 'i': case 'p': case 't': case 'w':
      for (const flag_option &row : flag_options)
        if (row.letter == letter)
          flags |= row.flag;
      break;
    case 'D':
      diff_settings.format = FORMAT_IFDEF;
      diff_settings.ifdef_name = compat::optarg;
      break;
    // Accepted without any effect.
    case 'h':
      break;
    case 'I':
      add_ignore_pattern(compat::optarg);
      break;
    case 'L':
      // The first label belongs to the first file and the second to the second; a third is a usage
      // error.
      if (labels == 0)
        diff_settings.label1 = compat::optarg;
      else if (labels == 1)
        diff_settings.label2 = compat::optarg;
      else
        diff_usage();
      ++labels;
      break;
    case 'N':
      diff_settings.new_file = true;
      break;
    case 'P':
      diff_settings.unidirectional = true;
      break;
    case 'r':
      diff_settings.recursive = true;
      break;
    case 'S':
      diff_settings.start_name = compat::optarg;
      break;
    case 's':
      diff_settings.report_identical = true;
      break;
    case 'T':
      diff_settings.initial_tab = true;
      break;
    case 'x':
      add_exclude_pattern(compat::optarg);
      break;
    case 'X':
      read_exclude_file(compat::optarg);
      break;
    default:  // -l, unknown options, missing arguments
      diff_usage();
    }
    // The letter ended its word when the scan moved on past an option word; a move over
    // operands alone (taken out of the way by permutation) leaves it inside its word.
    last_letter = letter;
    int now = compat::optind;
    // After the u of -u5 the index has not moved, so the 5 extends the context. In "-u -5" it has
    // moved past "-u", so the 5 starts a new word and is refused. A lone "-" is an operand and
    // does not count as an option word.
    new_word = now != previous_optind && argv[now - 1][0] == '-' && argv[now - 1][1] != '\0';
    previous_optind = now;
  }
  int first_operand = compat::optind;
  if (argc - first_operand != 2)
    diff_usage();
  const char *path1 = argv[first_operand];
  const char *path2 = argv[first_operand + 1];

  // Waits until the scan is over, because each -I adds to the same expression.
  if (diff_settings.ignore_expression != nullptr)
    compile_ignore_expression();

  operand_stat(path1, operand_status[0]);
  operand_stat(path2, operand_status[1]);
  bool stdin1 = std::strcmp(path1, "-") == 0, stdin2 = std::strcmp(path2, "-") == 0;
  bool dir1 = S_ISDIR(operand_status[0].st_mode), dir2 = S_ISDIR(operand_status[1].st_mode);
  // A file facing a directory is compared with the entry of the same name inside it, and standard
  // input has no name to look up.
  if ((stdin1 || stdin2) && (dir1 || dir2))
    compat::errx(2, "can't compare - to a directory");

  build_header_args(argv, first_operand);

  if (dir1 && dir2) {
    if (diff_settings.format == FORMAT_IFDEF)
      compat::errx(2, "-D option not supported with directories");
    // Returns nothing: each pair has been reported on the way, and its outcome is in exit_status.
    compare_directories(path1, path2, flags);
    std::exit(diff_settings.exit_status);
  }
  if (dir1) {
    // The file is compared with its namesake in the directory. The status must be read again for
    // the new path, since compare_files takes the type and size from it.
    path1 = path_in_directory(path1, path2);
    operand_stat(path1, operand_status[0]);
  } else if (dir2) {
    path2 = path_in_directory(path2, path1);
    operand_stat(path2, operand_status[1]);
  }
  int result = compare_files(path1, path2, flags);
  report_result(result, path1, path2, "");
  std::exit(diff_settings.exit_status);
}
