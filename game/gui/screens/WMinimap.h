#pragma once
// The minimap of the in-game window's game bar as far as the mission
// triggers reach it: it can be jammed (static in place of the map, the zoom
// buttons hidden) and it records blips, temporary markers at map cells. The
// jammed state is the World's, so a new minimap starts jammed when the World
// says so. Drawing comes with the in-game interface.

#include <cstdint>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/image/Color.h"
#include "engine/math/Integer3.h"
#include "engine/time/TimeManager.h"

/// One marker of the minimap.
struct MinimapBlip {
    /// Map cells (four to a world unit).
    Integer3 position;
    /// The World's time when it was added, so a display can let it expire.
    float time = 0.0f;
    ColorVector colour;
};

class WMinimap : public EventHandler {
public:
    static constexpr std::int32_t kNoiseFrames = 5;
    static constexpr std::uint32_t kNoisePeriodMs = 100;

    /// Takes over the World's jammed state.
    WMinimap();

    /// Stores the World's jammed flag; jammed hides the zoom buttons and runs
    /// the static, unjammed shows them and stops it.
    void setJammed(bool on);
    /// Appends a marker at the map cell, stamped with the World's time.
    void addBlip(const Integer3& position, const ColorVector& colour);
    /// One step in (x 1.5, below 2) or out (x 2/3, above 0.09); the step becomes the setting.
    void zoomIn();
    void zoomOut();

    /// Picture pixels per screen pixel of the world view; from the setting.
    float scale;

    /// The two zoom buttons are shown.
    bool zoomButtonsShown = true;
    /// The static frame shown while jammed, 0..4.
    std::int32_t noiseFrame = 0;
    /// Runs only while jammed.
    RepeatTimer noiseTimer;
    /// In the order added; kept until the minimap goes.
    std::vector<MinimapBlip> blips;

private:
    void onNoiseTimer(TimerTickEvent* event);
};
