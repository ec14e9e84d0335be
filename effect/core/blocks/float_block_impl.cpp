/*
 * Maps the general split and join onto the typed curve versions. A null block or one that is not
 * itself a curve cannot be joined.
 */
#include "effect/core/blocks/float_block_impl.h"

namespace Kyed::Effect {

TimeBlock::Halves FloatBlockImpl::split(std::uint64_t t) {
    CurveHalves halves = splitCurve(t);
    return {std::move(halves.first), std::move(halves.second)};
}

std::unique_ptr<TimeBlock> FloatBlockImpl::join(const TimeBlock* next) const {
    const auto* curve = dynamic_cast<const FloatBlockImpl*>(next);
    if (curve == nullptr) {
        return nullptr;
    }
    return joinCurve(*curve);
}

} // namespace Kyed::Effect
