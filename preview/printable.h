// Text from outside (file names, the loader's messages) made safe to show on
// one line of a terminal.
#pragma once

#include <string>

// Control bytes become \n, \t, \r or \xHH, a backslash becomes \\, and so do
// bytes that are not well-formed UTF-8 (each as \xHH) and the C1 controls;
// everything else, other scripts included, is kept as it is.
std::string Printable(const std::string &text);
