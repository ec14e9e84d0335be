/*
 * Rethrows the exception being handled to learn its type, so calling it with none being handled
 * ends the program.
 */
#include "player/front_end/startup_failure.h"

#include <exception>

StartupFailure failureOfCurrentException(const std::string& stage, const char* separator) {
    try {
        throw;
    } catch (const std::exception& error) {
        return StartupFailure(stage + separator + error.what());
    } catch (...) {
        return StartupFailure(stage);
    }
}
