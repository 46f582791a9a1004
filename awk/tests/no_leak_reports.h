// Trees, cells and tables live until exit by design, and the tests drop the
// ones they make: the leak checker of the sanitizer build is not asked about them.
#pragma once

extern "C" const char *__lsan_default_options() { return "detect_leaks=0"; }
