// sed: the script compiler: script lines, addresses, commands, labels, y tables and w files.
#include <cstdio>
#include <cstring>

#include "sed/sed.h"

namespace sed {

namespace {

constexpr int sed_cflags = ZORX_WORDANCH | ZORX_LONGSUB;
constexpr std::size_t max_label = 32;

// Where script lines come from: an -e string (or the script operand), or an -f file.
struct script_source {
  const unsigned char *string = nullptr;  // the rest of the string
  bool string_done = false;               // the string's last line has been returned
  std::FILE *file = nullptr;
};

const char *line()
{
  return reinterpret_cast<const char *>(patspace.data);
}

[[noreturn]] void garbled()
{
  sed_fatal("\1command garbled: %s", line());
}

void put_line_byte(std::size_t &len, unsigned char c)
{
  reserve_line(patspace, len + 1, "line too long");
  patspace.data[len++] = c;
}

// Reads the next logical line into the pattern space: 1, or -1 at the end of the source.
// A backslash keeps the byte after it, so a backslash-newline continues the line.
int getscriptline(script_source &src)
{
  std::size_t len = 0;
  if (src.file != nullptr) {
    for (;;) {
      int c = std::getc(src.file);
      if (c == EOF)
        return -1;  // an unfinished line is not compiled
      if (c == '\n')
        break;
      put_line_byte(len, static_cast<unsigned char>(c));
      if (c == '\\') {
        c = std::getc(src.file);
        if (c == EOF)
          return -1;
        put_line_byte(len, static_cast<unsigned char>(c));
      }
    }
  } else {
    if (src.string_done)
      return -1;
    const unsigned char *s = src.string;
    for (;;) {
      unsigned char c = *s;
      if (c == '\0') {
        src.string_done = true;
        break;
      }
      ++s;
      if (c == '\n')
        break;
      put_line_byte(len, c);
      if (c == '\\') {
        if (*s == '\0')
          return -1;  // a final backslash ends the source without its line
        put_line_byte(len, *s++);
      }
    }
    src.string = s;
  }
  reserve_line(patspace, len, "line too long");
  patspace.data[len] = '\0';
  patspace.len = len;
  return 1;
}

// Decodes the script character at p; an invalid sequence is fatal.
int getscriptchar(const unsigned char *p, std::int32_t *wc)
{
  int n = decode_char(p, std::strlen(reinterpret_cast<const char *>(p)), wc);
  if (*wc < 0)
    sed_fatal("invalid multibyte character: %s", reinterpret_cast<const char *>(p));
  return n;
}

// Moves past the script character at p, copying it into `to` unless it is `stop`; returns
// whether it was.
bool copy_scriptchar(const unsigned char *&p, std::string &to, std::int32_t stop = -1)
{
  std::int32_t wc;
  int n = getscriptchar(p, &wc);
  bool at_stop = wc == stop;
  if (!at_stop)
    to.append(reinterpret_cast<const char *>(p), n);
  p += n;
  return at_stop;
}

// The delimiter of s, y or a "\c" address; it may not be the end of the line or a backslash.
std::int32_t getdelimiter(const unsigned char *&p)
{
  std::int32_t d;
  if (*p == '\0' || *p == '\\' || *p == '\n')
    garbled();
  p += getscriptchar(p, &d);
  return d;
}

// Copies a bracket expression starting at its "[" into text; garbled if the line ends first.
void copybracket(const unsigned char *&p, std::string &text)
{
  text += static_cast<char>(*p++);
  if (*p == '^')
    text += static_cast<char>(*p++);
  if (*p == ']')
    text += static_cast<char>(*p++);  // a member, not the end
  for (;;) {
    if (*p == '\0')
      garbled();
    if (*p == ']') {
      text += static_cast<char>(*p++);
      return;
    }
    if (*p == '[' && (p[1] == ':' || p[1] == '=' || p[1] == '.')) {
      unsigned char kind = p[1];
      text.append(reinterpret_cast<const char *>(p), 2);
      p += 2;
      while (!(p[0] == kind && p[1] == ']')) {
        if (*p == '\0')
          garbled();
        text += static_cast<char>(*p++);
      }
      text.append(reinterpret_cast<const char *>(p), 2);
      p += 2;
      continue;
    }
    text += static_cast<char>(*p++);
  }
}

// Collects an expression up to the delimiter d and compiles it; null for an empty expression.
sedre *compilere(const unsigned char *&p, std::int32_t d)
{
  std::string text;
  int groups = 0;
  for (;;) {
    if (*p == '\0')
      garbled();
    if (*p == '\\') {
      if (p[1] == '\0')
        garbled();
      if (p[1] == 'n') {
        text += '\n';
        p += 2;
        continue;
      }
      if (p[1] == '(')
        ++groups;
      text += '\\';
      ++p;
      copy_scriptchar(p, text);
      continue;
    }
    if (*p == '[') {
      copybracket(p, text);
      continue;
    }
    if (copy_scriptchar(p, text, d))
      break;
  }
  if (text.empty())
    return nullptr;
  auto *re = new sedre;
  re->anchored = text[0] == '^';
  re->groups = groups;
  if (libzorx_regcomp(&re->re, text.c_str(), sed_cflags) != 0)
    garbled();
  return re;
}

enum class parsed { none, address, empty };

// Parses one address at p.
parsed parseaddress(const unsigned char *&p, address *&slot)
{
  if (*p == '$') {
    ++p;
    slot = new address{ADDR_LAST, 0, nullptr};
    lookahead = true;
    return parsed::address;
  }
  if (*p >= '0' && *p <= '9') {
    std::int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
      if (n > (INT64_MAX - (*p - '0')) / 10)
        garbled();
      n = n * 10 + (*p++ - '0');
    }
    if (linenos.size() >= UINT32_MAX)
      sed_fatal("Too many line numbers");
    linenos.push_back(n);
    slot = new address{ADDR_LINE, static_cast<std::uint32_t>(linenos.size() - 1), nullptr};
    return parsed::address;
  }
  if (*p == '/' || *p == '\\') {
    std::int32_t d = '/';
    if (*p++ == '\\')
      d = getdelimiter(p);
    sedre *re = compilere(p, d);
    if (re == nullptr)
      return parsed::empty;
    slot = new address{ADDR_REGEX, 0, re};
    return parsed::address;
  }
  return parsed::none;
}

// The rest of the line as text: a backslash is dropped and the byte after it kept.
std::string readtextarg(const unsigned char *p)
{
  std::string text;
  for (; *p != '\0'; ++p) {
    if (*p == '\\' && p[1] != '\0')
      ++p;
    text += static_cast<char>(*p);
  }
  return text;
}

void skip_blanks(const unsigned char *&p)
{
  while (*p == ' ' || *p == '\t')
    ++p;
}

std::string label_name(const unsigned char *p)
{
  while (*p == ' ')
    ++p;
  std::string name(reinterpret_cast<const char *>(p));
  if (name.size() > max_label)
    sed_fatal("Label too long: %s", line());
  return name;
}

// The label entry of a name other than the end of the script, made if it is new.
sedlabel &findlabel(const std::string &name)
{
  for (std::size_t i = 1; i < labels.size(); ++i)
    if (labels[i].name == name)
      return labels[i];
  labels.push_back(sedlabel{name, {}, 0});
  return labels.back();
}

// Finds, or with insert creates, the node of source character c.
ynode *ytablefind(std::int32_t c, ytable &table, bool insert)
{
  auto &chain = table.chains[c & 0x7f];
  for (ynode &node : chain)
    if (node.source == c)
      return &node;
  if (!insert)
    return nullptr;
  chain.push_back(ynode{c, {}});
  return &chain.back();
}

// One character of a y string: "\n" is a newline, a backslash quotes the character after it.
// Returns false at the unescaped delimiter d (consumed); garbled at the end of the line.
bool ychar(const unsigned char *&p, std::int32_t d, std::int32_t &c, std::string &bytes)
{
  if (*p == '\0')
    garbled();
  bool escaped = false;
  if (*p == '\\') {
    ++p;
    if (*p == '\0')
      garbled();
    if (*p == 'n') {
      ++p;
      c = '\n';
      bytes = "\n";
      return true;
    }
    escaped = true;
  }
  int n = getscriptchar(p, &c);
  bytes.assign(reinterpret_cast<const char *>(p), n);
  p += n;
  return escaped || c != d;
}

void compile_y(const unsigned char *&p, sedcmd &cmd)
{
  std::int32_t d = getdelimiter(p);
  // The source must be closed on this line before any pair is read.
  const unsigned char *scan = p;
  for (;;) {
    std::int32_t c;
    if (*scan == '\\')
      ++scan;  // a quoted character does not close the source
    else if (*scan != '\0' && getscriptchar(scan, &c) > 0 && c == d)
      break;
    if (*scan == '\0')
      garbled();
    scan += getscriptchar(scan, &c);
  }
  const unsigned char *src = p;
  const unsigned char *dst = scan;
  std::int32_t c;
  dst += getscriptchar(dst, &c);  // the delimiter after the source
  auto *table = new ytable;
  std::string srcbytes, dstbytes;
  for (;;) {
    std::int32_t s, t;
    bool more = ychar(src, d, s, srcbytes);
    bool moredst = ychar(dst, d, t, dstbytes);
    if (!more) {
      if (moredst)
        garbled();
      break;
    }
    if (!moredst)
      garbled();
    ytablefind(s, *table, true)->destbytes = dstbytes;
    if (s >= 0x80)
      table->ascii_only = false;
  }
  table->bytewise = table->ascii_only;
  for (int i = 0; i < 256; ++i)
    table->bytemap[i] = static_cast<unsigned char>(i);
  for (int i = 0; i < 128; ++i)
    if (ynode *node = ytablefind(i, *table, false)) {
      table->ascii[i] = &node->destbytes;
      if (node->destbytes.size() == 1)
        table->bytemap[i] = static_cast<unsigned char>(node->destbytes[0]);
      else
        table->bytewise = false;
    }
  cmd.ytab = table;
  p = dst;
}

void compile_s(const unsigned char *&p, sedcmd &cmd)
{
  std::int32_t d = getdelimiter(p);
  sedre *re = compilere(p, d);
  if (re == nullptr) {
    if (lastre == nullptr)
      sed_fatal("First RE may not be null");
    re = lastre;
  } else {
    lastre = re;
  }
  cmd.re = re;
  std::string rhs;
  for (;;) {
    if (*p == '\0')
      garbled();
    if (*p == '\\') {
      if (p[1] == '\0')
        garbled();
      if (p[1] >= '1' && p[1] <= '9') {
        int digit = p[1] - '0';
        if (digit > re->groups)
          garbled();
        if (digit > cmd.maxref)
          cmd.maxref = static_cast<unsigned char>(digit);
      }
      rhs += '\\';
      ++p;
      copy_scriptchar(p, rhs);
      continue;
    }
    if (copy_scriptchar(p, rhs, d))
      break;
  }
  cmd.text = std::move(rhs);
  for (;;) {
    if (*p == 'g') {
      cmd.occurrence = -1;
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      // The count is 16 bits wide: a larger one would turn negative.
      int n = 0;
      while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > INT16_MAX)
          garbled();
      }
      cmd.occurrence = static_cast<std::int16_t>(n);
    } else if (*p == 'p') {
      cmd.printflag = 1;
      ++p;
    } else if (*p == 'P') {
      cmd.printflag = 2;
      ++p;
    } else if (*p == 'w') {
      ++p;
      skip_blanks(p);
      cmd.wfile = openwfile(reinterpret_cast<const char *>(p));
      p += std::strlen(reinterpret_cast<const char *>(p));
      break;
    } else {
      break;
    }
  }
  if (gflag)
    cmd.occurrence = -1;
}

