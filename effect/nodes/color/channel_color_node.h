#pragma once
// The base of the colour sources made of separate channels: one bounded float property per
// channel, in [0, 1] and starting at 0, each named by its enumerator (given in record order).

#include "effect/core/graph/node_impl.h"
#include "effect/core/graph/unique_tag.h"
#include "effect/core/properties/bounded_float_property.h"
#include "effect/core/streams/color_source.h"

namespace Kyed::Effect {

template <auto... Channels>
class ChannelColorNode
    : public NodeImpl<ColorSource, Detail::EmptyTypes<void>, Detail::EmptyTypes<void>,
                      DynamicPropTypes<BoundedFloatPropImpl<SlotTag<Channels>>...>> {
    static constexpr bool inRecordOrder() {
        int position = 0;
        return ((static_cast<int>(Channels) == position++) && ...);
    }
    static_assert(inRecordOrder(), "the channels are listed in the order of their enumerators");

public:
    // Without an initial value each channel starts at its minimum, 0.
    ChannelColorNode() { (channel<Channels>().init("", 0.0f, 1.0f), ...); }

    template <auto Channel> BoundedFloatPropBase& channel() {
        return *this->template typedDynamicProp<Channel>();
    }
};

} // namespace Kyed::Effect
