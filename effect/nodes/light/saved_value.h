#pragma once
// SavedValue: one member of the scene state, changed for the drawing of a scene and put back when
// the saver goes, also when the drawing throws. An array member (a colour) is saved whole.

#include <algorithm>
#include <cstddef>

namespace Kyed::Effect {

template <class T> class SavedValue {
public:
    SavedValue(T& value, const T& changed) : value_(value), saved_(value) { value = changed; }
    ~SavedValue() { value_ = saved_; }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    T& value_;
    T saved_;
};

template <class T, std::size_t N> class SavedValue<T[N]> {
public:
    // saved_ starts value-initialised: GCC cannot follow std::copy filling it and would warn that
    // the destructor may read it uninitialised.
    SavedValue(T (&value)[N], const T (&changed)[N]) : value_(value), saved_{} {
        std::copy(value, value + N, saved_);
        std::copy(changed, changed + N, value);
    }
    ~SavedValue() { std::copy(saved_, saved_ + N, value_); }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    T (&value_)[N];
    T saved_[N];
};

} // namespace Kyed::Effect
