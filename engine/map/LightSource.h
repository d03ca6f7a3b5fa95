#pragma once
// What the map's lighting asks of a light beyond MapEntity::emittedLight: its
// reach and the fog it lays over a point. The light entity implements it
// beside its MapEntity base; the map finds it with a cross-cast from the
// MapEntity it was handed, so it needs neither the entity interface nor its
// module.
//
// Header-only, so the map can light with it without linking the entities.

#include "engine/image/Color.h"
#include "engine/math/Vector3.h"

class LightSource {
public:
    LightSource() = default;
    LightSource(const LightSource&) = default;
    LightSource& operator=(const LightSource&) = default;
    virtual ~LightSource() = default;

    /// The square of the light's reach, world units squared: points further
    /// away get nothing from it. 0 for a light that reaches nothing.
    virtual float reachSquared() const = 0;

    /// The fog colour the light lays over a point (world units) at the given
    /// squared distance: false when it lays none there, else true with the
    /// colour and its opacity (0..1). The base lays none.
    virtual bool getFogColour(const Vector3& point, float squaredDistance, ColorVector& colour, float& alpha) const {
        (void)point;
        (void)squaredDistance;
        (void)colour;
        (void)alpha;
        return false;
    }
};
