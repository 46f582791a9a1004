// patch: start-up, options and the loop over the patches of a patch file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <new>
#include <vector>

#include "compat/getopt.h"
#include "compat/ident.h"
#include "compat/paths.h"
#include "patch/patch.h"

SUITE_IDENT(patch_ident, "@(#)patch 2.0-12u8-Nodreth");

namespace patch {

// Option values that last for the whole run, so an option given once also applies to later
// patches. result_mode differs: load_input_file takes it from the input file.
patch_settings settings;
run_state run;
// Values of the patch in progress. reset_after_patch puts many of them back before the next patch
// is looked for.
patch_state state;

namespace {

// One colon marks a required argument, two an optional one that must be attached, as in -b.orig.
const char short_options[] = "b::B:cCd:D:eEfF:i:lnNo:p:r:RstuvV:x:z:";
// Lies above the range of a character, so it can't collide with an option letter.
enum { OPT_POSIX = 256 };
// Long names return the letter of the matching short option, so one switch serves both; --check
// and --dry-run both arrive as C. The all-null entry ends the table.
const compat::option long_options[] = {
    {"backup", compat::no_argument, nullptr, 'b'},
    {"batch", compat::no_argument, nullptr, 't'},
    {"check", compat::no_argument, nullptr, 'C'},
    {"context", compat::no_argument, nullptr, 'c'},
    {"debug", compat::required_argument, nullptr, 'x'},
    {"directory", compat::required_argument, nullptr, 'd'},
    {"dry-run", compat::no_argument, nullptr, 'C'},
    {"ed", compat::no_argument, nullptr, 'e'},
    {"force", compat::no_argument, nullptr, 'f'},
    {"forward", compat::no_argument, nullptr, 'N'},
    {"fuzz", compat::required_argument, nullptr, 'F'},
    {"ifdef", compat::required_argument, nullptr, 'D'},
    {"input", compat::required_argument, nullptr, 'i'},
    {"ignore-whitespace", compat::no_argument, nullptr, 'l'},
    {"normal", compat::no_argument, nullptr, 'n'},
    {"output", compat::required_argument, nullptr, 'o'},
    {"prefix", compat::required_argument, nullptr, 'B'},
    {"quiet", compat::no_argument, nullptr, 's'},
    {"reject-file", compat::required_argument, nullptr, 'r'},
    {"remove-empty-files", compat::no_argument, nullptr, 'E'},
    {"reverse", compat::no_argument, nullptr, 'R'},
    {"silent", compat::no_argument, nullptr, 's'},
    {"strip", compat::required_argument, nullptr, 'p'},
    {"suffix", compat::required_argument, nullptr, 'z'},
    {"unified", compat::no_argument, nullptr, 'u'},
    {"version", compat::no_argument, nullptr, 'v'},
    {"version-control", compat::required_argument, nullptr, 'V'},
    {"posix", compat::no_argument, nullptr, OPT_POSIX},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void patch_usage()
{
  std::fputs("usage: patch [-bCcEeflNnRstuv] [-B backup-prefix] [-D symbol] [-d directory]\n"
             "             [-F max-fuzz] [-i patchfile] [-o out-file] [-p strip-count]\n"
             "             [-r rej-name] [-V t | nil | never] [-x number] [-z backup-ext]\n"
             "             [--posix] [origfile [patchfile]]\n"
             "       patch <patchfile\n",
             stderr);
  exit_patch(2);
}

// Compares plain ASCII ranges, so the answer doesn't change with the locale. Only the first
// character of the symbol is tested.
bool is_identifier_start(unsigned char c)
{
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Numbers of options are read without checks, as atoi does.
int number_argument(const char *text) { return std::atoi(text); }

// Shared by -i and by the operand after the original file, as both name the patch file. Giving
// both brings the count to 2 and ends the run.
void fill_slot(const char *name)
{
  run.operand_count++;
  if (run.operand_count >= 2)
    die("too many file arguments\n");
  if (run.operand_count == 1)
    run.patchfile = std::string(name);
}

// Runs at the start and again after each patch. The arguments are used up by the first call, so
// later calls only clear the reject name and return, unless run_patch has put the saved arguments
// back for a retry.
void read_patch_options()
{
  state.rej_name.clear();
  run.saved_argc = run.argc;
  run.saved_argv = run.argv;
  if (run.argc <= 0)
    return;
  // The parser wants the program name in front.
  std::vector<char *> args;
  args.push_back(const_cast<char *>("patch"));
  for (int i = 0; i < run.argc; i++)
    args.push_back(run.argv[i]);
  args.push_back(nullptr);
  int argc = int(args.size()) - 1;
  char **argv = args.data();
  // Both variables are set to restart the parser, since the arguments can be parsed a second time
  // on a retry.
  compat::optind = 0;
  compat::optreset = 1;
  int c;
  while ((c = compat::getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
    const char *arg = compat::optarg;
    switch (c) {
    case 'b':
      // Raises the mode only from none, so "-V t -b" keeps numbered backups.
      if (settings.backup_mode == BACKUP_NONE)
        settings.backup_mode = BACKUP_EXISTING;
      if (arg != nullptr) {
        if (settings.notes_enabled)
          print_note("Warning, the ``-b suffix'' option has been obsoleted by the -z option.\n");
        settings.backup_ext = arg;
      }
      break;
    case 'B':
      settings.backup_prefix = std::string(arg);
      break;
    case 'c':
      state.patch_kind = PATCH_CONTEXT;
      break;
    case 'C':
      settings.trial_run = true;
      break;
    case 'd':
      // Takes effect during parsing. The patch file is opened after the options are read, so a
      // relative name for it is looked up from the new directory.
      if (chdir(arg) == -1)
        die_with_errno("can't cd to %s", arg);
      break;
    case 'D': {
      if (!is_identifier_start(static_cast<unsigned char>(*arg)))
        die("argument to -D is not an identifier\n");
      settings.ifdef_mode = true;
      std::string symbol = arg;
      // The longest of the three lines must fit its 128-byte buffer.
      if (symbol.size() + 14 >= ifdef_line_size)
        die("argument to -D is too long\n");
      settings.ifdef_line = "#ifdef " + symbol + "\n";
      settings.ifndef_line = "#ifndef " + symbol + "\n";
      settings.endif_line = "#endif /* " + symbol + " */\n";
      break;
    }
    case 'e':
      state.patch_kind = PATCH_ED;
      break;
    case 'E':
      settings.drop_empty_result = true;
      break;
    case 'f':
      settings.force_apply = true;
      break;
    case 'F':
      settings.max_fuzz = number_argument(arg);
      break;
    case 'i':
      fill_slot(arg);
      break;
    case 'l':
      settings.loose_whitespace = true;
      break;
    case 'n':
      state.patch_kind = PATCH_NORMAL;
      break;
    case 'N':
      settings.forward_only = true;
      break;
    case 'o':
      state.out_file = std::string(arg);
      break;
    case 'p':
      settings.strip_count = number_argument(arg);
      break;
    case 'r':
      if (std::strlen(arg) >= rej_name_size)
        die("argument for -r is too long\n");
      state.rej_name = arg;
      break;
    case 'R':
      // Stored twice: reversed_now may change for one patch, and reset_after_patch restores it
      // from reverse_given.
      settings.reverse_given = true;
      state.reversed_now = true;
      break;
    case 's':
      settings.notes_enabled = false;
      break;
    case 't':
      settings.batch_mode = true;
      break;
    case 'u':
      state.patch_kind = PATCH_UNIFIED;
      break;
    case 'v':
      // print_version ends the process through exit_patch, so control doesn't run on into the next
      // case.
      print_version();
    case 'V':
      settings.backup_mode = parse_backup_type(arg);
      break;
    case 'x':
      settings.debug_bits = number_argument(arg);
      break;
    case 'z':
      settings.backup_ext = arg;
      break;
    case OPT_POSIX:
      settings.posix_mode = true;
      break;
    default:
      patch_usage();
    }
  }
  // The first operand is the file to patch. Any further one goes to fill_slot, which accepts a
  // single patch file.
  int index = compat::optind;
  if (index < argc) {
    run.origfile = std::string(argv[index++]);
    for (; index < argc; index++)
      fill_slot(argv[index]);
  }
  // Marks the arguments as consumed, so the next call returns early.
  run.argc = 0;
  run.argv = nullptr;
  if (std::getenv("POSIXLY_CORRECT") != nullptr)
    settings.posix_mode = true;
}

// Must run before the options are read, while the working directory is still the one TMPDIR was
// meant for. Later steps write through the descriptors made here, and exit_patch removes the files
// by name.
void make_temp_files()
{
  const char *dir = std::getenv("TMPDIR");
  std::string directory = dir != nullptr && *dir != '\0' ? dir : compat::paths::tmpdir;
  // The size test keeps a lone "/" from being stripped to nothing.
  while (directory.size() > 1 && directory.back() == '/')
    directory.pop_back();
  // -d changes the working directory later: the names must not depend on it.
  if (directory[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr)
      directory = std::string(cwd) + "/" + directory;
  }
  run.tmpdir = directory;
  run.temp_output.prefix = "patcho";
  run.temp_input.prefix = "patchi";
  run.temp_reject.prefix = "patchr";
  run.temp_patch.prefix = "patchp";
  make_temp_file(run.temp_output);
  make_temp_file(run.temp_input);
  make_temp_file(run.temp_reject);
  make_temp_file(run.temp_patch);
}

// Clears what belonged to the finished or abandoned patch. It must come before read_patch_options,
// which on a retry fills some of the same fields again.
void reset_after_patch()
{
  reset_patch_state();
  release_input_file();
  state.input_line_count = 0;
  state.consumed_lines = 0;
  run.operand_count = 0;
  // After running out of memory the same file is patched again, so its name is kept.
  if (!state.memory_exhausted)
    run.origfile.reset();
  state.out_file.reset();
  state.placement_offset = 0;
  state.patch_kind = PATCH_NONE;
  state.prereq_word.reset();
  state.skip_patch = false;
  state.reversed_now = settings.reverse_given;
}

// Null checks and resets make a second call harmless, whichever streams finish_patch or an earlier
// call has already closed.
void close_streams()
{
  if (state.output_stream != nullptr)
    std::fclose(state.output_stream);
  state.output_stream = nullptr;
  if (state.reject_stream != nullptr)
    std::fclose(state.reject_stream);
  state.reject_stream = nullptr;
}

// One patch, from its streams to its end; false when it must be redone under Plan B.
bool apply_one_patch()
{
  state.warn_missing_line = true;
  if (!state.out_file)
    state.out_file = run.origfile ? *run.origfile : std::string("Oops");
  // An ed script or a skipped patch gets no output stream here; the pointer stays null and is
  // tested before use.
  if (!state.skip_patch && state.patch_kind != PATCH_ED)
    state.output_stream = open_temp_for_writing(run.temp_output);
  if (state.output_stream != nullptr)
    setvbuf(state.output_stream, nullptr, _IOFBF, 1 << 16);
  // Opened for skipped patches too, since their hunks can still be reported as ignored and saved
  // as rejects.
  state.reject_stream = open_temp_for_writing(run.temp_reject);
  if (!state.skip_patch)
    load_input_file(run.origfile);
  if (state.patch_kind == PATCH_ED) {
    apply_ed_script();
    close_streams();
    return true;
  }
  // Cleared so that the flag, when tested below, speaks only of this patch's hunks.
  state.memory_exhausted = false;
  if (!read_next_hunk()) {
    // A patch has already been found at this point, so a missing first hunk is either a memory
    // shortage or an internal error. Only Plan A is worth repeating, as Plan B is itself the
    // fallback.
    if (state.memory_exhausted && state.plan_a_active)
      return false;
    die("Internal error: hunk should not be 0\n");
  }
  apply_hunks();
  if (state.memory_exhausted && state.plan_a_active)
    return false;
  finish_patch();
  return true;
}

}  // namespace

}  // namespace patch

namespace {

int run_patch(int argc, char **argv);

}  // namespace

// Catches a failed allocation that nothing deeper handled; die still removes the temporary files
// on the way out.
int main(int argc, char **argv)
{
  try {
    return run_patch(argc, argv);
  } catch (const std::bad_alloc &) {
    patch::die("out of memory\n");
  }
}

namespace {

int run_patch(int argc, char **argv)
{
  using namespace patch;
  // Line buffering keeps notes on stdout and messages on stderr in a readable order when both go
  // to one place.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  setvbuf(stderr, nullptr, _IOLBF, 0);
  make_temp_files();
  // Read before the options, so that -z overrides the environment.
  if (const char *suffix = std::getenv("SIMPLE_BACKUP_SUFFIX"))
    settings.backup_ext = suffix;
  run.argc = argc - 1;
  run.argv = argv + 1;
  read_patch_options();
  // Options win, then PATCH_VERSION_CONTROL, then VERSION_CONTROL. With none of them the mode
  // becomes existing, except in POSIX mode, which then makes no backups.
  if (settings.backup_mode == BACKUP_NONE) {
    const char *word = std::getenv("PATCH_VERSION_CONTROL");
    if (word == nullptr)
      word = std::getenv("VERSION_CONTROL");
    if (word != nullptr)
      settings.backup_mode = parse_backup_type(word);
    else if (!settings.posix_mode)
      settings.backup_mode = parse_backup_type(nullptr);
  }
  // False marks the first arming, which records whether hangup and interrupt were already ignored,
  // as under nohup. Later calls with true reuse that record.
  set_signal_handlers(false);
  open_patch_source(run.patchfile);
  if (!find_next_patch())
    exit_patch(2);
  for (;;) {
    // False means the patch must be redone. The saved arguments are put back first because
    // reset_after_patch is about to clear values that came from them, such as the output name.
    if (!apply_one_patch()) {
      run.argc = run.saved_argc;
      run.argv = run.saved_argv;
      print_note("\n\nRan out of memory using Plan A--trying again...\n\n");
      close_streams();
    }
    reset_after_patch();
    read_patch_options();
    if (!find_next_patch())
      break;
  }
  // 0 if everything applied, 1 if hunks were rejected or a result couldn't be put in place; fatal
  // errors leave earlier with 2.
  exit_patch(run.run_status);
}

}  // namespace
