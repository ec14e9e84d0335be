#pragma once
// The plain light states: what a light node tells the scene below it about its light while its
// scene input draws. A node owns its state, fills it from its properties and the scene state's
// model-view before each lit draw, and puts it into a light slot (light_slot_guard.h). Each kind
// adds its values to the one it derives from:
//
//   DirLightState       colour, position (a directional light's eye-space direction), energy
//   PointLightState     + linear and quadratic attenuation, distance        (type 1, point)
//   SpotLightState      + spot direction, cosine of the cut-off, exponent   (type 2, spot)
//   ProjectorLightState + direction, projected image, field of view, aspect and the three
//                         projector matrices (view, projection, light to eye); a point light
//                         that answers hasProjectorImage
//
// The shadow, variance and model-scene lamps derive from these. A new state holds the defaults
// that reset writes again. Main thread only.

#include "effect/core/math/matrix4.h"
#include "effect/core/scene/light_state.h"

#include <cstdint>
#include <memory>

namespace Kyed::Effect {

class DirLightState : public SceneSource::LightState {
public:
    DirLightState() { reset(); }

    // Colour (1, 1, 1, 1), position (0, 0, 1), energy 1.
    void reset();

    std::int32_t lightType() const override { return 0; }
    Kyen::Vec3 position() const override { return position_; }
    Kyen::Rgba color() const override { return color_; }
    float energy() const override { return energy_; }

    void setPosition(const Kyen::Vec3& position) { position_ = position; }
    void setColor(const Kyen::Rgba& color) { color_ = color; }
    void setEnergy(float energy) { energy_ = energy; }

private:
    Kyen::Rgba color_;
    Kyen::Vec3 position_;
    float energy_;
};

class PointLightState : public DirLightState {
public:
    PointLightState() { reset(); }

    // As DirLightState, and attenuations 0, distance 1.
    void reset();

    std::int32_t lightType() const override { return 1; }
    float linearAttenuation() const override { return linearAttenuation_; }
    float quadraticAttenuation() const override { return quadraticAttenuation_; }
    float distance() const override { return distance_; }

    void setLinearAttenuation(float value) { linearAttenuation_ = value; }
    void setQuadraticAttenuation(float value) { quadraticAttenuation_ = value; }
    void setDistance(float value) { distance_ = value; }

private:
    float linearAttenuation_;
    float quadraticAttenuation_;
    float distance_;
};

class SpotLightState : public PointLightState {
public:
    // The cut-off's default, the float nearest 0.7071 (not the square root of one half).
    static constexpr float defaultCosCutoff = 0.7071f;

    SpotLightState() { reset(); }

    // As PointLightState, and spot direction (0, 0, 1), cut-off 0.7071, exponent 1.
    void reset();

    std::int32_t lightType() const override { return 2; }
    Kyen::Vec3 spotDirection() const override { return spotDirection_; }
    float spotCosCutoff() const override { return spotCosCutoff_; }
    float spotExponent() const override { return spotExponent_; }

    void setSpotDirection(const Kyen::Vec3& direction) { spotDirection_ = direction; }
    void setSpotCosCutoff(float value) { spotCosCutoff_ = value; }
    void setSpotExponent(float value) { spotExponent_ = value; }

private:
    Kyen::Vec3 spotDirection_;
    float spotCosCutoff_;
    float spotExponent_;
};

// A point light (type 1) that projects an image; the spot cut-off and exponent keep the
// interface's defaults.
class ProjectorLightState : public PointLightState {
public:
    ProjectorLightState() { reset(); }

    // As PointLightState, and direction (0, 0, 1), no image, field of view pi / 2, aspect 1,
    // identity matrices.
    void reset();

    Kyen::Vec3 spotDirection() const override { return direction_; }
    bool hasProjectorImage() const override { return true; }
    std::shared_ptr<Ky::Texture> projectorImage() const override { return image_; }
    float projectorFieldOfView() const override { return fieldOfView_; }
    float projectorAspect() const override { return aspect_; }
    // Node space to light space.
    const float* projectorMatrix1() const override { return view_.data(); }
    // The projector's perspective projection.
    const float* projectorMatrix2() const override { return projection_.data(); }
    // Light space to eye space.
    const float* projectorMatrix3() const override { return lightToEye_.data(); }

    void setDirection(const Kyen::Vec3& direction) { direction_ = direction; }
    void setImage(std::shared_ptr<Ky::Texture> image) { image_ = std::move(image); }
    void setFieldOfView(float radians) { fieldOfView_ = radians; }
    void setAspect(float aspect) { aspect_ = aspect; }
    void setViewMatrix(const Matrix4& m) { view_ = m; }
    void setProjection(const Matrix4& m) { projection_ = m; }
    void setLightToEye(const Matrix4& m) { lightToEye_ = m; }

private:
    Kyen::Vec3 direction_;
    std::shared_ptr<Ky::Texture> image_;
    float fieldOfView_;
    float aspect_;
    Matrix4 view_;
    Matrix4 projection_;
    Matrix4 lightToEye_;
};

// A spot state T that also tells where its light's frustum lies: the matrix from the light's
// frame to eye space, which the light writes each time it renders its shadow map and the
// light-ray nodes read. It is the identity until then.
template <class T> class RayLightState : public T {
public:
    const float* projectorMatrix3() const override { return lightToEye_.data(); }

    void setLightToEye(const Matrix4& m) { lightToEye_ = m; }

private:
    Matrix4 lightToEye_ = identityMatrix4;
};

// The first three components of modelview x (p, 1): a node-space position in eye space.
Kyen::Vec3 eyeSpacePosition(const float modelview[16], const Vector3& p);

// The model-view's upper 3x3 block times d, normalised: a node-space direction in eye space.
// (0, 0, 1), the states' default direction, when that vector has no usable length (a zero
// direction, a singular or non-finite model-view), so that a light never carries a NaN.
Kyen::Vec3 eyeSpaceDirection(const float modelview[16], const Vector3& d);

} // namespace Kyed::Effect
