#pragma once
// The portrait strip: six portraits in a 200 by 472 column at the right of
// an 800 by 600 screen, for the recruit screens and the character screen of
// the front end, or the squad in a mission.

#include <array>
#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/gui/WindowEvent.h"
#include "engine/map/EntityHandle.h"

class WPortrait;
class WRecruit;

class WPortraitWindow : public WWindow {
public:
    static constexpr std::int32_t kSlots = 6;

    /// With forRecruitScreen, the strip's parent is the recruit screen and
    /// slots from count on are closed.
    WPortraitWindow(WWindow* parent, bool forRecruitScreen, bool showRank, bool showPoints, std::int32_t count);
    ~WPortraitWindow() override;

    bool isTransparent() const override { return true; }
    /// Only on a portrait: between them the mouse reaches what lies below (the character window's Save).
    bool contains(const Point& point) const override;
    void tick() override;

    void onSlotLeftPress(WindowEvent* event);
    void onSlotRightPress(WindowEvent* event);

    std::array<WPortrait*, kSlots> portraits{};
    bool forRecruitScreen;

private:
    /// The recruit screen in charge: the parent in the front end, the open recruit window in a mission.
    WRecruit* roster() const;
    static std::int32_t slotOf(WindowEvent* event);
};
