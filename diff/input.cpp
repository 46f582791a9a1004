/*
 * Reads a file through one 64 KiB block, so that a seek inside the block needs no system call.
 * Bytes are handed out from the block, and fill loads the next one with pread once it is used up,
 * at an offset kept here. A failed read looks like the end of the file, so callers must check
 * failed(); the error stays until the next attach.
 */
#include "diff/input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "diff/diff.h"

InputFile::~InputFile() { std::free(buffer_); }

void InputFile::attach(int descriptor)
{
  fd_ = descriptor;
  if (buffer_ == nullptr)
    buffer_ = static_cast<unsigned char *>(xmalloc(capacity));
  start_ = 0;
  length_ = position_ = 0;
  error_ = 0;
  at_end_ = false;
}

void InputFile::close()
{
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

int InputFile::refill()
{
  if (!fill())
    return -1;
  return buffer_[position_++];
}

bool InputFile::fill()
{
  if (at_end_)
    return false;
  start_ += int64_t(length_);
  position_ = length_ = 0;
  ssize_t n;
  do
    n = pread(fd_, buffer_, capacity, start_);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0)
      error_ = errno;
    at_end_ = true;
    return false;
  }
  length_ = size_t(n);
  // Inputs are regular files or devices read at offsets: a short read ends the file.
  at_end_ = length_ < capacity;
  return true;
}

size_t InputFile::read(unsigned char *out, size_t count)
{
  size_t done = 0;
  while (done < count) {
    if (position_ == length_ && !fill())
      break;
    size_t take = length_ - position_;
    if (take > count - done)
      take = count - done;
    std::memcpy(out + done, buffer_ + position_, take);
    position_ += take;
    done += take;
  }
  return done;
}

void InputFile::seek(int64_t offset)
{
  // The end of the block counts as inside it; the next read then loads what follows.
  if (offset >= start_ && offset <= start_ + int64_t(length_)) {
    position_ = size_t(offset - start_);
    return;
  }
  start_ = offset;
  length_ = position_ = 0;
  at_end_ = false;
}
