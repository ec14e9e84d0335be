#pragma once
// Test support: a drawing link that stands for another node and draws it, without a registry of
// its own (the link nodes of the node families need one).

#include "effect/core/graph/node_impl.h"
#include "effect/core/streams/draw_source.h"

namespace KyTest {

class DrawLink
    : public Kyed::Effect::NodeImpl<
          Kyed::Effect::DrawSource, Kyed::Effect::Detail::EmptyTypes<void>,
          Kyed::Effect::Detail::EmptyTypes<void>, Kyed::Effect::Detail::EmptyTypes<void>> {
public:
    explicit DrawLink(Kyed::Effect::Node* target) : target_(target) {}
    const char* label() const override { return "link"; }
    bool isLink() const override { return true; }
    Kyed::Effect::Node* linkedNode() const override { return target_; }
    void render() override {
        if (target_ != nullptr)
            target_->render();
    }

private:
    Kyed::Effect::Node* target_;
};

} // namespace KyTest
