// Identification strings ("@(#)...") kept as data that neither compiler nor linker drops, for what(1).
#pragma once

#define SUITE_IDENT(name, text) \
  [[gnu::used, gnu::retain]] static const char name[] = text
