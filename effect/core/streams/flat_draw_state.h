#pragma once
// The state a flat overlay drawn in immediate mode needs: face culling and depth testing off. The
// guard saves both enable bits and the current colour when it is made, switches the two tests off,
// and when it ends (also by an exception) sets the colour, the depth test and the culling back,
// in that order, through the GL state cache. Main thread only.

#include <cstdint>

namespace Kyed::Effect {

class FlatDrawState {
public:
    FlatDrawState();
    ~FlatDrawState();
    FlatDrawState(const FlatDrawState&) = delete;
    FlatDrawState& operator=(const FlatDrawState&) = delete;

private:
    float color_[4];
    bool depthTest_;
    bool cullFace_;
};

} // namespace Kyed::Effect
