/*
 * Compares strmode's text for each file type, and for the set-ID and sticky bits with and without
 * the execute bit beneath them.
 */
#include "compat/bsd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Strmode, TypesAndSpecialBits)
{
  struct Case {
    mode_t mode;
    const char *text;
  } cases[] = {
    {S_IFREG | 0644, "-rw-r--r-- "},
    {S_IFDIR | 0755, "drwxr-xr-x "},
    {S_IFLNK | 0777, "lrwxrwxrwx "},
    {S_IFCHR | 0600, "crw------- "},
    {S_IFBLK | 0660, "brw-rw---- "},
    {S_IFIFO | 0644, "prw-r--r-- "},
    {S_IFSOCK | 0755, "srwxr-xr-x "},
    {S_IFREG | 04755, "-rwsr-xr-x "},
    {S_IFREG | 04644, "-rwSr--r-- "},
    {S_IFREG | 02750, "-rwxr-s--- "},
    {S_IFREG | 02640, "-rw-r-S--- "},
    {S_IFDIR | 01777, "drwxrwxrwt "},
    {S_IFDIR | 01776, "drwxrwxrwT "},
  };
  for (const Case &c : cases) {
    // Exactly enough for the 11 characters and the terminator.
    char buf[12];
    compat::strmode(c.mode, buf);
    EXPECT_STREQ(buf, c.text);
  }
}
