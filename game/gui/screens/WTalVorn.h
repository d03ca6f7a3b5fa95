#pragma once
// The skill chooser: the eight active skills, each with the best value any
// selected squad member has in it, refreshed every frame. A pressed skill is
// armed in the world view for the next click ("sneak" toggles at once); the
// chooser then hands back to the game view. It does not pause the World.

#include <array>
#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/string/String.h"

class ButtonPressEvent;
class WGameWorld;
class WImageButton;
class WQELSpinnerLarge;

class WTalVorn : public WWindow {
public:
    static constexpr std::int32_t kSkillCount = 8;
    static constexpr const char* kBackground = "gui/back/talvorn";
    static constexpr const char* kSkillUp = "gui/btn/skill_up";
    static constexpr const char* kSkillDown = "gui/btn/skill_dn";
    static constexpr const char* kPressSound = "sound/game/BUTN_Skill.wav";
    static constexpr const char* kCounterStrip = "gui/font/spin_large";

    /// The world view must outlive the chooser: the main window deletes the chooser first.
    WTalVorn(WWindow* parent, WGameWorld& worldView);
    ~WTalVorn() override;

    /// The counters follow the selection and the live skill values.
    void tick() override;

    /// The highest value of the skill among the viewer's selected members; never below 0.
    std::int32_t bestSelectedSkill(const String& skillKey);

    void onSkillPressed(ButtonPressEvent* event);
    void onClose(ButtonPressEvent* event);

    std::array<WImageButton*, kSkillCount> skillButtons{};
    std::array<WQELSpinnerLarge*, kSkillCount> skillValues{};
    WWindow* closeButton = nullptr;

private:
    /// Back to the plain game view, which closes the chooser.
    void returnToGameView();

    WGameWorld& worldView_;
};
