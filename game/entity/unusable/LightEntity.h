#pragma once
// What the World needs of a light entity: its switch, its "Night Only" and
// "Use Fog" settings, whether it is registered, and its reach. The light
// classes themselves (their drawing and the light they emit) derive from it.

#include <cstdint>

#include "game/entity/Entity.h"

class LightEntity : public Entity {
public:
    bool isLight() override { return true; }
    /// Registers the light with the World.
    void start() override;
    /// Leaves the World's light list.
    void remove() override;

    /// Position minus and plus the radius on each axis, world units.
    void getBounds(Vector3& minimum, Vector3& maximum) const;

    /// Set when the light is made or read, cleared when it is removed.
    std::uint8_t registered = 1;
    /// "On/Off switch".
    std::uint8_t onOffSwitch = 1;
    /// "Night Only": also shines at night, dawn and dusk while switched off.
    std::uint8_t nightOnly = 0;
    /// "Use Fog": drawn as a tint over what it reaches.
    std::uint8_t useFog = 0;
    /// World units.
    float radius = 4.0f;
};
