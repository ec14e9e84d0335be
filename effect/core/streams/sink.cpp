/*
 * Holds the out-of-line destructor of the sink base, which releases nothing.
 */
#include "effect/core/streams/sink.h"

namespace Kyed::Effect {

Sink::~Sink() = default;

} // namespace Kyed::Effect
