#pragma once
// Project times (u64 milliseconds) written as text and read back.

#include <cstdint>
#include <string>

// "m:ss", or "h:mm:ss" from one hour on, followed by ".hh" hundredths when there are any, the
// second digit dropped when it is 0: 65250 gives "1:05.25", 3723500 gives "1:02:03.5".
std::string formatTimestamp(std::uint64_t ms);

// Whole seconds as "s", "m:s" or "h:m:s" (fields are not limited to 59; empty fields are dropped
// and fields after the third are ignored). Throws std::runtime_error("timestampToMs") on an empty
// text or a field that is not a whole 64-bit number.
std::uint64_t timestampToMs(const std::string& text);
