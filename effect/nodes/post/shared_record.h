#pragma once
// Class-wide GL records (shader sets and the like) that every living node of a class shares: the
// class keeps one weak pointer to its record (a function-local static), each node holds the record
// through a shared pointer, and the last node to let go frees it with its GL objects. Main thread
// only; the weak pointer is touched only from init.

#include <memory>
#include <utility>

namespace Kyed::Effect {

// The living record of `slot`, or a new one from `build` (a callable returning a
// std::shared_ptr<Record>), which `slot` then refers to. When `build` throws, the exception passes
// on and `slot` keeps what it held.
template <class Record, class Build>
std::shared_ptr<Record> sharedRecord(std::weak_ptr<Record>& slot, Build&& build) {
    if (std::shared_ptr<Record> living = slot.lock())
        return living;
    std::shared_ptr<Record> made = std::forward<Build>(build)();
    slot = made;
    return made;
}

} // namespace Kyed::Effect
