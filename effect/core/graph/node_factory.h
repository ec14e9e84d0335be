#pragma once
// The plain node creator that the node registry holds: an empty callable that makes a new node
// of its class, passing on whatever it is called with (a variant number, for the families whose
// keys carry one).

#include <utility>

namespace Kyen {

template <class T> struct Factory {
    template <class... Args> T* operator()(Args&&... args) const {
        return new T(std::forward<Args>(args)...);
    }
};

} // namespace Kyen
