#pragma once
// A squad tab along the top of the game bar: the member's name, a hit-point
// bar and its state by tint (selected, able to act, on overwatch, dead). It
// flashes when the member is hurt or alerted and turns clicks into
// selection, skill use, item use or a jump of the view.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class Font;
class Image;
class WGameWorld;

/// The colour of a hit-chance percentage as bytes: 95 and above, 66 to 94,
/// 33 to 65 and below 33 each have their own.
Color accuracyColor(std::int32_t percentage);

/// A click on a squad member, from its tab or a portrait of the bar: skill or
/// item use when one is armed, else selection (left); the view's jump and the
/// mission's "Right Click on Tab" event (right).
void squadMemberClicked(std::int32_t slot, EntityHandle member, std::uint8_t button, std::uint32_t modifiers);

class WSquadMember : public WWindow {
public:
    static constexpr std::int32_t kBarLength = 67;
    static constexpr std::uint32_t kFlashPeriodMs = 150;
    static constexpr std::int32_t kFlashTicks = 5;
    static constexpr std::uint32_t kQuietAfterHurtMs = 20000;
    static constexpr std::uint32_t kQuietAfterAlertMs = 10000;

    WSquadMember(WWindow* parent, const Rect& rect, std::int32_t index);
    ~WSquadMember() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void tick() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    void flashHurt();
    void flashAlert();
    /// The name as drawn: cut at a character boundary with "..." when wider than the tab.
    String shownName() const;
    /// The font the name is drawn in.
    Font* nameFont() const;

    /// Written by the owner every frame.
    EntityHandle member;
    String portraitName;
    String name;
    bool selected = false;
    bool canAct = false;
    std::int32_t overwatchAccuracy = -1;
    bool dead = false;
    std::int32_t hpBar = 0;
    std::int32_t index;
    ColorVector hpBarColour;
    bool hurtFlashOn = false;
    std::int32_t hurtFlashCount = 0;
    ColorVector hurtFlashColour{2.0f, 0.5f, 0.5f};
    RepeatTimer hurtFlashTimer;
    bool alertFlashOn = false;
    std::int32_t alertFlashCount = 0;
    ColorVector alertFlashColour{1.5f, 2.0f, 1.5f};
    RepeatTimer alertFlashTimer;
    /// Runs while flashes of alerts are held back.
    RepeatTimer quietTimer;
    String clickSound;

private:
    void onHurtFlashTick(TimerTickEvent* event);
    void onAlertFlashTick(TimerTickEvent* event);

    Ref<Image> upImage_;
    Ref<Image> downImage_;
};
