// A seekable input file read through one buffer that survives seeks inside it, so that the
// output routines can re-read lines by offset without a system call per line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

class InputFile {
public:
  InputFile() = default;
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;
  ~InputFile();

  // Takes over an open descriptor; reading starts at offset 0.
  void attach(int descriptor);
  // Closes the descriptor (standard input too).
  void close();
  bool is_open() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }

  // The next byte, or -1 at the end of the file or on a read error.
  int get()
  {
    if (position_ < length_)
      return buffer_[position_++];
    return refill();
  }
  // The bytes from the read position through the next newline, when the buffer holds them all
  // (loading the next block first if the buffer is used up); false otherwise.
  bool buffered_line(const unsigned char *&data, size_t &length)
  {
    if (position_ == length_ && !fill())
      return false;
    const unsigned char *start = buffer_ + position_;
    const void *newline = std::memchr(start, '\n', length_ - position_);
    if (newline == nullptr)
      return false;
    data = start;
    length = size_t(static_cast<const unsigned char *>(newline) - start) + 1;
    return true;
  }
  // Steps over bytes that buffered_line showed.
  void advance(size_t count) { position_ += count; }
  // Up to count bytes into out; the number read.
  size_t read(unsigned char *out, size_t count);
  void seek(int64_t offset);
  int64_t tell() const { return start_ + int64_t(position_); }
  bool failed() const { return error_ != 0; }
  int error_code() const { return error_; }  // errno of the failed read

private:
  int refill();
  bool fill();  // loads the block after the buffer; false at the end or on error

  static constexpr size_t capacity = 1 << 16;
  int fd_ = -1;
  unsigned char *buffer_ = nullptr;
  int64_t start_ = 0;     // file offset of buffer_[0]
  size_t length_ = 0;     // valid bytes in the buffer
  size_t position_ = 0;   // next byte to hand out
  int error_ = 0;         // errno of a failed read, or 0
  bool at_end_ = false;   // the buffer reaches the end of the file: a short read was met
};
