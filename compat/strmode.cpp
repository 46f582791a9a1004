/*
 * Turns a file mode into the text ls -l shows, such as "drwxr-xr-x ".
 */
#include "compat/bsd.h"

#include <sys/stat.h>

namespace compat {

static char type_letter(mode_t mode)
{
  switch (mode & S_IFMT) {
  case S_IFDIR: return 'd';
  case S_IFCHR: return 'c';
  case S_IFBLK: return 'b';
  case S_IFREG: return '-';
  case S_IFLNK: return 'l';
  case S_IFSOCK: return 's';
  case S_IFIFO: return 'p';
  default: return '?';
  }
}

// The execute letter, shown as special (s or t) when the special bit is set.
static char exec_letter(bool exec, bool special, char set_exec, char set_only)
{
  // The capital marks a special bit without execute permission: 04755 gives 's' for the owner,
  // 04644 gives 'S'.
  if (special)
    return exec ? set_exec : set_only;
  return exec ? 'x' : '-';
}

// Writes 12 bytes: the type, nine permission letters, a space and the terminator.
void strmode(mode_t mode, char *p)
{
  *p++ = type_letter(mode);
  *p++ = mode & S_IRUSR ? 'r' : '-';
  *p++ = mode & S_IWUSR ? 'w' : '-';
  *p++ = exec_letter(mode & S_IXUSR, mode & S_ISUID, 's', 'S');
  *p++ = mode & S_IRGRP ? 'r' : '-';
  *p++ = mode & S_IWGRP ? 'w' : '-';
  *p++ = exec_letter(mode & S_IXGRP, mode & S_ISGID, 's', 'S');
  *p++ = mode & S_IROTH ? 'r' : '-';
  *p++ = mode & S_IWOTH ? 'w' : '-';
  *p++ = exec_letter(mode & S_IXOTH, mode & S_ISVTX, 't', 'T');
  *p++ = ' ';
  *p = '\0';
}

}
