// Stand-ins for the interpreter's entry points, so that the unit tests of the
// front end link before the interpreter is in the tree. They record calls.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "awk.h"

bool recordvalid = true;
bool fieldsvalid = true;
int lastfld = 0;

void initrecord(int) {}
void fldbld() { fieldsvalid = true; }
void recbld() { recordvalid = true; }
void setnf(int n) { lastfld = n; }
void extendfields(int n) { lastfld = n; }
void saveinputfs() {}
bool isassignarg(const char *text)
{
    if (!std::isalpha(static_cast<unsigned char>(*text)) && *text != '_')
        return false;
    while (std::isalnum(static_cast<unsigned char>(*text)) || *text == '_')
        text++;
    return *text == '=';
}
void doassignarg(char *text)
{
    char *equals = std::strchr(text, '=');
    *equals = '\0';
    char *value = qstring(equals + 1, '\0');
    setsval(setsymtab(text, value, 0, STR, globaltab), value);
}
void interpret(Node *) {}

int adjbuf(char **pbuf, int *psize, int needed, int quantum, char **pcursor, const char *tag)
{
    if (needed <= *psize)
        return 1;
    int size = quantum > 0 ? (needed + quantum - 1) / quantum * quantum : needed;
    char *grown = static_cast<char *>(std::realloc(*pbuf, size));
    if (grown == nullptr)
        fatal("out of memory in %s", tag);
    if (pcursor != nullptr)
        *pcursor = grown + (*pcursor - *pbuf);
    *pbuf = grown;
    *psize = size;
    return 1;
}
