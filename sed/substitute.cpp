// sed: matching expressions against the pattern space, and the s command.
#include <cstring>

#include "sed/sed.h"

namespace sed {

namespace {

constexpr std::size_t max_groups = 10;  // the whole match and \1 to \9

// Searches the pattern space from byte offset start; match offsets count from the pattern space.
// The text before start is context for "^", "\<" and "\>", as in a search of the whole line.
bool search(sedre *re, std::size_t start, std::size_t nmatch, zorx_match *match)
{
  for (std::size_t i = 0; i < nmatch; ++i)
    match[i] = zorx_match{-1, -1};
  const char *string = reinterpret_cast<const char *>(patspace.data);
  int result = libzorx_regexec_from(&re->re, string, start, nmatch, match, 0);
  if (result == ZORX_ESPACE)
    sed_fatal("Cannot malloc space");
  return result == 0;
}

// Appends pattern-space bytes [from, to) to the workspace at pos; returns the new pos.
std::size_t copymatch(std::size_t pos, std::size_t from, std::size_t to, const char *message)
{
  if (from >= to)
    return pos;
  reserve_line(workspace, pos + (to - from), message);
  std::memcpy(workspace.data + pos, patspace.data + from, to - from);
  return pos + (to - from);
}

// Appends the expanded replacement for the match to the workspace at pos; returns the new pos.
std::size_t expand(const std::string &rhs, const zorx_match *match, std::size_t pos)
{
  const char *copying = "Output line too long.";
  for (std::size_t i = 0; i < rhs.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(rhs[i]);
    if (c == '&') {
      pos = copymatch(pos, static_cast<std::size_t>(match[0].start),
                      static_cast<std::size_t>(match[0].end), copying);
      continue;
    }
    if (c == '\\' && i + 1 < rhs.size()) {
      c = static_cast<unsigned char>(rhs[++i]);
      if (c >= '1' && c <= '9') {
        const zorx_match &group = match[c - '0'];
        if (group.start >= 0)
          pos = copymatch(pos, static_cast<std::size_t>(group.start),
                          static_cast<std::size_t>(group.end), copying);
        continue;
      }
    }
    reserve_line(workspace, pos + 1, "output line too long.");
    workspace.data[pos++] = c;
  }
  return pos;
}

bool replaces(const sedcmd &cmd, int number)
{
  return cmd.occurrence == -1 || cmd.occurrence == number ||
         (number == 1 && cmd.occurrence == 0);
}

}  // namespace

bool matchre(sedre *re)
{
  return search(re, 0, 0, nullptr);
}

// Every search runs over the unchanged pattern space, so that a continued search still sees the
// text before it; the result is built in the workspace and exchanged with the pattern space.
void substitute(const sedcmd &cmd)
{
  sedre *re = cmd.re;
  std::size_t nmatch = static_cast<std::size_t>(cmd.maxref) + 1;
  zorx_match match[max_groups];
  if (!search(re, 0, nmatch, match))
    return;

  const std::size_t len = patspace.len;
  std::size_t out = 0;     // bytes built in the workspace
  std::size_t copied = 0;  // pattern-space bytes accounted for in the workspace
  bool replaced = false;
  for (int number = 1;; ++number) {
    auto start = static_cast<std::size_t>(match[0].start);
    auto end = static_cast<std::size_t>(match[0].end);
    if (replaces(cmd, number)) {
      out = copymatch(out, copied, start, "Output line too long.");
      out = expand(cmd.text, match, out);
      copied = end;
      replaced = true;
      tflag = true;
    }
    if (cmd.occurrence != -1 && number >= cmd.occurrence)
      break;  // no later match is replaced
    if (end >= len || re->anchored)
      break;
    std::size_t from = end;
    if (start == end) {
      std::int32_t wc;
      from += static_cast<std::size_t>(decode_char(patspace.data + end, len - end, &wc));
    }
    if (!search(re, from, nmatch, match))
      break;
  }
  if (!replaced)
    return;
  out = copymatch(out, copied, len, "Output line too long.");
  reserve_line(workspace, out, "Output line too long.");
  std::swap(patspace, workspace);
  patspace.len = out;
  patspace.data[out] = '\0';

  if (cmd.printflag == 1) {
    out_write(standard_output, patspace.data, patspace.len);
    out_byte(standard_output, '\n');
  } else if (cmd.printflag == 2) {
    const void *nl = std::memchr(patspace.data, '\n', patspace.len);
    std::size_t n = nl != nullptr
                        ? static_cast<std::size_t>(static_cast<const unsigned char *>(nl) -
                                                   patspace.data)
                        : patspace.len;
    out_write(standard_output, patspace.data, n);
    out_byte(standard_output, '\n');
  }
  if (cmd.wfile != nullptr) {
    out_write(*cmd.wfile, patspace.data, std::strlen(reinterpret_cast<char *>(patspace.data)));
    out_byte(*cmd.wfile, '\n');
  }
}

}  // namespace sed
