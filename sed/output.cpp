// sed: buffered output to standard output and to the files of w commands, with every write and
// close error reported.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sed/sed.h"

namespace sed {

outstream standard_output{1, "standard output", {}, false};

namespace {

constexpr std::size_t out_capacity = 64 * 1024;

// Writes all n bytes; returns 0 or the errno of the failure.
int write_all(int fd, const unsigned char *bytes, std::size_t n)
{
  std::size_t done = 0;
  while (done < n) {
    ssize_t written = write(fd, bytes + done, n - done);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

int write_pending(outstream &out)
{
  int error = write_all(out.fd, out.buf.data(), out.buf.size());
  out.buf.clear();
  return error;
}

[[noreturn]] void report(const outstream &out, int error)
{
  sed_fatal("\1%s: %s", out.name.c_str(), std::strerror(error));
}

}  // namespace

void out_flush(outstream &out)
{
  if (int error = write_pending(out); error != 0)
    report(out, error);
}

void out_write(outstream &out, const void *bytes, std::size_t n)
{
  if (out.buf.capacity() < out_capacity)
    out.buf.reserve(out_capacity);
  const auto *p = static_cast<const unsigned char *>(bytes);
  if (out.buf.size() + n > out_capacity) {
    out_flush(out);
    if (n >= out_capacity) {
      if (int error = write_all(out.fd, p, n); error != 0)
        report(out, error);
      return;
    }
  }
  out.buf.insert(out.buf.end(), p, p + n);
}

void out_byte(outstream &out, unsigned char c)
{
  if (out.buf.size() >= out_capacity)
    out_flush(out);
  out.buf.push_back(c);
}

void close_outputs()
{
  for (outstream *out : wfiles) {
    out_flush(*out);
    if (close(out->fd) != 0 && errno != EINTR)
      report(*out, errno);
    out->fd = -1;
  }
}

void flush_outputs_quietly()
{
  for (outstream *out : wfiles)
    if (out->fd >= 0)
      write_pending(*out);
}

outstream *openwfile(const std::string &name)
{
  for (outstream *out : wfiles)
    if (out != &standard_output && out->name == name)
      return out;
  // Another name for a file already written ("/dev/stdout", the file standard output was
  // redirected to, "./f" after "f") shares its stream: a second descriptor would truncate the
  // file and write over the same bytes from its own offset.
  struct stat named;
  if (stat(name.c_str(), &named) == 0)
    for (outstream *out : wfiles) {
      struct stat open_file;
      if (fstat(out->fd, &open_file) == 0 && open_file.st_dev == named.st_dev &&
          open_file.st_ino == named.st_ino)
        return out;
    }
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    sed_fatal("Cannot create %s", name.c_str());
  auto *out = new outstream{fd, name, {}, false};
  wfiles.push_back(out);
  return out;
}

}  // namespace sed
