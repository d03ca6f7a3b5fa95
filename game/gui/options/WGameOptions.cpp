/*
 * Builds the knobs for the game-play settings and writes a knob's value into Options as soon as a
 * press changes it. The WRadioButton posts a WindowEvent naming itself, and the handler reads the
 * new value from that knob through knobValueOf. The value is the index of the chosen label, so the
 * order of the texts in the constructor fixes what the stored number means. In the other
 * direction, the default button resets the record and pushes its values into the knobs.
 */
#include "game/gui/options/WGameOptions.h"

#include <vector>

#include "common/Options.h"
#include "common/OptionsServices.h"
#include "common/WQELButton.h"
#include "game/gui/options/OptionsPageSupport.h"
#include "game/gui/options/WRadioButton.h"

namespace {

// Keeps the order of the keys: text n becomes label n, and n is the value the knob reports and the
// setting stores.
std::vector<String> gameOptionTexts(std::initializer_list<const char*> keys) {
    std::vector<String> out;
    for (const char* key : keys) out.push_back(optionspage::text(key));
    return out;
}

// Both casts give null for a null or differently typed input, and the result is then 0, the first
// position. A handler given such an event stores 0 or switches its flag off.
std::int32_t knobValueOf(Event* event) {
    const auto* windowEvent = dynamic_cast<WindowEvent*>(event);
    const auto* knob = windowEvent != nullptr ? dynamic_cast<WRadioButton*>(windowEvent->window) : nullptr;
    return knob != nullptr ? knob->value : 0;
}

}  // namespace

// The knobs stand in two columns at x = 25 and 355, in rows 100 apart from y = 50 to 350.
// WRadioButton adds 50 to x, so the columns really start at 75 and 405. The controls have the page
// as their parent, and the page's own code never deletes them.
WGameOptions::WGameOptions(WWindow* parent)
    : WPicture(parent, Point(0, optionspage::kPageTop), String("gui/back/options_game")) {
    using optionspage::text;
    Options& o = Options::instance();
    runModeKnob = new WRadioButton(
        this, Point(355, 50), text("optionsGame_runMode"), text("optionsGameHelp_runMode"), o.runMode,
        gameOptionTexts({"optionsGame_runMode_walk", "optionsGame_runMode_smart", "optionsGame_runMode_run"}),
        gameOptionTexts(
            {"optionsGameHelp_runMode_walk", "optionsGameHelp_runMode_smart", "optionsGameHelp_runMode_run"}),
        EventCallback(this, &WGameOptions::onRunMode));
    formationKnob = new WRadioButton(
        this, Point(355, 150), text("optionsGame_formationMode"), text("optionsGameHelp_formationMode"),
        o.formationMode, gameOptionTexts({"optionsGame_formationMode_off", "optionsGame_formationMode_on"}),
        gameOptionTexts({"optionsGameHelp_formationMode_off", "optionsGameHelp_formationMode_on"}),
        EventCallback(this, &WGameOptions::onFormation));
    // With the labels easy, normal, hard and insane, a stored 2 shows as hard. Inserting a label
    // in the middle would change the meaning of settings already stored.
    difficultyKnob = new WRadioButton(
        this, Point(25, 50), text("optionsGame_gameDifficulty"), text("optionsGameHelp_gameDifficulty"),
        o.gameSettings.difficulty,
        gameOptionTexts({"optionsGame_gameDifficulty_easy", "optionsGame_gameDifficulty_normal",
                         "optionsGame_gameDifficulty_hard", "optionsGame_gameDifficulty_insane"}),
        gameOptionTexts({"optionsGameHelp_gameDifficulty_easy", "optionsGameHelp_gameDifficulty_normal",
                         "optionsGameHelp_gameDifficulty_hard", "optionsGameHelp_gameDifficulty_insane"}),
        EventCallback(this, &WGameOptions::onDifficulty));
    // Three positions, so this setting holds 0, 1 or 2 and cannot be handled as a flag the way
    // fastTurnBased is.
    turnBasedKnob = new WRadioButton(
        this, Point(355, 250), text("optionsGame_turnBased"), text("optionsGameHelp_turnBased"),
        o.gameSettings.turnBasedSingle,
        gameOptionTexts({"optionsGame_turnBased_off", "optionsGame_turnBased_on", "optionsGame_turnBased_team"}),
        gameOptionTexts(
            {"optionsGameHelp_turnBased_off", "optionsGameHelp_turnBased_on", "optionsGameHelp_turnBased_team"}),
        EventCallback(this, &WGameOptions::onTurnBased));
    // The keys count from 1 but the values from 0: choosing optionsGame_messageFlow_3 stores 2.
    messageFlowKnob = new WRadioButton(
        this, Point(25, 150), text("optionsGame_messageFlow"), text("optionsGameHelp_messageFlow"), o.messageFlow,
        gameOptionTexts({"optionsGame_messageFlow_1", "optionsGame_messageFlow_2", "optionsGame_messageFlow_3",
                         "optionsGame_messageFlow_4"}),
        gameOptionTexts({"optionsGameHelp_messageFlow_1", "optionsGameHelp_messageFlow_2",
                         "optionsGameHelp_messageFlow_3", "optionsGameHelp_messageFlow_4"}),
        EventCallback(this, &WGameOptions::onMessageFlow));
    // The record holds a flag, which becomes position 0 or 1 here and is turned back in
    // onLanguageFilter.
    languageFilterKnob = new WRadioButton(
        this, Point(25, 250), text("optionsGame_languageFilter"), text("optionsGameHelp_languageFilter"),
        o.languageFilter ? 1 : 0, gameOptionTexts({"optionsGame_languageFilter_off", "optionsGame_languageFilter_on"}),
        gameOptionTexts({"optionsGameHelp_languageFilter_off", "optionsGameHelp_languageFilter_on"}),
        EventCallback(this, &WGameOptions::onLanguageFilter));
    // While the setting is locked no knob is made and violenceKnob stays null, so code that uses
    // it has to check first, as onDefault does.
    if (!o.violenceLocked) {
        violenceKnob =
            new WRadioButton(this, Point(25, 350), text("optionsGame_violenceLevel"),
                             text("optionsGameHelp_violenceLevel"), o.gameSettings.violenceLevel,
                             gameOptionTexts({"optionsGame_violenceLevel_1", "optionsGame_violenceLevel_2",
                                              "optionsGame_violenceLevel_3", "optionsGame_violenceLevel_4"}),
                             gameOptionTexts({"optionsGameHelp_violenceLevel_1", "optionsGameHelp_violenceLevel_2",
                                              "optionsGameHelp_violenceLevel_3", "optionsGameHelp_violenceLevel_4"}),
                             EventCallback(this, &WGameOptions::onViolence));
    }
    fastTurnBasedKnob = new WRadioButton(this, Point(355, 350), text("optionsGame_fastTB"),
                                         text("optionsGameHelp_fastTB"), o.gameSettings.fastTurnBased ? 1 : 0,
                                         gameOptionTexts({"optionsGame_fastTB_off", "optionsGame_fastTB_on"}),
                                         gameOptionTexts({"optionsGameHelp_fastTB_off", "optionsGameHelp_fastTB_on"}),
                                         EventCallback(this, &WGameOptions::onFastTurnBased));
    auto* defaults = new WQELButton(this, Point(30, 448), EventCallback(this, &WGameOptions::onDefault),
                                    text("optionsMenu_default"), WQELButton::kMedium);
    defaults->helpText = text("optionsGameHelp_default");
}

