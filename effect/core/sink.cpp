#include "effect/core/sink.h"

namespace Kyed::Effect {

Sink::~Sink() = default;

} // namespace Kyed::Effect
