// Fills in a parameterised terminal string the way terminfo's tparm does,
// for the terminal back ends that have no terminfo library (the Windows
// console's built-in profile). It knows the operators terminal strings use
// for cursor motion and colours: %i, %p1..%p9, %d (with a width, as %2d or
// %02d), %c, %s, %%, %{n}, %'c', %+ %- %* %/ %m, %& %| %^, %= %< %>, %A
// %O %!, %~, and %? %t %e %; conditions. Anything else fills in as "".
#pragma once

#include <string>

namespace qm {

std::string fillParameters(const std::string& cap, int a, int b = 0);

}  // namespace qm
