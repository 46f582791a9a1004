// what: print the "@(#)" identification strings found in files.
#include <cstdio>
#include <cstring>
#include <vector>

#include "compat/getopt.h"
#include "compat/ident.h"

SUITE_IDENT(what_ident, "@(#)what.sl\t1.12 (quillon) 4/14/07");

namespace {

bool stop_after_first = false;  // -s: stop after the first identification in each input
bool found_any = false;         // an identification has been printed

constexpr char usage_text[] = "Usage: what [ -s ] filename...\n";

bool ends_identification(int c)
{
  return c == EOF || c == '\0' || c == '"' || c == '\\' || c == '>' || c == '\n';
}

// Reads fp, printing each identification; closes it.
void whatscan(FILE *fp)
{
  static const char marker[] = "(#)";
  int c;
  while ((c = getc_unlocked(fp)) != EOF) {
    if (c != '@')
      continue;
    const char *expect = marker;
    while (*expect != '\0') {
      c = getc_unlocked(fp);
      if (c != static_cast<unsigned char>(*expect))
        break;
      ++expect;
    }
    if (*expect != '\0') {
      if (c != EOF)
        ungetc(c, fp);
      continue;
    }
    found_any = true;
    putchar_unlocked('\t');
    while (!ends_identification(c = getc_unlocked(fp)))
      putchar_unlocked(c);
    putchar_unlocked('\n');
    if (stop_after_first || c == EOF)
      break;
  }
  std::fclose(fp);
}

void scan_file(const char *name)
{
  std::printf("%s:\n", name);
  FILE *fp = std::fopen(name, "r");
  if (fp == nullptr) {
    std::fflush(stdout);
    std::fprintf(stderr, "can't open %s (26)\n", name);
    return;
  }
  whatscan(fp);
}

}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    whatscan(stdin);
    return found_any ? 0 : 1;
  }

  // Options and files may be mixed: step over each file and go on parsing after it.
  std::vector<bool> is_option(argc, false);
  compat::opterr = 0;
  while (compat::optind < argc) {
    int before = compat::optind;
    int c = compat::getopt(argc, argv, "s");
    if (c == 's') {
      is_option[before] = true;
      stop_after_first = true;
    } else if (c == -1) {
      if (compat::optind > before) {  // "--": the rest are files
        is_option[before] = true;
        break;
      }
      ++compat::optind;
    } else {
      std::fwrite(usage_text, 1, sizeof usage_text - 1, stderr);
      return 2;
    }
  }

  for (int i = 1; i < argc; ++i)
    if (!is_option[i])
      scan_file(argv[i]);
  return found_any ? 0 : 1;
}
