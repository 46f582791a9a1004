// sed: the executor: reading lines, selecting commands by address, running a cycle.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sed/sed.h"

namespace sed {

// Runs the compiled script over one input after another. runinput opens an input and drives the
// cycle: getinputline fills the pattern space, runcycle tests commands with selected and hands the
// chosen ones to execute, then the pattern space is printed and the append queue written. Commands
// steer the cycle through shared flags instead of return values: deleted ends it without printing,
// jumpflag moves to the command's target, and resumecmd carries a command over to the next input.
// Line numbers and open ranges also carry on across inputs.
bool lookahead = false;
// getinputline sets this only while lookahead is on; otherwise a $ address does not match.
bool lastline = false;
bool lastinput = false;
std::int64_t lineno = 0;
bool tflag = false;

namespace {

int infd = -1;                     // the open input, -1 when none
const char *inname = nullptr;      // its name for messages
std::vector<unsigned char> inbuf;  // bytes read and not yet taken as lines: [inpos, inend)
std::size_t inpos = 0;
std::size_t inend = 0;
std::size_t inblock = 512;         // bytes asked for by each read
bool deleted = false;              // the cycle ends without automatic printing
bool jumpflag = false;             // the command just run jumps to its target
// Points into cmds, so the table must not be reallocated while a command waits; runinput turns the
// pointer back into an index.
const sedcmd *resumecmd = nullptr; // an n or N whose read waits for the next input

// Descriptor 0 is only forgotten, not closed. With infd at -1, further fillinput calls report the
// end at once.
void closeinput()
{
  if (infd > 0)
    close(infd);
  infd = -1;
}

// Refills the input buffer; false at the end of the input, which is then closed.
bool fillinput()
{
  if (infd < 0)
    return false;
  for (;;) {
    ssize_t n = read(infd, inbuf.data(), inblock);
    if (n > 0) {
      // The refill overwrites the buffer from its start, so callers come here only once inpos has
      // reached inend.
      inpos = 0;
      inend = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR)
      continue;
    // A read error is reported and then treated as the end of this input, so the run goes on with
    // the next one.
    if (n < 0)
      sed_warn("\1%s: %s", inname, std::strerror(errno));
    closeinput();
    return false;
  }
}

// Reads the next line into the pattern space from offset start: its length, or -1 at the end.
long long getinputline(std::size_t start)
{
  // Bytes before start stay: after N has made "ab" into "ab\n", start is 3 and reading "cd" gives
  // length 5. When no line is left, the pattern space and lineno are untouched, so a waiting N can
  // be retried on the next input.
  std::size_t len = start;
  bool got = false;
  for (;;) {
    // A line may span refills: 700 bytes can arrive as 512 and then 188. got records that
    // something was read, so an unterminated last line still counts.
    if (inpos == inend && !fillinput()) {
      if (!got || lastline)
        return -1;
      break;  // a last line without a newline
    }
    const unsigned char *from = inbuf.data() + inpos;
    std::size_t avail = inend - inpos;
    const auto *nl = static_cast<const unsigned char *>(std::memchr(from, '\n', avail));
    std::size_t n = nl != nullptr ? static_cast<std::size_t>(nl - from) : avail;
    reserve_line(patspace, len + n);
    std::memcpy(patspace.data + len, from, n);
    len += n;
    inpos += n;
    got = true;
    if (nl != nullptr) {
      ++inpos;
      break;
    }
  }
  // Bytes left in the buffer already prove that another line follows, so only an empty buffer
  // needs a read. Without lookahead that read is put off, and a line typed at a terminal is
  // processed before the next is awaited.
  if (lookahead && inpos == inend && !fillinput() && lastinput)
    lastline = true;
  ++lineno;
  patspace.data[len] = '\0';
  patspace.len = len;
  tflag = false;
  return static_cast<long long>(len);
}

void putline(outstream &out, const unsigned char *bytes, std::size_t n)
{
  out_write(out, bytes, n);
  out_byte(out, '\n');
}

void putpatspace(outstream &out)
{
  putline(out, patspace.data, patspace.len);
}

// Called after the pattern space is printed, so queued text follows its line. A file to be read is
// opened here, not when its command ran; one that cannot be opened adds nothing.
void flushappendq()
{
  for (const sedcmd *cmd : appendq) {
    if (cmd->code == CMD_APPEND) {
      putline(standard_output, reinterpret_cast<const unsigned char *>(cmd->text.data()),
              cmd->text.size());
      continue;
    }
    int fd = open(cmd->text.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      continue;
    unsigned char block[16384];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0)
        out_write(standard_output, block, static_cast<std::size_t>(n));
    close(fd);
  }
  appendq.clear();
}

bool addressmatch(const address *a)
{
  switch (a->kind) {
  case ADDR_LINE:
    return linenos[a->lineindex] == lineno;
  case ADDR_LAST:
    return lastline;
  case ADDR_REGEX:
    return matchre(a->re);
  }
  return false;
}

// Besides answering, this advances the range state. The end of a range is first tested on the call
// after the opening one, so a regex end cannot match on the opening line.
bool selected(sedcmd &cmd)
{
  if (cmd.ad1 == nullptr)
    return true;
  if (cmd.inrange) {
    const address *end = cmd.ad2;
    if (end->kind == ADDR_LINE) {
      std::int64_t n = linenos[end->lineindex];
      if (n <= lineno)
        cmd.inrange = false;
      return n >= lineno;
    }
    if (end->kind == ADDR_REGEX && matchre(end->re))
      cmd.inrange = false;
    return true;
  }
  if (!addressmatch(cmd.ad1))
    return false;
  if (cmd.ad2 != nullptr && cmd.ad1->kind != ADDR_LAST)
    cmd.inrange = !(cmd.ad2->kind == ADDR_LINE && linenos[cmd.ad2->lineindex] <= lineno);
  return true;
}

// Appends a newline and src to dst.
void appendline(linebuf &dst, const linebuf &src, const char *message)
{
  reserve_line(dst, dst.len + 1 + src.len, message);
  dst.data[dst.len] = '\n';
  std::memcpy(dst.data + dst.len + 1, src.data, src.len);
  dst.len += 1 + src.len;
  dst.data[dst.len] = '\0';
}

void copyline(linebuf &dst, const linebuf &src)
{
  reserve_line(dst, src.len);
  std::memcpy(dst.data, src.data, src.len + 1);
  dst.len = src.len;
}

void translate(const ytable &table)
{
  std::size_t len = patspace.len;
  // One byte replaces one byte, so this works in place. The general path builds its result in
  // workspace, because replacements can differ in length.
  if (table.bytewise) {
    for (std::size_t i = 0; i < len; ++i)
      patspace.data[i] = table.bytemap[patspace.data[i]];
    return;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < len;) {
    unsigned char c = patspace.data[i];
    const std::string *dest = nullptr;
    std::size_t n = 1;
    if (c < 0x80) {
      dest = table.ascii[c];
    } else if (!table.ascii_only) {
      std::int32_t wc;
      // A byte that does not decode gives wc -1 and n 1, so it is copied unchanged and the scan
      // moves on by one.
      n = static_cast<std::size_t>(decode_char(patspace.data + i, len - i, &wc));
      if (wc >= 0)
        if (const auto &chain = table.chains[wc & 0x7f]; !chain.empty())
          for (const ynode &node : chain)
            if (node.source == wc)
              dest = &node.destbytes;
    }
    const unsigned char *bytes = dest != nullptr
                                     ? reinterpret_cast<const unsigned char *>(dest->data())
                                     : patspace.data + i;
    std::size_t count = dest != nullptr ? dest->size() : n;
    reserve_line(workspace, out + count, "output line too long.");
    std::memcpy(workspace.data + out, bytes, count);
    out += count;
    i += n;
  }
  // The swap saves a copy; the old pattern space becomes the next scratch buffer.
  std::swap(patspace, workspace);
  patspace.len = out;
  patspace.data[out] = '\0';
}

// Ends the whole run, so it does the end-of-cycle work itself. If 100 bytes were read and the last
// line ended at 40, the offset moves back by 60.
[[noreturn]] void quit()
{
  if (!nflag)
    putpatspace(standard_output);
  flushappendq();
  // Leave a seekable input just after the last line taken.
  if (infd >= 0 && inend > inpos)
    lseek(infd, -static_cast<off_t>(inend - inpos), SEEK_CUR);
  finish();
}

void execute(const sedcmd &cmd)
{
  switch (cmd.code) {
  case CMD_APPEND:
  case CMD_READ:
    appendq.push_back(&cmd);
    break;
  case CMD_CHANGE:
    deleted = true;
    // selected has already cleared inrange on the closing line, so a range gives its text once,
    // there; lastline covers a range still open at the end.
    if (!cmd.inrange || lastline)
      putline(standard_output, reinterpret_cast<const unsigned char *>(cmd.text.data()),
              cmd.text.size());
    break;
  case CMD_DELETE:
    deleted = true;
    break;
  case CMD_INSERT:
    putline(standard_output, reinterpret_cast<const unsigned char *>(cmd.text.data()),
            cmd.text.size());
    break;
  case CMD_LIST:
    listline();
    break;
  case CMD_SUBST:
    substitute(cmd);
    break;
  case CMD_PRINT:
    putpatspace(standard_output);
    break;
  case CMD_QUIT:
    quit();
  case CMD_NEXT:
    if (!nflag)
      putpatspace(standard_output);
    flushappendq();
    // With no line left the cycle is suspended: deleted keeps runinput from printing the same line
    // twice, and the next input resumes after this command.
    if (getinputline(0) < 0) {
      resumecmd = &cmd;
      deleted = true;
    }
    break;
  case CMD_LINENO: {
    char number[32];
    int n = std::snprintf(number, sizeof number, "%" PRId64 "\n", lineno);
    out_write(standard_output, number, static_cast<std::size_t>(n));
    break;
  }
  case CMD_WRITE:
    putline(*cmd.wfile, patspace.data, std::strlen(reinterpret_cast<char *>(patspace.data)));
    break;
  case CMD_BRANCH:
    jumpflag = true;
    break;
  case CMD_TEST:
    if (tflag) {
      tflag = false;
      jumpflag = true;
    }
    break;
  case CMD_APPENDNEXT:
    flushappendq();
    reserve_line(patspace, patspace.len + 1);
    // The separator goes in before the read and stays if the read fails, so runinput can later
    // continue from patspace.len.
    patspace.data[patspace.len++] = '\n';
    patspace.data[patspace.len] = '\0';
    if (getinputline(patspace.len) < 0) {
      resumecmd = &cmd;
      deleted = true;
    }
    break;
  case CMD_PRINTFIRST: {
    const void *nl = std::memchr(patspace.data, '\n', patspace.len);
    std::size_t n = nl != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) -
                                                              patspace.data)
                                  : patspace.len;
    putline(standard_output, patspace.data, n);
    break;
  }
  case CMD_DELETEFIRST: {
    const void *nl = std::memchr(patspace.data, '\n', patspace.len);
    if (nl == nullptr) {
      deleted = true;
      break;
    }
    std::size_t cut = static_cast<std::size_t>(static_cast<const unsigned char *>(nl) -
                                               patspace.data) + 1;
    // For "ab\ncd" cut is 3, and "cd" moves to the front together with its NUL.
    std::memmove(patspace.data, patspace.data + cut, patspace.len - cut + 1);
    patspace.len -= cut;
    jumpflag = true;
    break;
  }
  case CMD_TRANSLATE:
    translate(*cmd.ytab);
    break;
  case CMD_GET:
    copyline(patspace, holdspace);
    break;
  case CMD_GETAPPEND:
    appendline(patspace, holdspace, nullptr);
    break;
  case CMD_HOLD:
    copyline(holdspace, patspace);
    break;
  case CMD_HOLDAPPEND:
    appendline(holdspace, patspace, "\1hold space overflow !");
    break;
  case CMD_EXCHANGE:
    std::swap(patspace, holdspace);
    break;
  }
}

