/*
 * Rethrows the exception being handled to learn its type, so call it only inside a catch block.
 */
#include "player/linux/startup_failure.h"

#include <exception>

StartupFailure failureOfCurrentException(const std::string& stage) {
    try {
        throw;
    } catch (const std::exception& error) {
        return StartupFailure(stage + ":\n" + error.what());
    } catch (...) {
        return StartupFailure(stage);
    }
}
