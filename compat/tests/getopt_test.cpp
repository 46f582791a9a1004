/*
 * Runs whole command lines through the parser and compares three results: a compact trace of what
 * was returned, the text on standard error, and the operands left from optind on. The helper run
 * restarts the scan each time, because the parser keeps its state in globals. PosixlyCorrect sets
 * or clears the environment variable for the length of a scope.
 */
#include "compat/getopt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the parser over a command line and records what it returned, the arguments and the messages.
struct Parse {
  std::string trace;     // "a" per option, "a=ARG" with an argument, "?c" or ":c" for errors
  std::string messages;  // what went to standard error
  std::vector<std::string> rest;  // argv from optind on, after the parse
};

// The arguments are taken by value because the parser needs writable strings and reorders the
// pointers to them; rest gets copies, so it outlives them.
Parse run(std::vector<std::string> args, const char *optstring, const compat::option *longopts = nullptr)
{
  std::vector<char *> argv;
  for (auto &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = int(args.size());

  // Drops whatever position or operand range the previous run left behind.
  compat::optind = 0;
  Parse result;
  testing::internal::CaptureStderr();
  int c;
  while ((c = longopts ? compat::getopt_long(argc, argv.data(), optstring, longopts, nullptr)
                       : compat::getopt(argc, argv.data(), optstring)) != -1) {
    if (c == '?' || c == ':') {
      result.trace += char(c);
      // For an unknown or ambiguous long name optopt is 0, so the trace gets a NUL character here.
      result.trace += char(compat::optopt);
    } else {
      result.trace += char(c);
      if (compat::optarg)
        result.trace += "=" + std::string(compat::optarg);
    }
    result.trace += ' ';
  }
  result.messages = testing::internal::GetCapturedStderr();
  for (int i = compat::optind; i < argc; ++i)
    result.rest.push_back(argv[i]);
  return result;
}

struct PosixlyCorrect {
  explicit PosixlyCorrect(bool on) { on ? setenv("POSIXLY_CORRECT", "1", 1) : unsetenv("POSIXLY_CORRECT"); }
  // Unsets the variable in both cases, so the next scope starts without it.
  ~PosixlyCorrect() { unsetenv("POSIXLY_CORRECT"); }
};

TEST(Getopt, ClustersAndArguments)
{
  // The second "-c" takes "-x" as its argument, and "--" is consumed, which leaves the later "-a"
  // as an operand.
  Parse p = run({"prog", "-ab", "-cfoo", "-c", "-x", "--", "-a", "file"}, "abc:");
  EXPECT_EQ(p.trace, "a b c=foo c=-x ");
  EXPECT_EQ(p.rest, (std::vector<std::string>{"-a", "file"}));
  EXPECT_EQ(p.messages, "");
}

TEST(Getopt, StopsAtFirstOperandAndAtLoneDash)
{
  EXPECT_EQ(run({"prog", "-a", "file", "-b"}, "ab").rest, (std::vector<std::string>{"file", "-b"}));
  EXPECT_EQ(run({"prog", "-a", "-", "-b"}, "ab").rest, (std::vector<std::string>{"-", "-b"}));
}

TEST(Getopt, MessagesFollowPosixlyCorrect)
{
  struct Case {
    bool posix;
    std::vector<std::string> args;
    std::string trace, messages;
  } cases[] = {
    {false, {"prog", "-q"}, "?q ", "prog: invalid option -- q\n"},
    {true, {"prog", "-q"}, "?q ", "prog: illegal option -- q\n"},
    {false, {"./bin/prog", "-c"}, "?c ", "./bin/prog: option requires an argument -- c\n"},
    {true, {"prog", "-ac"}, "a ?c ", "prog: option requires an argument -- c\n"},
  };
  for (const Case &k : cases) {
    // Must exist before run, since the parser consults the environment during the scan.
    PosixlyCorrect env(k.posix);
    Parse p = run(k.args, "abc:");
    EXPECT_EQ(p.trace, k.trace);
    EXPECT_EQ(p.messages, k.messages);
  }
}

TEST(Getopt, SilentModes)
{
  // The leading ':' silences the messages and turns the missing argument of "-c" into ':'.
  Parse p = run({"prog", "-q", "-c"}, ":abc:");
  EXPECT_EQ(p.trace, "?q :c ");
  EXPECT_EQ(p.messages, "");
  compat::opterr = 0;
  p = run({"prog", "-q"}, "ab");
  // opterr is global and run doesn't reset it, so it is restored for the tests that follow.
  compat::opterr = 1;
  EXPECT_EQ(p.messages, "");
}

// Three names begin with "l" but differ in has_arg or val, which makes "--l" ambiguous. The entry
// with a null name ends the table.
const compat::option longopts[] = {
  {"brief", compat::no_argument, nullptr, 'q'},
  {"context", compat::optional_argument, nullptr, 'C'},
  {"label", compat::required_argument, nullptr, 'L'},
  {"left-column", compat::no_argument, nullptr, 1},
  {"line-format", compat::required_argument, nullptr, 2},
  {nullptr, 0, nullptr, 0},
};

TEST(GetoptLong, PermutesOperandsUnlessPosixlyCorrect)
{
  Parse p = run({"prog", "old", "-q", "new", "--label=x", "--label", "y", "-a"}, "aqL:", longopts);
  EXPECT_EQ(p.trace, "q L=x L=y a ");
  EXPECT_EQ(p.rest, (std::vector<std::string>{"old", "new"}));

  // Declared after the first run, so only the second one stops at "old".
  PosixlyCorrect env(true);
  p = run({"prog", "old", "-q", "new"}, "aq", longopts);
  EXPECT_EQ(p.trace, "");
  EXPECT_EQ(p.rest, (std::vector<std::string>{"old", "-q", "new"}));
}

TEST(GetoptLong, DoubleDashEndsOptionsAfterPermutation)
{
  // "--" moves ahead of "a" together with "-q", so it doesn't show up among the operands.
  Parse p = run({"prog", "a", "-q", "--", "-b", "c"}, "q", longopts);
  EXPECT_EQ(p.trace, "q ");
  EXPECT_EQ(p.rest, (std::vector<std::string>{"a", "-b", "c"}));
}

TEST(GetoptLong, PrefixesAndErrors)
{
  EXPECT_EQ(run({"prog", "--br"}, "q", longopts).trace, "q ");
  // An optional argument counts only when attached with '=', so the second "--context" has none.
  EXPECT_EQ(run({"prog", "--context=3", "--context"}, "", longopts).trace, "C=3 C ");
  Parse p = run({"prog", "--l", "--nope", "--brief=1", "--label"}, "", longopts);
  EXPECT_EQ(p.messages,
            "prog: ambiguous option -- l\n"
            "prog: unknown option -- nope\n"
            "prog: option doesn't take an argument -- brief\n"
            "prog: option requires an argument -- label\n");
}

TEST(Getopt, RestartsWithOptreset)
{
  std::string a = "prog", b = "-a", c = "x";
  char *argv[] = {a.data(), b.data(), c.data(), nullptr};
  compat::optind = 0;
  EXPECT_EQ(compat::getopt(3, argv, "a"), 'a');
  EXPECT_EQ(compat::getopt(3, argv, "a"), -1);
  // optreset discards the saved position but leaves a nonzero optind alone, so both are set.
  compat::optreset = 1;
  compat::optind = 1;
  EXPECT_EQ(compat::getopt(3, argv, "a"), 'a');
}

}
