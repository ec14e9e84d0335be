#pragma once
// The per-draw supplier of the vertex attributes of a bank program. bindAttributes walks the
// program's attribute table (effect/shader/bank_codes.h) and hands each code to setAttribute,
// which dispatches it to one virtual operation: 0-11 the plain attributes, 12-19 auxMapCoord
// (index code - 12), 20-27 lightMapCoord (light code - 20), any other code unknownAttribute.
//
// Each operation sets up the attribute array at the location, giving offsets into the vertex
// buffer that the caller has bound through glStateCache, and returns how many consecutive
// locations it set up from there: 1 for a vector, 4 for a matrix, 0 when the provider does not
// supply the attribute. Every operation of this class supplies nothing; drawing code derives from
// MaxAttribProvider and overrides what its vertex layout holds. Main thread only.

#include <cstdint>
#include <memory>

namespace Ky {
class Program;
}

namespace Kyed::Effect::ShaderBank {

class AttribProvider {
public:
    AttribProvider() = default;
    AttribProvider(const AttribProvider&) = delete;
    AttribProvider& operator=(const AttribProvider&) = delete;
    virtual ~AttribProvider();

    // setAttribute for every entry of the program's attribute table, in table order; a null
    // program: nothing. The current program is left as it is.
    virtual void bindAttributes(const std::shared_ptr<Ky::Program>& program);
    // Dispatches the code; returns the count of the operation it reached.
    virtual std::uint32_t setAttribute(std::uint32_t code, std::uint32_t location);
    // Codes 28 and above.
    virtual std::uint32_t unknownAttribute(std::uint32_t code, std::uint32_t location);

    virtual std::uint32_t vertex(std::uint32_t location);        // code 0
    virtual std::uint32_t normal(std::uint32_t location);        // code 1
    virtual std::uint32_t tangent(std::uint32_t location);       // code 4
    virtual std::uint32_t texCoord(std::uint32_t location);      // code 2
    virtual std::uint32_t normalCoord(std::uint32_t location);   // code 3
    virtual std::uint32_t tangentCoord(std::uint32_t location);  // code 5
    virtual std::uint32_t bumpCoord(std::uint32_t location);     // code 6
    virtual std::uint32_t boneIndices(std::uint32_t location);   // code 7
    virtual std::uint32_t boneWeights(std::uint32_t location);   // code 8
    virtual std::uint32_t ambientCoord(std::uint32_t location);  // code 9
    virtual std::uint32_t allLightCoord(std::uint32_t location); // code 10
    // Code 11: a 4x3 matrix over four locations.
    virtual std::uint32_t perVertexMatrix(std::uint32_t location);
    // Codes 12-19.
    virtual std::uint32_t auxMapCoord(std::uint32_t location, std::uint32_t index);
    // Codes 20-27.
    virtual std::uint32_t lightMapCoord(std::uint32_t location, std::uint32_t light);
};

// An attribute provider that remembers the highest location it set up, so that the caller can
// disable the arrays 0 to maxLocation after the draw. The base of every drawing provider.
class MaxAttribProvider : public AttribProvider {
public:
    // Dispatches as AttribProvider does and raises maxLocation to the last location set up.
    std::uint32_t setAttribute(std::uint32_t code, std::uint32_t location) override;

    // The highest location set up so far; -1 when none.
    std::int32_t maxLocation = -1;
};

} // namespace Kyed::Effect::ShaderBank
