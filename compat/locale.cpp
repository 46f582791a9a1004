/*
 * Applies the environment's locale, then replaces it unless its name mentions UTF-8 in either
 * spelling and any case.
 */
#include "compat/locale.h"

#include <clocale>
#include <strings.h>

namespace compat {

static bool names_utf8(const char *name)
{
  for (const char *p = name; *p != '\0'; ++p)
    if (strncasecmp(p, "utf-8", 5) == 0 || strncasecmp(p, "utf8", 4) == 0)
      return true;
  return false;
}

const char *set_locale(int category)
{
  const char *name = std::setlocale(category, "");
  if (name != nullptr && names_utf8(name))
    return name;
  const char *fallback = std::setlocale(category, "C.UTF-8");
  // Without C.UTF-8, a null name merely queries what is in force.
  return fallback ? fallback : std::setlocale(category, nullptr);
}

}
