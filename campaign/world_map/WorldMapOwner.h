#pragma once
// What the world map view asks of the window that holds it: the world map
// screen enters missions, the campaign editor answers the grid overlay and
// takes the clicks. The view finds it as its parent each time, so it keeps
// no pointer of its own.

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/string/String.h"

class WorldMapOwner {
public:
    virtual ~WorldMapOwner() = default;

    /// Stores the mission and its kind (CampaignMissionKind) in the campaign and closes the screen.
    virtual void enterMission(const String& missionPath, std::int32_t kind) = 0;

    // The campaign editor's overlay; the defaults are those of its modes
    // without weights, so the world map screen need not answer them.
    /// The weight the cell shows; -1 for none.
    virtual std::int32_t cellValue(std::int32_t column, std::int32_t row) {
        (void)column;
        (void)row;
        return -1;
    }
    /// The sum of the cell's weights; -1 for none.
    virtual std::int32_t cellTotal(std::int32_t column, std::int32_t row) {
        (void)column;
        (void)row;
        return -1;
    }
    virtual ColorVector weightColour(std::int32_t value) {
        (void)value;
        return ColorVector::white;
    }
    /// A press over the map in editor mode, in map pixels.
    virtual void mapClick(float x, float y, std::uint8_t button, std::uint16_t modifiers) {
        (void)x;
        (void)y;
        (void)button;
        (void)modifiers;
    }
};
