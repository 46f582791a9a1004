// sed: the program frame: options, script sources, messages, memory and the run over the inputs.
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "compat/getopt.h"
#include "compat/ident.h"
#include "compat/locale.h"
#include "sed/sed.h"

// Sets up and runs the program, and supplies the messages and line buffers used elsewhere. main
// prepares tables and buffers, compiles the script from the options or the first operand, resolves
// labels, then passes each input to runinput and leaves through finish. sed_warn lets the run
// continue but marks the exit status, while sed_fatal ends it with status 2, as do failed
// allocations.
SUITE_IDENT(sed_ident, "@(#)sed_su3.sl\t2.34 (quillon) 6/26/05");

namespace sed {

const char *progname = "sed";
int nflag = 0;
int gflag = 0;
linebuf patspace;
linebuf workspace;
linebuf holdspace;
std::vector<sedcmd> cmds;
std::vector<sedlabel> labels;
std::vector<const sedcmd *> appendq;
std::vector<outstream *> wfiles;
std::vector<std::int64_t> linenos;
std::vector<int> bracestack;
sedre *lastre = nullptr;
int exitstatus = 0;
bool compiling = false;

namespace {

void vmessage(const char *format, va_list ap)
{
  // The \1 marker asks for the program name in front and is recognised only at the start of the
  // format, not in an argument.
  if (*format == '\1') {
    std::fprintf(stderr, "%s: ", progname);
    ++format;
  }
  std::vfprintf(stderr, format, ap);
  std::fputc('\n', stderr);
}

}  // namespace

void sed_fatal(const char *format, ...)
{
  // Saves output already produced. Write errors are ignored here, since reporting one would lead
  // back into this function.
  flush_outputs_quietly();
  va_list ap;
  va_start(ap, format);
  vmessage(format, ap);
  va_end(ap);
  std::exit(2);
}

void sed_warn(const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  vmessage(format, ap);
  va_end(ap);
  exitstatus |= 1;
}

namespace {

[[noreturn]] void out_of_line_memory(const char *message)
{
  if (message == nullptr)
    sed_fatal("Cannot malloc space");
  // The marker must move into the format to take effect; the rest goes through %s so that a
  // percent sign is not interpreted.
  if (*message == '\1')
    sed_fatal("\1%s", message + 1);
  sed_fatal("%s", message);
}

}  // namespace

// Buffers grow geometrically, each on its own: long lines would otherwise cost time quadratic
// in their length, and a long pattern space need not make the hold space as long.
void growlinebuf(linebuf &buf, std::size_t needed, const char *message)
{
  // The loop ends with size above needed, which leaves room for a NUL at data[needed]: 128 gives
  // 256, 0 gives 128.
  std::size_t size = buf.size != 0 ? buf.size : 128;
  while (size <= needed) {
    if (size > SIZE_MAX / 2)
      out_of_line_memory(message);
    size *= 2;
  }
  auto *p = static_cast<unsigned char *>(std::realloc(buf.data, size));
  if (p == nullptr)
    out_of_line_memory(message);
  if (buf.size == 0)
    p[0] = '\0';
  buf.data = p;
  buf.size = size;
}

}  // namespace sed

using namespace sed;

namespace {

// The tables (std containers, new) ran out of memory: fatal like every other allocation failure.
void out_of_memory()
{
  // sed_fatal exits; a handler that returned would be called again as the allocation is retried.
  if (compiling)
    sed_fatal("Too much text: %s", reinterpret_cast<char *>(patspace.data));
  sed_fatal("Cannot malloc space");
}

const char *base_name(const char *path)
{
  const char *slash = std::strrchr(path, '/');
  return slash != nullptr && slash[1] != '\0' ? slash + 1 : path;
}

}  // namespace

int main(int argc, char **argv)
{
  progname = base_name(argv[0] != nullptr ? argv[0] : "sed");
  // putenv keeps the pointer itself, hence the static storage.
  static char posixly_correct[] = "POSIXLY_CORRECT=1";
  putenv(posixly_correct);
  compat::set_locale(LC_COLLATE);
  compat::set_locale(LC_CTYPE);
  std::set_new_handler(out_of_memory);

  labels.reserve(2);
  labels.resize(1);
  for (linebuf *buf : {&patspace, &workspace, &holdspace})
    growlinebuf(*buf, 0);
  cmds.emplace_back();
  // Being in this list, standard output is flushed and closed along with the w files.
  wfiles.push_back(&standard_output);
  standard_output.flush_each_cycle = isatty(1) != 0;

  if (argc <= 1)
    return 0;

  bool have_script = false;
  int c;
  while ((c = compat::getopt(argc, argv, "nf:e:g")) != -1) {
    switch (c) {
    case 'e':
      have_script = true;
      compile_string(compat::optarg);
      break;
    case 'f':
      have_script = true;
      compile_file(compat::optarg);
      break;
    case 'g':
      gflag = 1;
      break;
    case 'n':
      nflag = 1;
      break;
    default:
      return 2;
    }
  }
  int operand = compat::optind;
  if (!have_script && operand < argc)
    compile_string(argv[operand++]);
  if (!bracestack.empty())
    sed_fatal("Too many {'s");
  resolve_labels();

  if (operand >= argc) {
    lastinput = true;
    runinput(nullptr);
  }
  for (; operand < argc; ++operand) {
    // Must be set before the call: getinputline uses it to tell the end of one input from the end
    // of the last.
    lastinput = operand == argc - 1;
    runinput(argv[operand]);
  }
  finish();
}
