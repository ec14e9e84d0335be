#pragma once
// Kyed::Effect::Util::StaticData: a holder of lazily created GL resources that many users share,
// such as the programs of a blur shader set. The first user's acquire creates them, the last
// user's release destroys them; the holder itself is a function-local static that lives until
// the process ends. Main thread only: the count is a plain integer.

#include <cstdint>

namespace Kyed::Effect::Util {

class StaticData {
public:
    StaticData(const StaticData&) = delete;
    StaticData& operator=(const StaticData&) = delete;

    // Creates the resources when there are no users yet, then counts one more user and returns
    // the new count. An exception from create leaves the count at 0.
    std::uint32_t acquire();
    // Counts one user less and destroys the resources when none is left; nothing at count 0.
    void release();

    std::uint32_t count() const { return count_; }

protected:
    StaticData() = default;
    // Holders are never deleted through this class.
    ~StaticData() = default;

    // Makes the shared resources.
    virtual void create() = 0;
    // Frees them.
    virtual void destroy() = 0;

private:
    std::uint32_t count_ = 0;
};

} // namespace Kyed::Effect::Util
