#pragma once
// EscapeKey: tells the Esc key, typed alone, from the escape sequences that other keys send in a
// terminal (the arrows "ESC [ C", the function keys "ESC O P", Alt with a key "ESC x"). The
// bytes of a key's sequence come together; an Esc that nothing follows within sequenceWait is
// the key itself, and so is an Esc followed by another Esc (Esc typed twice).

#include <chrono>
#include <cstddef>

class EscapeKey {
public:
    using Clock = std::chrono::steady_clock;

    // How long the rest of a sequence may take to follow its Esc (bytes split on a slow link).
    static constexpr std::chrono::milliseconds sequenceWait{100};

    // Takes the bytes typed, read at now; true once a lone Esc has been typed.
    bool read(const char* bytes, std::size_t count, Clock::time_point now);
    // True once a lone Esc has been typed: an Esc read earlier that nothing followed until now.
    bool typed(Clock::time_point now);

private:
    enum class State {
        Plain,       // ordinary keys
        AfterEscape, // an Esc, its sequence (if any) still to come
        Csi,         // inside "ESC [": parameters until a final byte
        Ss3,         // after "ESC O": one more byte
    };
    void take(char byte, Clock::time_point now);

    State state_ = State::Plain;
    Clock::time_point escapeTime_{};
    bool typed_ = false;
};