// Adds the next record; the one just filled stays where it is.
void addcommand()
{
  cmds.emplace_back();
}

// Compiles the commands of one script line.
void compileline(const unsigned char *p)
{
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ';')
      ++p;
    if (*p == '\0' || *p == '#')
      return;

    address *ad1 = nullptr, *ad2 = nullptr;
    parsed first = parseaddress(p, ad1);
    if (first == parsed::empty) {
      if (lastre == nullptr)
        sed_fatal("First RE may not be null");
      ad1 = new address{ADDR_REGEX, 0, lastre};
    }
    if (first != parsed::none && (*p == ',' || *p == ';')) {
      ++p;
      parsed second = parseaddress(p, ad2);
      if (second == parsed::none)
        garbled();
      if (second == parsed::empty)
        ad2 = ad1;
    }
    if (ad2 != nullptr && ad2 != ad1 && ad2->kind == ADDR_REGEX)
      lastre = ad2->re;
    else if (ad1 != nullptr && ad1->kind == ADDR_REGEX)
      lastre = ad1->re;

    skip_blanks(p);
    bool negate = false;
    while (*p == '!') {
      negate = true;
      ++p;
    }

    unsigned char letter = *p;
    if (letter == ':' || letter == '}') {
      if (ad1 != nullptr)
        sed_fatal("No addresses allowed: %s", line());
      if (letter == ':') {
        std::string name = label_name(p + 1);
        sedlabel &label = findlabel(name);
        if (label.target != 0)
          sed_fatal("Duplicate labels: %s", line());
        label.target = static_cast<int>(cmds.size());
      } else {
        if (bracestack.empty())
          sed_fatal("Too many }'s");
        cmds[bracestack.back()].target = static_cast<int>(cmds.size());
        bracestack.pop_back();
      }
      return;
    }

    std::size_t index = cmds.size() - 1;
    sedcmd &cmd = cmds[index];
    cmd.ad1 = ad1;
    cmd.ad2 = ad2;
    cmd.negate = negate;
    ++p;
    bool rest_of_line = false;  // the command took the rest of the line
    switch (letter) {
    case '{':
      cmd.code = CMD_BRANCH;
      cmd.negate = !negate;
      bracestack.push_back(static_cast<int>(index));
      addcommand();
      continue;
    case 'a':
    case 'i':
    case 'c':
      if (letter != 'c' && ad2 != nullptr)
        sed_fatal("Only one address allowed: %s", line());
      cmd.code = letter == 'a' ? CMD_APPEND : letter == 'i' ? CMD_INSERT : CMD_CHANGE;
      if (letter == 'c')
        lookahead = true;
      if (*p == '\\')
        ++p;
      if (*p != '\n')
        garbled();
      cmd.text = readtextarg(p + 1);
      rest_of_line = true;
      break;
    case 'r':
      if (ad2 != nullptr)
        sed_fatal("Only one address allowed: %s", line());
      cmd.code = CMD_READ;
      skip_blanks(p);
      cmd.text = readtextarg(p);
      rest_of_line = true;
      break;
    case 'w':
      cmd.code = CMD_WRITE;
      skip_blanks(p);
      cmd.wfile = openwfile(reinterpret_cast<const char *>(p));
      rest_of_line = true;
      break;
    case 'b':
    case 't': {
      cmd.code = letter == 'b' ? CMD_BRANCH : CMD_TEST;
      std::string name = label_name(p);
      sedlabel &label = name.empty() ? labels[0] : findlabel(name);
      if (label.target != 0)
        cmd.target = label.target;
      else
        label.refs.push_back(static_cast<int>(index));
      rest_of_line = true;
      break;
    }
    case '=':
    case 'q':
      if (ad2 != nullptr)
        sed_fatal("Only one address allowed: %s", line());
      cmd.code = letter == '=' ? CMD_LINENO : CMD_QUIT;
      break;
    case 's':
      cmd.code = CMD_SUBST;
      compile_s(p, cmd);
      rest_of_line = cmd.wfile != nullptr;
      break;
    case 'y':
      cmd.code = CMD_TRANSLATE;
      compile_y(p, cmd);
      break;
    case 'd': cmd.code = CMD_DELETE; break;
    case 'D':
      cmd.code = CMD_DELETEFIRST;
      cmd.target = 1;
      break;
    case 'g': cmd.code = CMD_GET; break;
    case 'G': cmd.code = CMD_GETAPPEND; break;
    case 'h': cmd.code = CMD_HOLD; break;
    case 'H': cmd.code = CMD_HOLDAPPEND; break;
    case 'l': cmd.code = CMD_LIST; break;
    case 'n': cmd.code = CMD_NEXT; break;
    case 'N': cmd.code = CMD_APPENDNEXT; break;
    case 'p': cmd.code = CMD_PRINT; break;
    case 'P': cmd.code = CMD_PRINTFIRST; break;
    case 'x': cmd.code = CMD_EXCHANGE; break;
    default:
      sed_fatal("Unrecognized command: %s", line());
    }
    addcommand();
    if (rest_of_line)
      return;
    if (*p == ';') {
      ++p;
      continue;
    }
    if (*p == '}')
      continue;  // closes a block opened on this line: "{p}"
    if (*p != '\0')
      garbled();
    return;
  }
}

void compilescript(script_source &src)
{
  compiling = true;
  bool first = true;
  while (getscriptline(src) == 1) {
    if (first && patspace.data[0] == '#') {
      if (patspace.data[1] == 'n')
        nflag = 1;
      first = false;
      continue;
    }
    first = false;
    compileline(patspace.data);
  }
  cmds.back().code = CMD_END;
  compiling = false;
}

}  // namespace

void compile_string(const char *script)
{
  script_source src;
  src.string = reinterpret_cast<const unsigned char *>(script);
  compilescript(src);
}

void compile_file(const char *path)
{
  script_source src;
  src.file = std::fopen(path, "r");
  if (src.file == nullptr)
    sed_fatal("Cannot open pattern-file: %s", path);
  compilescript(src);
  if (std::ferror(src.file))
    sed_fatal("Cannot open pattern-file: %s", path);  // a directory, or a read error
  std::fclose(src.file);
}

void resolve_labels()
{
  labels[0].target = static_cast<int>(cmds.size());
  for (const sedlabel &label : labels) {
    if (label.target == 0)
      sed_fatal("Undefined label: %s", label.name.c_str());
    for (int ref : label.refs)
      cmds[ref].target = label.target;
  }
}

}  // namespace sed
