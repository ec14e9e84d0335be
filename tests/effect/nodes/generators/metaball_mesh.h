#pragma once
// Test support: a metaball surface built into plain memory, and what the tests ask of its shape.

#include "effect/nodes/generators/metaball_field.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

namespace MetaBallTest {

struct Mesh {
    std::vector<float> vertices; // 6 floats a vertex: position, normal
    std::vector<std::uint32_t> indices;

    std::size_t vertexCount() const { return vertices.size() / 6; }
    const float* position(std::uint32_t v) const { return &vertices[std::size_t(v) * 6]; }
    const float* normal(std::uint32_t v) const { return &vertices[std::size_t(v) * 6 + 3]; }

    // The bytes of both buffers, for comparisons that must hold to the bit.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(vertices.size() * 4 + indices.size() * 4);
        if (!vertices.empty())
            std::memcpy(out.data(), vertices.data(), vertices.size() * 4);
        if (!indices.empty())
            std::memcpy(out.data() + vertices.size() * 4, indices.data(), indices.size() * 4);
        return out;
    }
};

// A ball of attenuation 1 (mode 2 then samples as mode 0).
inline Kyed::Effect::MetaBalls::Ball ballAt(float x, float y, float z, float magnitude) {
    Kyed::Effect::MetaBalls::Ball ball;
    ball.setPosition(x, y, z);
    ball.setMagnitude(magnitude);
    ball.setAttenuation(1.0f);
    return ball;
}

// Builds one surface with the field's threshold as iso, as a draw does: the count samples the
// field first when the samples are stale.
inline Mesh buildMesh(Kyed::Effect::MetaBalls::Field& field, bool negative) {
    const float iso = negative ? field.negativeThreshold() : field.positiveThreshold();
    const Kyed::Effect::MetaBalls::SurfaceCounts counts = field.countSurface(negative, iso);
    Mesh mesh;
    mesh.vertices.resize(counts.vertices * 6);
    mesh.indices.resize(counts.indices);
    if (counts.vertices > 0 && counts.indices > 0)
        field.fillSurface(negative, iso, mesh.vertices.data(), mesh.indices.data());
    return mesh;
}

using DirectedEdges = std::map<std::pair<std::uint32_t, std::uint32_t>, int>;

// How often each directed edge (a, b), (b, c), (c, a) of the triangles occurs.
inline DirectedEdges directedEdges(const Mesh& mesh) {
    DirectedEdges edges;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        for (int i = 0; i < 3; ++i)
            ++edges[{mesh.indices[t + std::size_t(i)], mesh.indices[t + std::size_t(i + 1) % 3]}];
    }
    return edges;
}

// Closed and consistently wound: every directed edge occurs once and so does its reverse.
inline bool isClosed(const Mesh& mesh) {
    const DirectedEdges edges = directedEdges(mesh);
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
            return false;
    }
    return true;
}

// The connected components of the triangles (joined through shared vertex numbers).
inline int componentCount(const Mesh& mesh) {
    std::vector<std::uint32_t> parent(mesh.vertexCount());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&parent](std::uint32_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    std::vector<bool> used(mesh.vertexCount());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        for (int i = 0; i < 3; ++i) {
            used[mesh.indices[t + std::size_t(i)]] = true;
            parent[root(mesh.indices[t + std::size_t(i)])] = root(mesh.indices[t]);
        }
    }
    int count = 0;
    for (std::uint32_t v = 0; v < parent.size(); ++v)
        count += used[v] && root(v) == v ? 1 : 0;
    return count;
}

} // namespace MetaBallTest
