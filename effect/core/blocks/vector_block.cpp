/*
 * Runs N float curves as one block, carrying out its operations component by component. Since
 * start() and length() look at component 0 alone, all curves have to cover the same span. Edge
 * moves therefore settle on one distance for all curves before moving any, and a value placed
 * across the curves is taken back when one of them refuses. A record holds the span once, then for
 * each component a type byte, the range and the curve's own data; reading uses the type to pick
 * the class to create.
 */
#include "effect/core/blocks/vector_block.h"

#include "base/demo_reader.h"
#include "base/demo_writer.h"
#include "effect/core/blocks/bezier_float_block.h"
#include "effect/core/blocks/simple_float_block.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Kyed::Effect {

template <std::uint32_t N>
VectorBlockImpl<N>::VectorBlockImpl(std::uint64_t start, std::uint64_t length,
                                    const std::array<float, N>& minimums,
                                    const std::array<float, N>& maximums) {
    // The curves start without keys, so each component evaluates to the middle of its range until
    // a key is inserted.
    for (std::uint32_t i = 0; i < N; ++i) {
        components_[i] = std::make_unique<SimpleFloatBlock>(
            start, length, SimpleFloatBlock::Smoothstep, minimums[i], maximums[i]);
    }
}

template <std::uint32_t N>
void VectorBlockImpl<N>::setComponent(std::uint32_t i, std::unique_ptr<FloatBlockImpl> curve) {
    components_[i] = std::move(curve);
}

template <std::uint32_t N>
std::unique_ptr<FloatBlockImpl> VectorBlockImpl<N>::releaseComponent(std::uint32_t i) {
    return std::move(components_[i]);
}

template <std::uint32_t N> void VectorBlockImpl<N>::write(DemoWriter& writer) const {
    writer.write(components_[0]->start());
    writer.write(components_[0]->length());
    for (const auto& curve : components_) {
        writer.write(curve->curveType());
        writer.write(curve->minimum());
        writer.write(curve->maximum());
        curve->write(writer);
    }
}

template <std::uint32_t N> void VectorBlockImpl<N>::read(DemoReader& reader) {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    reader.read(start);
    reader.read(length);
    reader.check();
    if (length == 0) {
        throw std::runtime_error("VectorBlock: 0 length block");
    }
    for (auto& component : components_) {
        std::uint8_t curveType = 0;
        float minimum = 0;
        float maximum = 0;
        reader.read(curveType);
        reader.read(minimum);
        reader.read(maximum);
        reader.check();
        if (curveType == 1) {
            component = std::make_unique<BezierFloatBlock>(start, length, minimum, maximum);
        } else if (curveType == 0) {
            // Linear only fills the constructor argument; the curve's own read replaces it with
            // the stored interpolation.
            component = std::make_unique<SimpleFloatBlock>(start, length, SimpleFloatBlock::Linear,
                                                           minimum, maximum);
        } else {
            throw std::runtime_error("VectorBlock: invalid type");
        }
        component->read(reader);
    }
}

template <std::uint32_t N> void VectorBlockImpl<N>::shift(std::int64_t delta) {
    for (auto& component : components_) {
        component->shift(delta);
    }
}

template <std::uint32_t N> TimeBlock::Halves VectorBlockImpl<N>::split(std::uint64_t t) {
    // Both halves start with null components and the loop fills each slot. Every component is cut
    // at the same t, so the spans within a half agree.
    auto first = std::make_unique<VectorBlockImpl>();
    auto second = std::make_unique<VectorBlockImpl>();
    for (std::uint32_t i = 0; i < N; ++i) {
        FloatBlockImpl::CurveHalves halves = components_[i]->splitCurve(t);
        first->components_[i] = std::move(halves.first);
        second->components_[i] = std::move(halves.second);
    }
    return {std::move(first), std::move(second)};
}

