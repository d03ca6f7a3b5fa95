#pragma once
// The game page of the options window: a knob for each game-play setting and
// a default button. Every knob writes its setting the moment it turns.

#include "engine/gui/WPicture.h"

class Event;
class WRadioButton;

class WGameOptions : public WPicture {
public:
    explicit WGameOptions(WWindow* parent);
    ~WGameOptions() override;

    void onRunMode(Event* event);
    void onFormation(Event* event);
    void onDifficulty(Event* event);
    void onMessageFlow(Event* event);
    void onTurnBased(Event* event);
    void onLanguageFilter(Event* event);
    void onViolence(Event* event);
    void onFastTurnBased(Event* event);
    /// The game-play group and the whole match settings block to their defaults.
    void onDefault(Event* event);

    WRadioButton* runModeKnob = nullptr;
    WRadioButton* formationKnob = nullptr;
    WRadioButton* difficultyKnob = nullptr;
    WRadioButton* messageFlowKnob = nullptr;
    WRadioButton* turnBasedKnob = nullptr;
    WRadioButton* languageFilterKnob = nullptr;
    /// Null while the violence setting is locked.
    WRadioButton* violenceKnob = nullptr;
    WRadioButton* fastTurnBasedKnob = nullptr;
};
