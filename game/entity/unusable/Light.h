#pragma once
// A light placed on the map. The World hands lights to the map's lighting as
// point lights, which add their emitted light (MapEntity::emittedLight) to
// the corners of nearby objects, and as tint lights, which blend a colour
// over nearby objects.
//
// Header-only, so the map can light with it without linking the light
// entities' module.

#include "engine/image/Color.h"
#include "engine/math/Vector3.h"
#include "game/entity/MapEntity.h"

class Light : public MapEntity {
public:
    /// The square of the light's reach, world units squared: points further
    /// than the reach get nothing from it. Each kind of light derives it from
    /// its settings.
    float squaredReach = 0.0f;

    /// The tint the light lays over a point (world units) at the given
    /// squared distance: false when it does not tint the point, else true
    /// with the colour and the amount (0..1). The base tints nothing.
    virtual bool tintAt(const Vector3& point, float distanceSquared, ColorVector& color, float& amount) const {
        (void)point;
        (void)distanceSquared;
        (void)color;
        (void)amount;
        return false;
    }
};
