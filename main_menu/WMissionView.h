#pragma once
// What -mission shows after its headless run until the in-game screens
// exist: the loaded mission's map in a map window over the whole screen, as
// the world view will show it. Arrow keys and the screen edges scroll, the
// left button selects the human player's units, F5 opens the entity list and
// Escape closes it; without a window that stays open it closes itself after
// a few frames. While the in-game main window is the World's handler, it is
// that window's world view: trigger focus calls move it.

#include <cstdint>
#include <memory>

#include "game/gui/map/WMapWindow.h"

class WMissionView : public WMapWindow {
public:
    /// Pixels from a screen edge at which the view scrolls.
    static constexpr std::int32_t kEdge = 4;

    WMissionView(WWindow* parent, std::int32_t viewingPlayer, bool staysOpen, std::int32_t frames);

    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    void onMouseLeave() override;
    void tick() override;
    /// The first selected squad unit becomes the viewing player's current entity.
    void onSelectionChanged() override;

    std::int32_t frames() const { return frames_; }

    /// Glides to the entity and makes it the viewing player's current entity; nothing for a stale handle.
    void centreOnEntity(EntityHandle entity);
    /// The entity's position lies inside the view; false for a stale handle.
    bool showsEntity(EntityHandle entity);

private:
    class WorldViewLink;

    /// Set in the constructor's first step: the base keeps a pointer to it.
    FixedMapViewer ownViewer_;
    bool staysOpen_;
    std::int32_t frameLimit_;
    std::int32_t frames_ = 0;
    /// What the main window holds weakly; it goes with the view.
    std::shared_ptr<WorldViewLink> worldViewLink_;
};
