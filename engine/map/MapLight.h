#pragma once
// The map's lighting of one drawn object: four corner colours (ambient,
// point lights, the directional light with tile shadows) and one tint. The
// drawing passes call lightRenderRecord (MapRenderState.h) for every object
// they keep; the pieces below are its steps.

#include <array>
#include <cstdint>

#include "engine/image/Color.h"
#include "engine/math/Vector3.h"

class MapManager;
class MapObjectCore;
struct MapRenderRecord;
struct MapRenderState;

namespace MapLighting {

/// 1/12 in single precision: the light fades to nothing 12 world units
/// outside the play area.
constexpr float kPlayAreaFade = 0.083333336f;
/// Quantised channels are kept as byte / 255.
constexpr float kByteToUnit = 0.003921569f;
/// Shadow rays start this far and end this far along the light, world units.
constexpr float kShadowRayStart = 0.25f;
constexpr float kShadowRayEnd = 60.0f;

/// The record's four corner points from its box and shape (entities light
/// their top face), with its top-face mark; clears corners dirty.
void computeCornerPoints(MapRenderRecord& record, bool entity);

/// Clamps the light to 0..1 per channel (not-a-number counting as 0) and
/// packs it as bytes (alpha 255); quantised receives the bytes / 255.
Color packLight(const ColorVector& light, ColorVector& quantised);

/// The factor the light of a point outside the play area (x0, z0, x1, z1)
/// is multiplied by; 1 inside and on the x1 and z1 edges.
float playAreaFactor(const Vector3& point, const std::array<float, 4>& playArea);

/// True when a tile instance lies between the point and the light: a line
/// search from just off the point toward the light (the object itself never
/// counts; Trellis and Ethereal tiles cast no shadow).
bool castShadowRay(MapManager& map, MapObjectCore& object, const Vector3& point, const Vector3& lightDirection);

}  // namespace MapLighting
