// Notes, fatal errors, questions on the terminal, signals, temporary files, fetchname and exit.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "patch/patch.h"

namespace patch {

std::string answer;

namespace {

int tty_fd = -1;  // the terminal, opened at the first question

// What each signal gets after the first arming: ignored, or the clean-up handler.
bool hangup_ignored = false;
bool interrupt_ignored = false;

// Copies of the temporary names for the signal handler, which must not touch std::string.
constexpr size_t signal_name_size = 4096;
char signal_names[4][signal_name_size];

void remember_for_signals()
{
  const TempFile *files[4] = {&run.temp_input, &run.temp_output, &run.temp_reject, &run.temp_patch};
  for (int i = 0; i < 4; i++) {
    signal_names[i][0] = '\0';
    if (files[i]->name.size() < signal_name_size)
      std::memcpy(signal_names[i], files[i]->name.c_str(), files[i]->name.size() + 1);
  }
}

extern "C" void on_fatal_signal(int)
{
  for (int i = 0; i < 4; i++)
    if (signal_names[i][0] != '\0')
      unlink(signal_names[i]);
  _exit(2);
}

void install(int sig, bool ignored)
{
  struct sigaction action {};
  action.sa_handler = ignored ? SIG_IGN : on_fatal_signal;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

bool was_ignored(int sig)
{
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig, &ignore, &previous);
  return previous.sa_handler == SIG_IGN;
}

// Prints a note or a question on stdout at once.
void vprint_note(const char *fmt, va_list ap)
{
  std::vfprintf(stdout, fmt, ap);
  std::fflush(stdout);
}

// Starts a fatal message on stderr after what stdout still holds.
void vprint_fatal(const char *fmt, va_list ap)
{
  std::fflush(stdout);
  std::fputs("patch: **** ", stderr);
  std::vfprintf(stderr, fmt, ap);
}

}  // namespace

void print_note(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vprint_note(fmt, ap);
  va_end(ap);
}

void die(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vprint_fatal(fmt, ap);
  va_end(ap);
  exit_patch(2);
}

void die_with_errno(const char *fmt, ...)
{
  int saved = errno;
  va_list ap;
  va_start(ap, fmt);
  vprint_fatal(fmt, ap);
  va_end(ap);
  std::fprintf(stderr, ": %s\n", std::strerror(saved));
  exit_patch(2);
}

void remove_temp_files()
{
  if (!run.temp_input.name.empty())
    unlink(run.temp_input.name.c_str());
  // A kept result or reject file is no longer named here (keep_temp_file).
  if (!run.temp_output.name.empty())
    unlink(run.temp_output.name.c_str());
  if (!run.temp_reject.name.empty())
    unlink(run.temp_reject.name.c_str());
  if (!run.temp_patch.name.empty())
    unlink(run.temp_patch.name.c_str());
}

void exit_patch(int status)
{
  remove_temp_files();
  std::exit(status);
}

void print_version()
{
  std::fputs("Patch version 2.0-12u8-Nodreth\n", stderr);
  exit_patch(0);
}

bool ask_user(const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  vprint_note(fmt, ap);
  va_end(ap);
  answer.clear();
  if (tty_fd == -1)
    tty_fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (tty_fd == -1) {
    print_note("\n");
    return false;
  }
  char buffer[8192];
  ssize_t got = read(tty_fd, buffer, sizeof buffer);
  if (got <= 0) {
    print_note("\n");
    return false;
  }
  answer.assign(buffer, size_t(got));
  if (answer.back() == '\n')
    answer.pop_back();
  return true;
}

void set_signal_handlers(bool rearm)
{
  if (!rearm) {
    hangup_ignored = was_ignored(SIGHUP);
    interrupt_ignored = was_ignored(SIGINT);
  }
  remember_for_signals();
  install(SIGHUP, hangup_ignored);
  install(SIGINT, interrupt_ignored);
}

void ignore_hangup_interrupt()
{
  install(SIGHUP, true);
  install(SIGINT, true);
}

void make_temp_file(TempFile &file)
{
  // mkstemp may replace only the last six X: the first four random characters are made here.
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string random_part;
  for (int i = 0; i < 4; i++)
    random_part += letters[arc4random_uniform(sizeof letters - 1)];
  file.name = run.tmpdir + "/" + file.prefix + random_part + "XXXXXX";
  std::string buffer = file.name;
  int fd = mkstemp(buffer.data());
  if (fd == -1) {
    file.name.clear();
    die_with_errno("can't create %s", buffer.c_str());
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  file.name = buffer;
  file.fd = fd;
  remember_for_signals();
}

void renew_temp_file(TempFile &file)
{
  if (file.fd != -1)
    close(file.fd);
  file.fd = -1;
  make_temp_file(file);
}

void keep_temp_file(TempFile &file)
{
  file.name.clear();
  renew_temp_file(file);
}

FILE *open_temp_for_writing(TempFile &file)
{
  int fd = file.fd == -1 ? -1 : dup(file.fd);
  if (fd == -1 || ftruncate(fd, 0) == -1 || lseek(fd, 0, SEEK_SET) == -1)
    die_with_errno("can't create %s", file.name.c_str());
  FILE *stream = fdopen(fd, "w");
  if (stream == nullptr)
    die_with_errno("can't create %s", file.name.c_str());
  return stream;
}

bool file_exists(const std::string &name)
{
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

namespace {

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A name from a patch that is absolute or climbs with ".." could write outside the working
// directory.
bool escapes_working_directory(const std::string &name)
{
  if (!name.empty() && name[0] == '/')
    return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos)
      slash = name.size();
    if (name.compare(start, slash - start, "..") == 0)
      return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

Name fetchname(const char *text, bool &exists, int strip, bool from_patch)
{
  if (text == nullptr || *text == '\0')
    return std::nullopt;
  while (is_space(static_cast<unsigned char>(*text)))
    text++;
  if (settings.debug_bits & DEBUG_FETCHNAME)
    print_note("fetchname %s %d\n", text, strip);
  if (std::strncmp(text, "/dev/null", 9) == 0)
    return std::nullopt;
  std::string copy = text;
  size_t end;
  if (copy.find('\t') != std::string::npos) {
    end = copy.find('\t');
  } else {
    end = 0;
    while (end < copy.size() && !is_space(static_cast<unsigned char>(copy[end])))
      end++;
  }
  // Strip the leading components: a "/" followed by something other than "/" is a boundary.
  size_t start = 0;
  size_t last_component = 0;
  int boundaries = 0;
  for (size_t i = 0; i < end; i++) {
    if (copy[i] == '/' && i + 1 < end && copy[i + 1] != '/') {
      last_component = i + 1;
      if (boundaries < strip)
        start = i + 1;
      boundaries++;
    }
  }
  copy.resize(end);
  if (strip == strip_not_given && start != 0 && copy[0] != '/') {
    // Without -p the whole name is used when its directory exists, else the last component.
    std::string directory = copy.substr(0, last_component);
    struct stat st;
    if (stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      start = 0;
    else
      start = last_component;
  }
  std::string result = copy.substr(start);
  if (result.empty())
    return std::nullopt;
  if (from_patch && escapes_working_directory(result)) {
    print_note("Ignoring potentially dangerous file name %s\n", result.c_str());
    return std::nullopt;
  }
  exists = file_exists(result);
  return result;
}

}  // namespace patch