WGameOptions::~WGameOptions() = default;

// These handlers store the number without a range check. A press can only pick among the knob's
// labels, so the range rests on the label lists in the constructor.
void WGameOptions::onRunMode(Event* event) { Options::instance().runMode = knobValueOf(event); }
void WGameOptions::onFormation(Event* event) { Options::instance().formationMode = knobValueOf(event); }
void WGameOptions::onDifficulty(Event* event) { Options::instance().gameSettings.difficulty = knobValueOf(event); }
void WGameOptions::onMessageFlow(Event* event) { Options::instance().messageFlow = knobValueOf(event); }
void WGameOptions::onTurnBased(Event* event) { Options::instance().gameSettings.turnBasedSingle = knobValueOf(event); }
void WGameOptions::onViolence(Event* event) { Options::instance().gameSettings.violenceLevel = knobValueOf(event); }

void WGameOptions::onFastTurnBased(Event* event) {
    Options::instance().gameSettings.fastTurnBased = knobValueOf(event) != 0;
}

// Besides writing the record, this passes the filter to the service at once; the other knob
// handlers on this page write the record only.
void WGameOptions::onLanguageFilter(Event* event) {
    Options& o = Options::instance();
    o.languageFilter = knobValueOf(event) != 0;
    optionsServices().setLanguageFilter(o.languageFilter);
}

// Both resets come first, since the knobs are then filled from the record. setValue posts no
// callback, so the knob handlers do not run and write the same values again. The match settings
// are handed to a single-player World later, by WOptionsWindow::applySettings.
void WGameOptions::onDefault(Event*) {
    Options& o = Options::instance();
    o.setPlayDefaults();
    o.gameSettings.setDefaults();
    runModeKnob->setValue(o.runMode);
    formationKnob->setValue(o.formationMode);
    difficultyKnob->setValue(o.gameSettings.difficulty);
    messageFlowKnob->setValue(o.messageFlow);
    turnBasedKnob->setValue(o.gameSettings.turnBasedSingle);
    languageFilterKnob->setValue(o.languageFilter ? 1 : 0);
    fastTurnBasedKnob->setValue(o.gameSettings.fastTurnBased ? 1 : 0);
    if (violenceKnob != nullptr) violenceKnob->setValue(o.gameSettings.violenceLevel);
}