// Runs the script from the 0-based command index pc until the cycle ends.
void runcycle(std::size_t pc)
{
  while (cmds[pc].code != CMD_END) {
    sedcmd &cmd = cmds[pc];
    if (selected(cmd) == cmd.negate) {
      ++pc;
      continue;
    }
    execute(cmd);
    if (deleted)
      return;
    if (jumpflag) {
      jumpflag = false;
      // Targets count from 1, so 3 continues at index 2. A target outside the table ends the
      // cycle, with automatic printing still to come.
      if (cmd.target <= 0 || static_cast<std::size_t>(cmd.target) >= cmds.size())
        return;
      pc = static_cast<std::size_t>(cmd.target) - 1;
      continue;
    }
    ++pc;
  }
}

}  // namespace

void runinput(const char *path)
{
  closeinput();
  if (path != nullptr) {
    infd = open(path, O_RDONLY | O_CLOEXEC);
    if (infd < 0) {
      // resumecmd is still set here, so a waiting command goes on waiting for the following input.
      sed_warn("Can't open %s", path);
      return;
    }
    inname = path;
  } else {
    infd = 0;
    inname = "standard input";
  }
  // A regular file is read in large blocks: q puts back what was read beyond its line.
  struct stat st;
  inblock = fstat(infd, &st) == 0 && S_ISREG(st.st_mode) ? 65536 : 512;
  inbuf.resize(inblock);
  inpos = inend = 0;

  std::size_t pc = 0;
  if (resumecmd != nullptr) {
    const sedcmd *cmd = resumecmd;
    resumecmd = nullptr;
    std::size_t start = cmd->code == CMD_APPENDNEXT ? patspace.len : 0;
    if (getinputline(start) < 0) {
      resumecmd = cmd;
      return;
    }
    pc = static_cast<std::size_t>(cmd - cmds.data()) + 1;
  } else if (getinputline(0) < 0) {
    return;
  }
  for (;;) {
    runcycle(pc);
    pc = 0;
    if (!nflag && !deleted)
      putpatspace(standard_output);
    flushappendq();
    // Left set, this would end the next cycle after its first executed command.
    deleted = false;
    if (standard_output.flush_each_cycle)
      out_flush(standard_output);
    if (getinputline(0) < 0)
      return;
  }
}

void finish()
{
  // Closing first lets a late write error still end the run through sed_fatal, with its own
  // status.
  close_outputs();
  std::exit(exitstatus);
}

}  // namespace sed
