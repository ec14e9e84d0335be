#pragma once
// A file in the temporary folder that has no name: it goes away with its last descriptor, however
// the program ends, and nothing is left beside the files a user asked for.

#include <string>

namespace Kyed {

// Makes the file in $TMPDIR (/tmp when unset) and returns its descriptor, closed on exec. Throws
// std::runtime_error naming purpose and the reason when it cannot be made.
int makeAnonymousFile(const std::string& purpose);

} // namespace Kyed
