#pragma once
// The aimed-shot target picker: the target's silhouette and eight rows, one
// per body location, each with its name and the hit chance of a shot aimed
// there. A row click orders an aimed attack on the target, or without a
// target sets the attacker's standing aim location. One picker at a time; it
// stands on the modal stack without a loop and holds the World paused until
// it closes.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"
#include "game/entity/ActionResult.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class Client;
class Event;
class WGameWorld;
class WQELHiliteText;
class WQELSpinnerSmall;

class WTarget : public WPicture {
public:
    static constexpr std::int32_t kRows = 8;
    static constexpr const char* kBackground = "gui/back/target";
    static constexpr const char* kSilhouettePrefix = "gui/target/";
    static constexpr const char* kSpinnerStrip = "gui/font/spin_small";
    /// The rows never promise more than this.
    static constexpr std::int32_t kHighestShownChance = 95;
    /// The base chance without a target.
    static constexpr std::int32_t kUntargetedChance = 95;
    /// What the rows were computed for before the first refresh.
    static constexpr std::int32_t kNothingShown = -1000;

    /// The one open picker; null when none.
    static WTarget* current;

    /// A child of the view's parent (the in-game main window), centred over the view.
    WTarget(WGameWorld& view, EntityHandle attacker, EntityHandle target, Client* client);
    ~WTarget() override;

    void tick() override;
    void onClose() override;
    /// The wells its background picture draws: under each row's number and
    /// name, round the body and under the close button.
    std::vector<Rect> drawnFrames() const override;
    /// Escape leaves the picker as its close button does.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// Rebuilds the rows when the base chance changed since the last time.
    void refresh();
    /// A row's text was clicked: the event names the text, whose id is the location.
    void onLocation(Event* event);
    void onClosePressed(ButtonPressEvent* event);

    /// The character whose body the rows name: the target while it lives, else the attacker.
    EntityHandle bodyOwner() const;
    /// The target handle still names an entity.
    bool hasTarget() const;

    std::array<std::int32_t, kRows> locations{};
    std::array<WQELSpinnerSmall*, kRows> spinners{};
    std::array<WQELHiliteText*, kRows> texts{};
    EntityHandle attacker;
    EntityHandle target;
    std::int32_t shownChance = kNothingShown;
    /// The client outlives every in-game window.
    Client* client = nullptr;
    /// The chance against the target; the view's own query, copied.
    std::function<HitChance(EntityHandle attacker, EntityHandle target)> chanceQuery;

private:
    void buildRows();
    /// The pause this picker holds, given back once.
    void releasePause();

    WorldPauseHolder worldPause_;
};

/// Closes the open picker (cancel, 16) and opens a new one over the view.
WTarget* openTargetPicker(WGameWorld& view, EntityHandle attacker, EntityHandle target, Client* client);
