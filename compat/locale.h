// The target platform's locale rule: an empty locale name selects UTF-8 whatever the environment says.
#pragma once

namespace compat {

// setlocale(category, "") that falls back to "C.UTF-8" where the environment's choice is not UTF-8.
// Returns the name of the locale now in force for the category.
const char *set_locale(int category);

}
