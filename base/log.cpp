#include "base/log.h"

namespace Kyed {

void logMessage(const std::string&) {}

} // namespace Kyed
