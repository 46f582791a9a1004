/*
 * Steps through argv one option per call, keeping its position between calls in namespace-level
 * variables, so only one scan can be under way at a time. Both public functions go through parse,
 * which reads the option string's prefix, finds the next element, and either takes one letter from
 * a cluster or hands a "--name" to parse_long. Operands skipped on the way are remembered as a
 * range and rotated behind the options; finish then leaves optind on the first of them. Before
 * scanning another argv, a caller must reset optind or optreset.
 */
#include "compat/getopt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace compat {

int optind = 1;
int opterr = 1;
int optopt = '?';
int optreset = 0;
char *optarg = nullptr;

namespace {

// Where the scan stands inside a cluster such as "-abc"; empty between elements.
const char *place = "";
// Operands stepped over while permuting: [nonopt_start, nonopt_end), or -1.
int nonopt_start = -1;
int nonopt_end = -1;

bool posixly_correct() { return std::getenv("POSIXLY_CORRECT") != nullptr; }

void complain(char *const argv[], const char *what, const char *name, int length)
{
  // The precision ends the name at its length, so "--brief=1" is reported as "brief".
  std::fprintf(stderr, "%s: %s -- %.*s\n", argv[0], what, length, name);
}

void complain_char(char *const argv[], const char *what, int c)
{
  std::fprintf(stderr, "%s: %s -- %c\n", argv[0], what, c);
}

// Moves the options at [end, opt_end) in front of the operands at [start, end).
void permute(char *const argv[], int start, int end, int opt_end)
{
  // The caller's own array is reordered: the pointers move, the strings stay, and each group keeps
  // its inner order.
  char **v = const_cast<char **>(argv);
  std::rotate(v + start, v + end, v + opt_end);
}

// Puts skipped operands back after the options when the scan ends.
int finish(char *const argv[])
{
  // With "a -q -- -b", the range is [1, 2) and optind is 4: argv becomes "-q -- a -b" and optind
  // drops to 3, the place of "a".
  if (nonopt_end != -1) {
    permute(argv, nonopt_start, nonopt_end, optind);
    optind -= nonopt_end - nonopt_start;
  } else if (nonopt_start != -1) {
    // Only operands followed the last option, so nothing has to move.
    optind = nonopt_start;
  }
  nonopt_start = nonopt_end = -1;
  return -1;
}

struct Mode {
  bool permute;   // take options after operands
  bool in_order;  // return operands as option 1 ('-' in front of the option string)
  bool silent;    // ':' in front of the option string
};

// Advances the caller's optstring past the prefix, so that later letter lookups can't match it.
// '+' or '-' is recognised only ahead of ':'.
Mode read_mode(const char *&optstring, bool long_parser)
{
  Mode mode{long_parser, false, false};
  if (*optstring == '+' || *optstring == '-') {
    mode.in_order = *optstring == '-';
    mode.permute = false;
    ++optstring;
  }
  if (long_parser && posixly_correct())
    mode.permute = false;
  if (*optstring == ':') {
    mode.silent = true;
    ++optstring;
  }
  return mode;
}

// In silent mode ':' tells a missing argument from an unknown option; otherwise both give '?'.
int missing_argument(const Mode &mode) { return mode.silent ? ':' : '?'; }

// "--name" or "--name=value": place points past the dashes.
int parse_long(int argc, char *const argv[], const option *longopts, int *longindex,
               const Mode &mode)
{
  const char *current = place;
  place = "";
  // From here on optind names the element after this one, where a separate argument would be.
  ++optind;
  const char *equals = std::strchr(current, '=');
  size_t length = equals ? size_t(equals - current) : std::strlen(current);
  int match = -1;
  bool ambiguous = false;
  for (int i = 0; longopts[i].name != nullptr; ++i) {
    if (std::strncmp(current, longopts[i].name, length) != 0)
      continue;
    // An exact name beats any abbreviation, even after earlier entries made the prefix ambiguous.
    if (std::strlen(longopts[i].name) == length) {
      match = i;
      ambiguous = false;
      break;
    }
    // Further prefix matches are ambiguous only if they would act differently from the first one.
    if (match == -1)
      match = i;
    else if (longopts[i].has_arg != longopts[match].has_arg ||
             longopts[i].flag != longopts[match].flag || longopts[i].val != longopts[match].val)
      ambiguous = true;
  }
  bool print = opterr && !mode.silent;
  if (ambiguous) {
    if (print)
      complain(argv, "ambiguous option", current, int(length));
    optopt = 0;
    return '?';
  }
  if (match == -1) {
    if (print)
      complain(argv, "unknown option", current, int(length));
    optopt = 0;
    return '?';
  }
  const option &found = longopts[match];
  optarg = nullptr;
  if (found.has_arg == no_argument && equals) {
    if (print)
      complain(argv, "option doesn't take an argument", current, int(length));
    optopt = found.flag ? 0 : found.val;
    return '?';
  }
  // "--name=" yields an empty argument, not a null one.
  if (equals)
    optarg = const_cast<char *>(equals + 1);
  else if (found.has_arg == required_argument) {
    if (optind >= argc) {
      if (print)
        complain(argv, "option requires an argument", current, int(length));
      optopt = found.flag ? 0 : found.val;
      return missing_argument(mode);
    }
    optarg = argv[optind++];
  }
  if (longindex)
    *longindex = match;
  if (found.flag) {
    *found.flag = found.val;
    return 0;
  }
  return found.val;
}

int parse(int argc, char *const argv[], const char *optstring, const option *longopts,
          int *longindex)
{
  if (optstring == nullptr)
    return -1;
  Mode mode = read_mode(optstring, longopts != nullptr);
  // Zero asks for a restart; scanning begins at 1 because argv[0] is the program name.
  if (optind == 0)
    optind = optreset = 1;
  if (optreset) {
    optreset = 0;
    place = "";
    nonopt_start = nonopt_end = -1;
  }
  optarg = nullptr;

  if (*place == '\0') {
    for (;;) {
      if (optind >= argc) {
        place = "";
        return finish(argv);
      }
      const char *arg = argv[optind];
      if (arg[0] == '-' && arg[1] != '\0')
        break;
      // An operand: "-" alone is one too.
      if (mode.in_order) {
        optarg = argv[optind++];
        return 1;
      }
      // optind stays on the operand, so the caller finds it there.
      if (!mode.permute)
        return -1;
      if (nonopt_start == -1) {
        nonopt_start = optind;
      } else if (nonopt_end != -1) {
        // A new operand after some options: those options move ahead of the earlier operands, so
        // that the skipped ones stay one contiguous range ending here.
        permute(argv, nonopt_start, nonopt_end, optind);
        nonopt_start = optind - (nonopt_end - nonopt_start);
        nonopt_end = -1;
      }
      ++optind;
    }
    // The first option after a run of operands closes the range.
    if (nonopt_start != -1 && nonopt_end == -1)
      nonopt_end = optind;
    place = argv[optind] + 1;
    if (place[0] == '-' && place[1] == '\0') {
      ++optind;
      place = "";
      return finish(argv);
    }
    if (longopts != nullptr && place[0] == '-') {
      ++place;
      return parse_long(argc, argv, longopts, longindex, mode);
    }
  }

  int c = static_cast<unsigned char>(*place++);
  // A ':' in the option string marks arguments, so "-:" must not match it.
  const char *spec = c == ':' ? nullptr : std::strchr(optstring, c);
  bool print = opterr && !mode.silent;
  if (spec == nullptr) {
    // The cluster is used up; otherwise optind stays and the next call resumes at place.
    if (*place == '\0')
      ++optind;
    if (print)
      complain_char(argv, posixly_correct() ? "illegal option" : "invalid option", c);
    optopt = c;
    return '?';
  }
  if (spec[1] != ':') {
    if (*place == '\0')
      ++optind;
  } else if (*place != '\0') {
    optarg = const_cast<char *>(place);
    place = "";
    ++optind;
  } else if (spec[2] == ':') {
    // An optional argument is taken only when attached.
    ++optind;
  } else if (++optind >= argc) {
    place = "";
    if (print)
      complain_char(argv, "option requires an argument", c);
    optopt = c;
    return missing_argument(mode);
  } else {
    // The next element is taken whatever it looks like, even "-x" or "--".
    optarg = argv[optind++];
    place = "";
  }
  optopt = c;
  return c;
}

}

int getopt(int argc, char *const argv[], const char *optstring)
{
  return parse(argc, argv, optstring, nullptr, nullptr);
}

int getopt_long(int argc, char *const argv[], const char *optstring, const option *longopts,
                int *longindex)
{
  static const option none[] = {{nullptr, 0, nullptr, 0}};
  return parse(argc, argv, optstring, longopts ? longopts : none, longindex);
}

}
