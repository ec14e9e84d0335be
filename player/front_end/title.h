#pragma once
// The window title (on Windows also the launcher's caption), taken from the first line of
// "title.txt".

#include <string>
#include <vector>

// The bytes up to the first NUL, line feed or carriage return (all of them when none occurs);
// "demo" for a missing file (null) or when that text is empty.
std::string titleFromFile(const std::vector<char>* contents);

// The title from "title.txt", read through the process-wide file system.
std::string readTitle();
