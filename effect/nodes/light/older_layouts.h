#pragma once
// The dynamic properties of an older record layout, so that the animation blocks of an older
// record reach the property they were stored for when a later version put properties before it.

#include <cstdint>
#include <initializer_list>

namespace Kyed::Effect {

// The current index of the dynamic property stored at storedIndex in a layout that lists, in
// stored order, the current index of each property it holds. An index beyond the layout gives
// refused, an index no property has (so that the node refuses the block as damaged).
inline std::uint32_t currentPropIndex(std::uint32_t storedIndex,
                                      std::initializer_list<std::uint32_t> layout,
                                      std::uint32_t refused) {
    return storedIndex < layout.size() ? layout.begin()[storedIndex] : refused;
}

} // namespace Kyed::Effect
