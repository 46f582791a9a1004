// sed: decoding one multibyte character of the script or of the pattern space.
#include <cwchar>

#include "sed/sed.h"

namespace sed {

int decode_char(const unsigned char *p, std::size_t n, std::int32_t *wc)
{
  if (*p < 0x80) {
    *wc = *p;
    return 1;
  }
  std::mbstate_t state{};
  wchar_t w;
  std::size_t len = std::mbrtowc(&w, reinterpret_cast<const char *>(p), n < 4 ? n : 4, &state);
  if (len == static_cast<std::size_t>(-1) || len == static_cast<std::size_t>(-2) || len == 0) {
    *wc = -1;
    return 1;
  }
  *wc = static_cast<std::int32_t>(w);
  return static_cast<int>(len);
}

}  // namespace sed
