#pragma once
// The source of the lights a frame of the map needs; the World answers it.

#include <cstdint>
#include <vector>

class MapEntity;
class Render;

class MapLightManager {
public:
    virtual ~MapLightManager() = default;

    /// Appends the point and tint lights that may touch the view. The base
    /// collects nothing.
    virtual void collectLights(Render* render, std::vector<MapEntity*>& pointLights,
                               std::vector<MapEntity*>& tintLights, std::int32_t frame) {
        (void)render;
        (void)pointLights;
        (void)tintLights;
        (void)frame;
    }
};
