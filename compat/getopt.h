// The target platform's option parser. getopt stops at the first operand; getopt_long also takes
// options after operands unless POSIXLY_CORRECT is set or the option string begins with '+'.
// Messages: "argv[0]: illegal option -- c" (POSIXLY_CORRECT set) or "invalid option -- c",
// and "argv[0]: option requires an argument -- c". Set optind to 0 (or optreset to 1) to restart.
#pragma once

namespace compat {

extern int optind;    // index of the next element of argv
extern int opterr;    // nonzero: print messages
extern int optopt;    // the option character last checked
extern int optreset;  // nonzero: start a new scan
extern char *optarg;  // the argument of the option just returned

enum { no_argument = 0, required_argument = 1, optional_argument = 2 };

struct option {
  const char *name;  // the long name, without "--"
  int has_arg;       // no_argument, required_argument or optional_argument
  int *flag;         // non-null: store val here and return 0
  int val;           // the value returned or stored
};

int getopt(int argc, char *const argv[], const char *optstring);
int getopt_long(int argc, char *const argv[], const char *optstring, const option *longopts,
                int *longindex);

}
