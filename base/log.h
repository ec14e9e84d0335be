#pragma once

#include <string>

namespace Kyed {

// The sink of diagnostic texts (exceptions that nodes catch while they load resources, the
// shader bank's messages). The player keeps no log, so the text is dropped.
void logMessage(const std::string& text);

} // namespace Kyed
