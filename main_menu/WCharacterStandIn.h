#pragma once
// The in-game character window (window 3) until the character screen exists:
// the stand-in panel with one button that lets the player choose a perk for
// the unit, and a line naming the perk chosen last.

#include "game/gui/screens/InGameStandIns.h"

class WQELText;

class WCharacterStandIn : public WInGameStandIn {
public:
    WCharacterStandIn(WWindow* parent, EntityHandle unit, std::int32_t mode);
    ~WCharacterStandIn() override;

    /// Runs the perk chooser over the game window for the unit's level; nothing for a unit that has gone.
    void onPickPerk(Event* event);

    /// The name of the perk chosen last, empty before.
    WQELText* choiceLine() const { return choiceLine_; }

private:
    WQELText* choiceLine_ = nullptr;
};
