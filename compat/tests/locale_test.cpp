/*
 * With LC_ALL set to "C", a two-byte UTF-8 sequence must still decode to one wide character.
 */
#include "compat/locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>

TEST(Locale, EmptyNameSelectsUtf8EvenInTheCLocale)
{
  setenv("LC_ALL", "C", 1);
  compat::set_locale(LC_CTYPE);
  wchar_t wc;
  std::mbstate_t state{};
  EXPECT_EQ(std::mbrtowc(&wc, "\xc3\xa9", 2, &state), 2u);
  EXPECT_EQ(wc, L'\u00e9');
  std::setlocale(LC_CTYPE, "C");
}
