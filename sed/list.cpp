// sed: the l command: the pattern space with escapes, folded into lines of at most 71 bytes.
#include <cwchar>
#include <cwctype>

#include "sed/sed.h"

namespace sed {

namespace {

constexpr int fold_column = 71;

int lcolumn = 0;  // output column of the current listing

// Byte fold rule: at most 71 bytes before the folding backslash.
void putfolded(unsigned char c)
{
  if (lcolumn >= fold_column) {
    out_write(standard_output, "\\\n", 2);
    lcolumn = 1;
  } else {
    ++lcolumn;
  }
  out_byte(standard_output, c);
}

void putoctal(unsigned v)
{
  static const char digits[] = "01234567";
  putfolded('\\');
  putfolded(static_cast<unsigned char>(digits[(v >> 6) & 7]));
  putfolded(static_cast<unsigned char>(digits[(v >> 3) & 7]));
  putfolded(static_cast<unsigned char>(digits[v & 7]));
}

// Wide fold rule: a printable character of width w is never split and a line holds at most
// 70 columns before the folding backslash.
void putwide(const unsigned char *bytes, int n, int width)
{
  if (lcolumn + width >= fold_column) {
    out_write(standard_output, "\\\n", 2);
    lcolumn = 0;
  }
  if (n == 1)
    out_byte(standard_output, *bytes);
  else
    out_write(standard_output, bytes, static_cast<std::size_t>(n));
  lcolumn += width;
}

char escape_letter(std::int32_t wc)
{
  switch (wc) {
  case '\a': return 'a';
  case '\b': return 'b';
  case '\t': return 't';
  case '\v': return 'v';
  case '\f': return 'f';
  case '\r': return 'r';
  case '\\': return '\\';
  default: return 0;
  }
}

}  // namespace

void listline()
{
  lcolumn = 0;
  const unsigned char *p = patspace.data;
  std::size_t len = patspace.len;
  for (std::size_t i = 0; i < len;) {
    if (p[i] >= 0x20 && p[i] < 0x7f && p[i] != '\\') {
      putwide(p + i, 1, 1);  // printable ASCII, one column
      ++i;
      continue;
    }
    std::int32_t wc;
    int n = decode_char(p + i, len - i, &wc);
    if (wc < 0) {
      putoctal(p[i]);
    } else if (char letter = escape_letter(wc); letter != 0) {
      putfolded('\\');
      putfolded(static_cast<unsigned char>(letter));
    } else if (std::iswprint(static_cast<wint_t>(wc))) {
      int width = ::wcwidth(static_cast<wchar_t>(wc));
      putwide(p + i, n, width > 0 ? width : 0);
    } else {
      for (int k = 0; k < n; ++k)
        putoctal(p[i + k]);
    }
    i += static_cast<std::size_t>(n);
  }
  out_write(standard_output, "$\n", 2);
}

}  // namespace sed
