#pragma once
// The minimap window of the game bar: the renderer's picture of the map
// around the view, with the blips the World and the triggers send. A click
// glides the view there; two small buttons zoom. Jammed, it shows static in
// place of the map and hides the zoom buttons. The jammed state is the
// World's, so a new minimap starts jammed when the World says so.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/math/Integer3.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"
#include "game/gui/map/MinimapRenderer.h"

class Image;
class WButton;

/// One marker of the minimap.
struct MinimapBlip {
    /// Map cells (four to a world unit).
    Integer3 position;
    /// The World's time when it was added, so the display lets it expire.
    float time = 0.0f;
    ColorVector colour;
};

class WMinimap : public WWindow {
public:
    static constexpr std::int32_t kNoiseFrames = 5;
    static constexpr std::uint32_t kNoisePeriodMs = 100;
    /// Seconds of World time a blip shows.
    static constexpr float kBlipLife = 5.0f;
    static constexpr float kLargestScale = 2.0f;
    static constexpr float kSmallestScale = 0.09f;

    /// Takes over the World's jammed state.
    WMinimap(WWindow* parent, const Rect& rect);
    ~WMinimap() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override;
    /// Glides the view to the map position under the press.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    /// Recentres on the World's camera and redraws.
    void refresh();
    /// Stores the World's jammed flag; jammed hides the zoom buttons and runs
    /// the static, unjammed shows them and stops it.
    void setJammed(bool on);
    /// Appends a marker at the map cell, stamped with the World's time.
    void addBlip(const Integer3& position, const ColorVector& colour);
    void zoomIn(Event* event);
    void zoomOut(Event* event);

    /// The static frame shown while jammed, 0..4.
    std::int32_t noiseFrame = 0;
    /// Runs only while jammed.
    RepeatTimer noiseTimer;
    WButton* zoomInButton = nullptr;
    WButton* zoomOutButton = nullptr;
    /// In the order added; dropped once older than kBlipLife.
    std::vector<MinimapBlip> blips;
    MinimapRenderer renderer;

private:
    void onNoiseTimer(TimerTickEvent* event);
    /// Scales by the factor, stores the scale in the settings and redraws.
    void zoomBy(float factor);
    void dropOldBlips();

    std::array<Ref<Image>, kNoiseFrames> noiseFrames_;
};
