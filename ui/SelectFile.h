#pragma once

#include <string>

// Asks the user for an existing file with the Open-file dialog; gives its full path, or "" when the
// user chose nothing.
std::string SelectFile(const char* title);
