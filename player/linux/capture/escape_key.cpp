/*
 * Runs terminal bytes through a small state machine to find an Esc typed alone. An Esc starts a
 * wait timed by escapeTime_; the next byte either makes it part of a sequence or, being another
 * Esc, settles it, and typed() settles it by time. Once set, typed_ stays true.
 */
#include "player/linux/capture/escape_key.h"

namespace {

constexpr char escape = '\x1b';

} // namespace

bool EscapeKey::read(const char* bytes, std::size_t count, Clock::time_point now) {
    for (std::size_t i = 0; i < count && !typed_; ++i)
        take(bytes[i], now);
    // The bytes are taken before the clock is looked at, so the rest of a sequence wins over a
    // wait that ran out unnoticed.
    return typed(now);
}

bool EscapeKey::typed(Clock::time_point now) {
    if (state_ == State::AfterEscape && now - escapeTime_ >= sequenceWait)
        typed_ = true;
    return typed_;
}

void EscapeKey::take(char byte, Clock::time_point now) {
    const auto code = static_cast<unsigned char>(byte);
    switch (state_) {
    case State::Plain:
        break;
    case State::AfterEscape:
        if (byte == escape) {
            typed_ = true;
            return;
        }
        state_ = byte == '[' ? State::Csi : byte == 'O' ? State::Ss3 : State::Plain;
        return;
    case State::Csi:
        // Parameter and intermediate bytes go on; a final byte ends the sequence, and so does
        // any control byte (which cancels it).
        if (code >= 0x20 && code <= 0x3f)
            return;
        state_ = State::Plain;
        if (code >= 0x40 && code <= 0x7e)
            return;
        break;
    case State::Ss3:
        state_ = State::Plain;
        if (byte != escape)
            return;
        break;
    }
    if (byte == escape) {
        state_ = State::AfterEscape;
        escapeTime_ = now;
    }
}