template <std::uint32_t N>
std::unique_ptr<TimeBlock> VectorBlockImpl<N>::join(const TimeBlock* next) const {
    // The cast gives null for a null next as well as for a block with another number of
    // components.
    const auto* block = dynamic_cast<const VectorBlockImpl*>(next);
    if (block == nullptr) {
        return nullptr;
    }
    auto joined = std::make_unique<VectorBlockImpl>();
    for (std::uint32_t i = 0; i < N; ++i) {
        joined->components_[i] = components_[i]->joinCurve(*block->components_[i]);
        if (!joined->components_[i]) {
            return nullptr; // the curves joined so far go with the block
        }
    }
    return joined;
}

namespace {

// -value, saturating where the negation of the most negative value would overflow.
std::int64_t negate(std::int64_t value) {
    return value == std::numeric_limits<std::int64_t>::min()
               ? std::numeric_limits<std::int64_t>::max()
               : -value;
}

// Moves one edge of every component. A positive delta applies unchanged; a negative one is limited
// by the smallest room any component has at that edge, and applied only when that is not 0.
template <class Components>
std::int64_t moveEdge(Components& components, std::int64_t delta,
                      std::int64_t (FloatBlockImpl::*room)() const,
                      std::int64_t (FloatBlockImpl::*move)(std::int64_t)) {
    if (delta == 0) {
        return 0;
    }
    if (delta > 0) {
        for (auto& component : components) {
            (*component.*move)(delta);
        }
        return delta;
    }
    // The limit is a positive distance: with delta -50 and rooms 30, 20 and 40 it drops from 50 to
    // 20, and every component then moves by -20. Looking at all rooms before the first move keeps
    // the spans equal.
    std::int64_t limit = negate(delta);
    for (const auto& component : components) {
        limit = std::min(limit, (*component.*room)());
    }
    const std::int64_t applied = negate(limit);
    if (limit != 0) {
        for (auto& component : components) {
            (*component.*move)(applied);
        }
    }
    return applied;
}

} // namespace

template <std::uint32_t N> std::int64_t VectorBlockImpl<N>::moveStart(std::int64_t delta) {
    return moveEdge(components_, delta, &FloatBlockImpl::leadingRoom, &FloatBlockImpl::moveStart);
}

template <std::uint32_t N> std::int64_t VectorBlockImpl<N>::moveEnd(std::int64_t delta) {
    return moveEdge(components_, delta, &FloatBlockImpl::trailingRoom, &FloatBlockImpl::moveEnd);
}

template <std::uint32_t N>
bool VectorBlockImpl<N>::readValueAt(DemoReader& reader, std::uint64_t t) {
    // Takes the value back out of components 0 to placed - 1. A simple curve refuses a time that
    // already has a key, so the key found there at t is the one just placed, not an older one.
    const auto removePlaced = [this, t](std::uint32_t placed) {
        for (std::uint32_t j = 0; j < placed; ++j) {
            components_[j]->removeAt(t);
        }
    };
    for (std::uint32_t i = 0; i < N; ++i) {
        bool accepted = false;
        try {
            accepted = components_[i]->readValueAt(reader, t);
        } catch (...) {
            // The failing component itself is left out: with i = 2, only 0 and 1 are undone. The
            // rethrow passes the original exception on to the caller.
            removePlaced(i);
            throw;
        }
        if (!accepted) {
            // Returning here leaves the values for the later components unread in the stream.
            removePlaced(i);
            return false;
        }
    }
    return true;
}

template <std::uint32_t N> void VectorBlockImpl<N>::removeAt(std::uint64_t t) {
    for (auto& component : components_) {
        component->removeAt(t);
    }
}

// The member bodies are defined here rather than in the header, so its extern declarations for 2,
// 3 and 4 need these instantiations to link; another N needs its own line.
template class VectorBlockImpl<2>;
template class VectorBlockImpl<3>;
template class VectorBlockImpl<4>;

} // namespace Kyed::Effect
