#pragma once
// Why a data archive on the host could not be opened, in words for the user.

#include <string>

// What keeps the archive at path from opening, told after its constructor threw thrownText (the
// archive reader's "kyar: ..." text): empty when nothing is at path (the caller says it is
// missing); "it is a folder, not an archive" and the like for what is no file;
// "damaged archive: ..." with what is wrong for a file that is not a whole archive.
std::string archiveOpenFault(const char* path, const std::string& thrownText);
