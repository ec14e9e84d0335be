/*
 * Picks the heading for a failed start-up stage and leaves it to failureOfCurrentException to
 * combine it with the exception being handled.
 */
#include "win32/startup_texts.h"

#include "player/front_end/startup_failure.h"

std::string startupFailureText(StartupStage stage) {
    switch (stage) {
    case StartupStage::Audio:
        return failureOfCurrentException("Audio init failed").what();
    case StartupStage::SoundDevice:
        return failureOfCurrentException("Sound device init failed").what();
    case StartupStage::Window:
        return failureOfCurrentException("Window creation failed").what();
    case StartupStage::PlayerInit:
        return failureOfCurrentException("Player init failed").what();
    case StartupStage::Load:
        return failureOfCurrentException("Load failed", ": ").what();
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return failureOfCurrentException("Start-up failed").what();
}
