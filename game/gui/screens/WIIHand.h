#pragma once
// A weapon hand of the game bar: the item cell of whatever the character
// holds in that hand, with its firing mode, cost, ammunition gauge, warnings
// and the aimed-shot toggle. The toggle is the only thing that sends a
// command; every other click or drag goes to the owner as cell events.

#include <array>
#include <cstdint>

#include "engine/gui/WCheckBox.h"
#include "engine/object/Ref.h"
#include "game/gui/screens/WIIBase.h"

class Client;
class Image;

/// An invisible check box: the hand draws its state. A click of another
/// button than the left reports through otherCallback without toggling.
class WCheck : public WCheckBox {
public:
    WCheck(WWindow* parent, const Rect& rect, const EventCallback& onChange, const EventCallback& otherCallback,
           bool checked);
    ~WCheck() override;

    void draw(DrawContext&) override {}
    bool isTransparent() const override { return true; }
    bool contains(const Point& point) const override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    EventCallback otherCallback;
    std::uint8_t pressedButton = 0;
    bool pressedLook = false;
};

class WIIHand : public WIIBase {
public:
    /// The optional trait that forbids aimed shots.
    static constexpr int kNoAimedShotTrait = 7;
    /// Gauge rows: a full magazine lights every other one of 38.
    static constexpr std::int32_t kGaugeRows = 38;
    /// Where the firing mode's name stands: a right click there changes the mode.
    static constexpr Rect kModeRect{6, 6, 126, 22};

    WIIHand(WWindow* parent, Client* owner, const Rect& rect, const EventCallback& mouseCallback,
            const EventCallback& dropCallback, std::int32_t handIndex);
    ~WIIHand() override;

    void draw(DrawContext& context) override;
    void tick() override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;

    void setActor(EntityHandle handle);
    /// The toggle's left click: arms or disarms aimed shots through the client.
    void onTargetToggled(CheckBoxChangeEvent* event);
    /// The toggle's other buttons: arm when unarmed, then open the target picker.
    void onTargetMenu(CheckBoxChangeEvent* event);

    Client* owner;
    String modeText;
    std::int32_t apCost = 0;
    float ammoRatio = -1.0f;
    EntityHandle actor;
    std::uint8_t isActiveHand = 0;
    std::uint8_t targetable = 0;
    std::uint8_t pressed = 0;
    std::uint8_t usable = 0;
    std::uint8_t locked = 0;
    std::uint8_t outOfAmmo = 0;
    std::int32_t capacity = 0;
    std::int32_t modeCount = 0;
    std::int32_t handIndex;
    std::int32_t stackCount = 0;
    std::uint8_t aimOn = 0;
    /// The last click reported to the owner was released on the mode's name.
    bool releasedOnMode = false;
    std::int32_t aimLocation = -1;
    /// Down, up, down gauge, up gauge, down toggle off, up toggle off, down toggle on, up toggle on.
    std::array<Ref<Image>, 8> images;
    WCheck* targetToggle = nullptr;

private:
    void updateHelp();
    bool aimedShotsForbidden();
    /// The hand's item as a weapon whose mode allows aimed shots; null otherwise.
    Entity* aimableWeapon();
    /// The colour rules for an unusable, locked or empty hand.
    ColorVector warningColour(ColorVector colour) const;
    void drawGauge(DrawContext& context, Point offset);
};
