#pragma once
// Test support: blocks with points and keys, as the timeline holds them, for evaluating properties.

#include "effect/core/blocks/enum_block.h"
#include "effect/core/blocks/event_block.h"
#include "effect/core/blocks/float_block.h"
#include "effect/core/blocks/int_block.h"
#include "effect/core/blocks/simple_float_block.h"
#include "effect/core/blocks/vector_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A float block over [start, start + length) with the range and the keys given (time, value).
inline std::unique_ptr<Kyed::Effect::FloatBlock>
floatBlockWithKeys(std::uint64_t start, std::uint64_t length, float minimum, float maximum,
                   const std::vector<std::pair<std::uint64_t, float>>& keys) {
    auto curve = std::make_unique<Kyed::Effect::SimpleFloatBlock>(
        start, length, Kyed::Effect::SimpleFloatBlock::Linear, minimum, maximum);
    for (const auto& [time, value] : keys) {
        EXPECT_NE(curve->insertKey(time, value), Kyed::Effect::refusedIndex);
    }
    return std::make_unique<Kyed::Effect::FloatBlock>(std::move(curve));
}

// A vector block of N linear curves over [start, start + length), each with the range given and
// the keys of its entry (time, value); an empty entry leaves the curve without keys.
template <std::uint32_t N>
std::unique_ptr<Kyed::Effect::VectorBlockImpl<N>>
vectorBlockWithKeys(std::uint64_t start, std::uint64_t length, const std::array<float, N>& minimums,
                    const std::array<float, N>& maximums,
                    const std::array<std::vector<std::pair<std::uint64_t, float>>, N>& keys) {
    auto block = std::make_unique<Kyed::Effect::VectorBlockImpl<N>>();
    for (std::uint32_t i = 0; i < N; ++i) {
        auto curve = std::make_unique<Kyed::Effect::SimpleFloatBlock>(
            start, length, Kyed::Effect::SimpleFloatBlock::Linear, minimums[i], maximums[i]);
        for (const auto& [time, value] : keys[i]) {
            EXPECT_NE(curve->insertKey(time, value), Kyed::Effect::refusedIndex);
        }
        block->setComponent(i, std::move(curve));
    }
    return block;
}

// A vector block of N curves without keys, each with the range given.
template <std::uint32_t N>
std::unique_ptr<Kyed::Effect::VectorBlockImpl<N>>
vectorBlockWithRanges(const std::array<float, N>& minimums, const std::array<float, N>& maximums) {
    return std::make_unique<Kyed::Effect::VectorBlockImpl<N>>(0, 100, minimums, maximums);
}

// block with the points given inserted.
template <class Block, class Point>
std::unique_ptr<Block> withPoints(std::unique_ptr<Block> block, const std::vector<Point>& points) {
    for (const Point& point : points) {
        EXPECT_NE(block->insertPoint(point), Kyed::Effect::refusedIndex);
    }
    return block;
}

// An integer block of events (value, time).
inline std::unique_ptr<Kyed::Effect::IntBlock>
intBlockWithEvents(std::uint64_t start, std::uint64_t length,
                   const std::vector<Kyed::Effect::IntAdapter::Point>& points) {
    auto block = std::make_unique<Kyed::Effect::IntBlock>(start, length, -100, 100,
                                                          Kyed::Effect::IntBlock::Events);
    auto* events =
        static_cast<Kyed::Effect::EventBlock<Kyed::Effect::IntAdapter::Point>*>(block->inner());
    for (const auto& point : points) {
        EXPECT_NE(events->insertPoint(point), Kyed::Effect::refusedIndex);
    }
    return block;
}
