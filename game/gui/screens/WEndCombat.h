#pragma once
// The panel at the world view's bottom-right that shows while the World is in
// turn mode: on the viewer's own turn the time left and the END TURN and END
// COMBAT buttons, on another side's turn whose turn it is and a bar that fills
// while the others use up their points. It follows the World every frame.

#include <cstdint>
#include <vector>

#include "engine/gui/WButton.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Client;
class Image;
class WGameWorld;
class WText;

/// A button of the panel: its label over a second line, both shifted left while pressed.
class WEndButton : public WImageButton {
public:
    WEndButton(WWindow* parent, const Point& position, const EventCallback& onPress, const String& label,
               const String& secondLine);
    ~WEndButton() override;
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// The plate inside the frame of the face now shown, where its two lines lie.
    std::vector<Rect> drawnFrames() const override;

    String secondLine;
};

class WEndCombat : public WWindow {
public:
    static constexpr std::uint8_t kEndTurnOpcode = 34;
    static constexpr std::uint8_t kEndCombatOpcode = 30;

    /// A child of the world view, hidden until the World enters turn mode.
    WEndCombat(WGameWorld* view, Client& client);
    ~WEndCombat() override;

    void draw(DrawContext& context) override;
    void tick() override;
    // The panel takes every click so none reaches the world view.
    bool onMousePress(const Point&, std::uint8_t, std::uint16_t) override { return true; }
    bool onMouseRelease(const Point&, std::uint8_t, std::uint16_t) override { return true; }
    bool onMouseDouble(const Point&, std::uint8_t, std::uint16_t) override { return true; }

    void onEndTurn(Event* event);
    void onEndCombat(Event* event);

    /// "m:ss" of the whole seconds.
    static String clockText(float secondsLeft);

    WEndButton* endTurnButton = nullptr;
    WEndButton* endCombatButton = nullptr;
    WText* ownTurnText = nullptr;
    WText* otherTurnText = nullptr;
    WText* timerText = nullptr;
    bool isOwnTurn = false;
    float waitFraction = 0.0f;
    Rect progressRect;

    /// The bar's filled length for a fraction of the wait still ahead.
    std::int32_t barLength() const;

private:
    /// Queues the opcode for the turn entity when the turn is the local player's.
    void queueForTurn(std::uint8_t opcode);

    Client& client_;
    WGameWorld* view_;
    Ref<Image> ownTurnBackground_;
    Ref<Image> otherTurnBackground_;
};
