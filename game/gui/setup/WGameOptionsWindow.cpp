/*
 * Builds the window in which the host edits the game settings and passes the result to the server.
 * Every edit goes into a working copy, settings_: the callbacks of the controls write to it, some
 * clamping what was typed, and refresh sets the on and off texts and shows or hides the controls
 * that depend on other settings. The server and the stored options change only in onDone, which
 * hands the copy to both; onCancel just closes. onDefault refills the copy and pushes it back into
 * the controls.
 */
#include "game/gui/setup/WGameOptionsWindow.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "common/Language.h"
#include "common/WImagePullDown.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "game/gui/options/WRadioButton.h"
#include "game/net/Server.h"

namespace {

String serverOptionText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

// Keeps the order of the keys, which matters: a radio button's value is the position of its text.
std::vector<String> serverOptionTexts(std::initializer_list<const char*> keys) {
    std::vector<String> out;
    for (const char* key : keys) out.push_back(serverOptionText(key));
    return out;
}

/// The speed slider runs from a quarter to twice the normal speed.
constexpr float kLeastSpeed = 0.25f;
// 0.25 plus 1.75 gives the upper end, 2.0.
constexpr float kSpeedSpan = 1.75f;
constexpr float kSecondsToMinutes = 0.016666668f;

// Turns a speed into the slider's 0 to 1, the inverse of the sum in onSpeed; 0.5714286 is 1 /
// 1.75. Normal speed 1.0 gives 0.75 * 0.5714286, about 0.43.
float speedFraction(float speed) { return (speed - kLeastSpeed) * 0.5714286f; }

// Adds a half before the cast to round to the nearest whole: 0.256 becomes 26.1 and shows 26%. A
// negative value shows 0%, and the cap keeps a huge one within int.
String percentText(float fraction) {
    // Settings from a hand-edited file may hold anything: never cast a NaN.
    const float percent = fraction >= 0.0f ? std::min(fraction * 100.0f + 0.5f, 100000.0f) : 0.0f;
    String text;
    text.format("%d%%", static_cast<int>(percent));
    return text;
}

/// An entry out of the list shows nothing rather than a neighbour's text.
void showListEntry(WQELPullDownList& list, std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < list.entries().size())
        list.setSelectedIndex(index);
    else
        list.label()->setText(String());
}

void showIf(bool shown, std::initializer_list<WWindow*> windows) {
    for (WWindow* window : windows) {
        if (shown)
            window->show();
        else
            window->hide();
    }
}

// Writes the clamped number back, so the box shows what is stored: with limits 1 and 6 a typed 9
// becomes 6 and a 0 becomes 1. least must not exceed most.
std::int32_t clampedBoxValue(WIntBox& box, std::int32_t least, std::int32_t most) {
    const std::int32_t value = std::max(std::min(box.getValue(), most), least);
    box.setValue(value);
    return value;
}

}  // namespace

// Copies the settings first, builds the controls from that copy and finishes with one refresh.
// Controls kept in members are read, refilled or hidden later; the plain titles are not needed
// again.
WGameOptionsWindow::WGameOptionsWindow(WWindow* parent, Server& server, const LobbyGame& game)
    : WPicture(parent, Point(100, 100), String(kBackground)),
      hasPointsLimit_(game.hasPointsLimit),
      localGame_(game.localGame),
      server_(server),
      settings_(server.settings) {
    // Without a parent the window stays at 100, 100.
    if (parent != nullptr) moveTo(Point(parent->width() / 2 - width() / 2, parent->height() / 2 - height() / 2));
    // A local game's server holds the stored settings with the single-player
    // overrides on them: the window edits the stored ones, so that Done never
    // stores an override (a game time of -1 would come back as one minute).
    if (localGame_) settings_ = Options::instance().gameSettings;
    const auto text = serverOptionText;
    const auto texts = serverOptionTexts;

    new WQELLargeText(this, Rect(0, 33, width(), 53), text("mainMenu_options"), 2);
    // The texts stand in the order of turnBasedMulti, 0 off, 1 on and 2 team, because the knob's
    // value is stored as it is.
    turnBasedKnob = new WRadioButton(
        this, Point(-20, 90), text("optionsGame_turnBased"), text("optionsGameHelp_turnBased"),
        settings_.turnBasedMulti,
        texts({"optionsGame_turnBased_off", "optionsGame_turnBased_on", "optionsGame_turnBased_team"}),
        texts({"optionsGameHelp_turnBased_off", "optionsGameHelp_turnBased_on", "optionsGameHelp_turnBased_team"}),
        EventCallback(this, &WGameOptionsWindow::onTurnBased));
    // Unlike the other knobs this one holds a position in kBandwidths and not the stored number,
    // so its texts must follow the order of that table. A bandwidth not in the table gives -1.
    bandwidthKnob = new WRadioButton(this, Point(-20, 200), text("optionsNet_bandwidth"),
                                     text("optionsNetHelp_bandwidth"), bandwidthPosition(settings_.bandwidth),
                                     texts({"optionsNet_bandwidth_slo", "optionsNet_bandwidth_lo",
                                            "optionsNet_bandwidth_med", "optionsNet_bandwidth_hi"}),
                                     texts({"optionsNetHelp_bandwidth_slo", "optionsNetHelp_bandwidth_lo",
                                            "optionsNetHelp_bandwidth_med", "optionsNetHelp_bandwidth_hi"}),
                                     EventCallback(this, &WGameOptionsWindow::onBandwidth));
    sightKnob = new WRadioButton(
        this, Point(-20, 310), text("optionsNet_LOS"), text("optionsNetHelp_LOS"), settings_.lineOfSightType,
        texts({"optionsNet_LOS_squad", "optionsNet_LOS_team", "optionsNet_LOS_all"}),
        texts({"optionsNetHelp_LOS_squad", "optionsNetHelp_LOS_team", "optionsNetHelp_LOS_all"}),
        EventCallback(this, &WGameOptionsWindow::onLineOfSight));
    // With the violence locked no knob is made; onViolence and onDefault test the pointer for that
    // reason.
    if (!Options::instance().violenceLocked) {
        violenceKnob = new WRadioButton(this, Point(-20, 420), text("optionsGame_violenceLevel"),
                                        text("optionsGameHelp_violenceLevel"), settings_.violenceLevel,
                                        texts({"optionsGame_violenceLevel_1", "optionsGame_violenceLevel_2",
                                               "optionsGame_violenceLevel_3", "optionsGame_violenceLevel_4"}),
                                        texts({"optionsGameHelp_violenceLevel_1", "optionsGameHelp_violenceLevel_2",
                                               "optionsGameHelp_violenceLevel_3", "optionsGameHelp_violenceLevel_4"}),
                                        EventCallback(this, &WGameOptionsWindow::onViolence));
    }

    new WQELMediumText(this, Rect(310, 100, 610, 120), text("optionsNet_gamePoints"), 0);
    gamePointsList =
        new WQELPullDownList(this, Rect(340, 126, 440, 140), EventCallback(this, &WGameOptionsWindow::onGamePoints));
    gamePointsList->helpText = text("optionsNetHelp_gamePoints");
    std::vector<String> points;
    // One entry per table value in table order, so onGamePoints can use the list index on the
    // table directly.
    for (std::int32_t value : GameSettings::kGamePointsTable) {
        String entry;
        entry.format("%d", value);
        points.push_back(entry);
    }
    gamePointsList->setEntries(points);

    new WQELMediumText(this, Rect(310, 150, 610, 170), text("optionsNet_timeOfDay"), 0);
    // Wide enough for its longest entry, "As the mission says".
    timeOfDayList =
        new WQELPullDownList(this, Rect(340, 176, 480, 190), EventCallback(this, &WGameOptionsWindow::onTimeOfDay));
    timeOfDayList->helpText = text("optionsNetHelp_timeOfDay");
    // The order is shared with timeOfDayEntry and kTimesOfDay: tod_random is 0, tod_default 1, and
    // the four parts of the day follow. Change one and the others must change too.
    timeOfDayList->setEntries(
        texts({"tod_random", "tod_default", "tod_predawn", "tod_day", "tod_evening", "tod_night"}));

    new WQELMediumText(this, Rect(310, 200, 610, 220), text("optionsNet_friendlyFire"), 0);
    // The stored fraction goes in as it is, while the speed below must first be brought to 0 to 1.
    friendlyFireSlider = new WQELSlider(this, Point(340, 225), settings_.friendlyFire,
                                        EventCallback(this, &WGameOptionsWindow::onFriendlyFire));
    friendlyFireSlider->helpText = text("optionsNetHelp_friendlyFire");
    // A few pixels clear of the slider's far end, where its knob stands at 100%.
    friendlyFirePercent = new WQELLiteText(this, Rect(455, 225, 535, 235), String(), 0);

    // Title, slider and percentage are kept in members because refresh hides all three in
    // turn-based play.
    speedTitle = new WQELMediumText(this, Rect(310, 250, 610, 270), text("optionsNet_ctbSpeed"), 0);
    speedSlider = new WQELSlider(this, Point(340, 275), speedFraction(settings_.ctbSpeed),
                                 EventCallback(this, &WGameOptionsWindow::onSpeed));
    speedSlider->helpText = text("optionsNetHelp_ctbSpeed");
    speedPercent = new WQELLiteText(this, Rect(455, 275, 535, 285), String(), 0);

    new WQELMediumText(this, Rect(310, 300, 610, 320), text("optionsNet_teamObserver"), 0);
    // The check boxes start without text; the refresh at the end writes on or off beside them.
    spectateCheck = new WQELCheckBox(this, Point(340, 325), EventCallback(this, &WGameOptionsWindow::onSpectate),
                                     String(), settings_.spectateAlliesOnly);
    spectateCheck->helpText = text("optionsNetHelp_teamObserver");
    new WQELMediumText(this, Rect(310, 350, 610, 370), text("optionsNet_allowXP"), 0);
    allowXPCheck = new WQELCheckBox(this, Point(340, 375), EventCallback(this, &WGameOptionsWindow::onAllowXP),
                                    String(), settings_.allowXP);
    allowXPCheck->helpText = text("optionsNetHelp_allowXP");
    new WQELMediumText(this, Rect(310, 400, 610, 420), text("optionsNet_customChars"), 0);
    customCharsCheck = new WQELCheckBox(this, Point(340, 425), EventCallback(this, &WGameOptionsWindow::onCustomChars),
                                        String(), settings_.customChars);
    customCharsCheck->helpText = text("optionsNetHelp_customChars");
    new WQELMediumText(this, Rect(310, 450, 610, 470), text("optionsNet_maxMembers"), 0);
    squadSizeBox = new WQELIntBox(this, Rect(340, 476, 386, 490), settings_.maxSquadMembers,
                                  EventCallback(this, &WGameOptionsWindow::onSquadSize));
    squadSizeBox->helpText = text("optionsNetHelp_maxMembers");

    new WQELMediumText(this, Rect(570, 100, 790, 120), text("optionsNet_numGames"), 0);
    numGamesBox = new WQELIntBox(this, Rect(600, 126, 646, 140), settings_.numGames,
                                 EventCallback(this, &WGameOptionsWindow::onNumGames));
    numGamesBox->helpText = text("optionsNetHelp_numGames");
    // The respawn controls lie where the title and box of the number of games are, which works
    // because refresh keeps them hidden.
    respawningCheck = new WQELCheckBox(this, Point(600, 125), EventCallback(this, &WGameOptionsWindow::onRespawning),
                                       String(), settings_.respawning != 0);
    respawningCheck->helpText = text("optionsNetHelp_respawning");
    respawnDelayTitle = new WQELMediumText(this, Rect(600, 100, 790, 120), text("optionsNet_respawnDelay"), 0);
    respawnDelayBox = new WQELIntBox(this, Rect(630, 125, 676, 139), settings_.respawnDelay,
                                     EventCallback(this, &WGameOptionsWindow::onRespawnDelay));
    respawnDelayBox->helpText = text("optionsNetHelp_respawnDelay");
    respawnDelayUnit = new WQELLiteText(this, Rect(696, 126, 776, 140), text("abrev_seconds"), 0);

    pointsLimitTitle = new WQELMediumText(this, Rect(570, 150, 790, 170), text("optionsNet_pointsLimit"), 0);
    // Built for every game type; refresh hides it with its title and unit when the game has no
    // points limit.
    pointsLimitBox = new WQELIntBox(this, Rect(600, 176, 646, 190), settings_.pointsLimit,
                                    EventCallback(this, &WGameOptionsWindow::onPointsLimit));
    pointsLimitBox->helpText = text("optionsNetHelp_pointsLimit");
    pointsLimitUnit = new WQELLiteText(this, Rect(666, 176, 746, 190), game.pointsLimitUnit, 0);

    turnTimeTitle = new WQELMediumText(this, Rect(570, 200, 790, 220), text("optionsNet_turnTimeLimitOn"), 0);
    turnTimeCheck = new WQELCheckBox(this, Point(600, 225), EventCallback(this, &WGameOptionsWindow::onTurnTimeOn),
                                     String(), settings_.turnTimeLimitOn);
    turnTimeCheck->helpText = text("optionsNetHelp_turnTimeLimitOn");
    turnTimeBox = new WQELIntBox(this, Rect(630, 251, 676, 265), settings_.turnTimeLimit,
                                 EventCallback(this, &WGameOptionsWindow::onTurnTime));
    turnTimeBox->helpText = text("optionsNetHelp_turnTimeLimit");
    turnTimeUnit = new WQELLiteText(this, Rect(696, 251, 776, 265), text("abrev_seconds"), 0);

    new WQELMediumText(this, Rect(570, 270, 790, 290), text("optionsNet_gameTimeLimitOn"), 0);
    gameTimeCheck = new WQELCheckBox(this, Point(600, 295), EventCallback(this, &WGameOptionsWindow::onGameTimeOn),
                                     String(), settings_.gameTimeLimitOn);
    gameTimeCheck->helpText = text("optionsNetHelp_gameTimeLimitOn");
    // Stored in seconds, shown in minutes: 600 becomes 10.
    gameTimeBox = new WQELFloatBox(this, Rect(630, 321, 676, 335), settings_.gameTimeLimit * kSecondsToMinutes,
                                   EventCallback(this, &WGameOptionsWindow::onGameTime));
    gameTimeBox->helpText = text("optionsNetHelp_gameTimeLimit");
    gameTimeUnit = new WQELLiteText(this, Rect(696, 321, 776, 335), text("abrev_minutes"), 0);

    // The entry is looked up by its text. A value not in the table makes find return end, so the
    // index equals the size and showListEntry clears the label.
    String pointsText;
    pointsText.format("%d", settings_.gamePoints);
    const auto& entries = gamePointsList->entries();
    showListEntry(*gamePointsList,
                  static_cast<std::int32_t>(std::find(entries.begin(), entries.end(), pointsText) - entries.begin()));
    // Must come after the controls above exist, as refresh uses them without testing for null.
    refresh();

    const std::int32_t middle = width() / 2;
    auto* done = new WQELButton(this, Point(middle - 305, 554), EventCallback(this, &WGameOptionsWindow::onDone),
                                text("genericGui_done"), WQELButton::kMedium);
    done->isDefault = true;
    new WQELButton(this, Point(middle - 75, 554), EventCallback(this, &WGameOptionsWindow::onCancel),
                   text("genericGui_cancel"), WQELButton::kMedium);
    new WQELButton(this, Point(middle + 155, 554), EventCallback(this, &WGameOptionsWindow::onDefault),
                   text("optionsMenu_default"), WQELButton::kMedium);
}

WGameOptionsWindow::~WGameOptionsWindow() = default;

// Reverse lookup in the four-entry table. onDone also uses the -1 to tell that a value is not one
// of the four.
std::int32_t WGameOptionsWindow::bandwidthPosition(std::int32_t bandwidth) {
    for (std::int32_t k = 0; k < 4; ++k)
        if (kBandwidths[k] == bandwidth) return k;
    return -1;
}

std::int32_t WGameOptionsWindow::timeOfDayEntry(float hour) {
    if (hour < 0.0f) return 0;
    // Past the night, or not a number: no entry.
    if (!(hour < 25.0f)) return -1;
    // Five hours per entry, starting at 1: 0 gives 1, 5 gives 2, 10 gives 3 and 24.9 gives 5.98,
    // cut to 5, the last. At 25 it would be 6, past the end, hence the bound above.
    return static_cast<std::int32_t>(hour * 0.2f + 1.0f);
}

void WGameOptionsWindow::onTurnBased(Event*) {
    settings_.turnBasedMulti = turnBasedKnob->value;
    // The mode decides whether the speed or the turn time controls show.
    refresh();
}

void WGameOptionsWindow::onBandwidth(Event*) {
    const std::int32_t position = bandwidthKnob->value;
    // A knob without a position leaves the bandwidth as it was, so an unlisted value survives
    // until another is picked.
    if (position >= 0 && position < 4) settings_.bandwidth = kBandwidths[position];
}

void WGameOptionsWindow::onLineOfSight(Event*) { settings_.lineOfSightType = sightKnob->value; }

void WGameOptionsWindow::onViolence(Event*) {
    if (violenceKnob != nullptr) settings_.violenceLevel = violenceKnob->value;
}

void WGameOptionsWindow::onGamePoints(Event*) {
    const std::int32_t index = gamePointsList->getSelectedIndex();
    // Keeps a value that is not in the table until a real entry is chosen.
    if (index >= 0 && static_cast<std::size_t>(index) < GameSettings::kGamePointsTable.size())
        settings_.gamePoints = GameSettings::kGamePointsTable[static_cast<std::size_t>(index)];
}

// Each frame is its list's rectangle widened by 4 pixels on all sides: 340, 126, 440, 140 becomes
// 336, 122, 444, 144. Move a list and its frame must follow.
std::vector<Rect> WGameOptionsWindow::drawnFrames() const {
    // The wells the background picture draws under the two lists.
    return {Rect(336, 122, 444, 144), Rect(336, 172, 484, 194)};
}

void WGameOptionsWindow::onTimeOfDay(Event*) {
    const std::int32_t index = timeOfDayList->getSelectedIndex();
    // An index outside the six entries falls back to 0, the hour that timeOfDayEntry shows as
    // tod_default.
    settings_.timeOfDay = index >= 0 && index < 6 ? kTimesOfDay[index] : 0.0f;
}

void WGameOptionsWindow::onFriendlyFire(Event*) {
    // Both sides are cast before dividing; as integers, a position short of the far end would give
    // 0.
    settings_.friendlyFire =
        static_cast<float>(friendlyFireSlider->value()) / static_cast<float>(friendlyFireSlider->range());
    showPercentages();
}

void WGameOptionsWindow::onSpeed(Event*) {
    // Half way gives 0.5 * 1.75 + 0.25 = 1.125, shown as 113%.
    settings_.ctbSpeed =
        static_cast<float>(speedSlider->value()) / static_cast<float>(speedSlider->range()) * kSpeedSpan + kLeastSpeed;
    showPercentages();
}

void WGameOptionsWindow::onSquadSize(TextChangedEvent*) {
    settings_.maxSquadMembers = clampedBoxValue(*squadSizeBox, 1, 6);
}

void WGameOptionsWindow::onNumGames(TextChangedEvent*) { settings_.numGames = clampedBoxValue(*numGamesBox, 1, 100); }

void WGameOptionsWindow::onPointsLimit(TextChangedEvent*) {
    settings_.pointsLimit = clampedBoxValue(*pointsLimitBox, 1, 100);
}

void WGameOptionsWindow::onRespawnDelay(TextChangedEvent*) {
    // The limits are seconds, from half a minute to ten minutes.
    settings_.respawnDelay = clampedBoxValue(*respawnDelayBox, 30, 600);
}

void WGameOptionsWindow::onTurnTime(TextChangedEvent*) {
    settings_.turnTimeLimit = clampedBoxValue(*turnTimeBox, 5, 120);
    refresh();
}

void WGameOptionsWindow::onGameTime(TextChangedEvent*) {
    // Typed in minutes, held between 60 and 1800 seconds: 45 becomes 2700, then 1800, and the box
    // is set back to 30; 0.5 ends as 1.
    const float typed = gameTimeBox->getValue() * 60.0f;
    // Written so that a NaN also ends at the lower limit.
    const float seconds = typed >= 60.0f ? std::min(typed, 1800.0f) : 60.0f;
    settings_.gameTimeLimit = seconds;
    gameTimeBox->setValue(seconds * kSecondsToMinutes);
}

void WGameOptionsWindow::onSpectate(CheckBoxChangeEvent*) {
    settings_.spectateAlliesOnly = spectateCheck->isChecked();
    // Rewrites the on or off text beside the box, as in the check box handlers below.
    refresh();
}

void WGameOptionsWindow::onAllowXP(CheckBoxChangeEvent*) {
    settings_.allowXP = allowXPCheck->isChecked();
    refresh();
}

void WGameOptionsWindow::onCustomChars(CheckBoxChangeEvent*) {
    settings_.customChars = customCharsCheck->isChecked();
    refresh();
}

void WGameOptionsWindow::onRespawning(CheckBoxChangeEvent*) {
    settings_.respawning = respawningCheck->isChecked() ? 1 : 0;
    refresh();
}

void WGameOptionsWindow::onTurnTimeOn(CheckBoxChangeEvent*) {
    settings_.turnTimeLimitOn = turnTimeCheck->isChecked();
    // Also shows or hides the box and the unit for the seconds.
    refresh();
}

void WGameOptionsWindow::onGameTimeOn(CheckBoxChangeEvent*) {
    settings_.gameTimeLimitOn = gameTimeCheck->isChecked();
    refresh();
}

void WGameOptionsWindow::onDone(Event*) {
    // A local game sends a frame every tick; a value the server cannot pace
    // frames by leaves its interval alone.
    if (!localGame_ && bandwidthPosition(settings_.bandwidth) >= 0) server_.frameInterval = settings_.bandwidth;
    // The overrides go onto the server's settings after the assignment, which would wipe them, and
    // before the send, so they are part of what is sent. settings_ itself stays without them for
    // the stored options below.
    server_.settings = settings_;
    if (localGame_) server_.settings.applySinglePlayerOverrides();
    server_.sendGameSettings(true, 0);
    Options::instance().gameSettings = settings_;
    tryClose(kClosed);
}

// Nothing to undo: the edits have touched only settings_.
void WGameOptionsWindow::onCancel(Event*) { tryClose(kClosed); }

void WGameOptionsWindow::onDefault(Event*) {
    // Fills the copy only; the server and the stored options keep their values until Done.
    settings_.setDefaults();
    // A locked installation never gets its violence back from a default.
    if (Options::instance().violenceLocked) settings_.violenceLevel = 0;
    bandwidthKnob->setValue(bandwidthPosition(settings_.bandwidth));
    turnBasedKnob->setValue(settings_.turnBasedMulti);
    sightKnob->setValue(settings_.lineOfSightType);
    if (violenceKnob != nullptr) violenceKnob->setValue(settings_.violenceLevel);
    String pointsText;
    pointsText.format("%d", settings_.gamePoints);
    gamePointsList->setSelectedText(pointsText);
    squadSizeBox->setValue(settings_.maxSquadMembers);
    numGamesBox->setValue(settings_.numGames);
    pointsLimitBox->setValue(settings_.pointsLimit);
    respawnDelayBox->setValue(settings_.respawnDelay);
    turnTimeBox->setValue(settings_.turnTimeLimit);
    spectateCheck->setChecked(settings_.spectateAlliesOnly, true);
    allowXPCheck->setChecked(settings_.allowXP, true);
    customCharsCheck->setChecked(settings_.customChars, true);
    respawningCheck->setChecked(settings_.respawning != 0, true);
    turnTimeCheck->setChecked(settings_.turnTimeLimitOn, true);
    gameTimeCheck->setChecked(settings_.gameTimeLimitOn, true);
    // The cast drops any part of a step, so the slider may stand slightly below the setting; the
    // percentage is taken from the setting itself.
    friendlyFireSlider->setValue(static_cast<std::int32_t>(settings_.friendlyFire * friendlyFireSlider->range()));
    speedSlider->setValue(static_cast<std::int32_t>(speedFraction(settings_.ctbSpeed) * speedSlider->range()));
    gameTimeBox->setValue(settings_.gameTimeLimit * kSecondsToMinutes);
    // The time of day has no line of its own above: refresh sets that list from settings_.
    refresh();
}

// Both are fractions of 1, so speed 0.25 shows 25% and 2.0 shows 200%.
void WGameOptionsWindow::showPercentages() {
    friendlyFirePercent->setText(percentText(settings_.friendlyFire));
    speedPercent->setText(percentText(settings_.ctbSpeed));
}

// Brings texts and visibility in line with settings_ and the turn-based knob. It sets each state
// outright, so it may be called after any change and as often as needed.
void WGameOptionsWindow::refresh() {
    const String on = serverOptionText("optionsNet_on");
    const String off = serverOptionText("optionsNet_off");
    spectateCheck->setText(settings_.spectateAlliesOnly ? on : off);
    allowXPCheck->setText(settings_.allowXP ? on : off);
    customCharsCheck->setText(settings_.customChars ? on : off);

    // Read from the knob and not from settings_, so code that changes the mode must set the knob
    // before calling refresh, as onDefault does.
    const bool turnBased = turnBasedKnob->value != 0;
    showIf(!turnBased, {speedTitle, speedPercent, speedSlider});
    showIf(turnBased, {turnTimeTitle, turnTimeCheck, turnTimeUnit, turnTimeBox});
    showIf(hasPointsLimit_, {pointsLimitTitle, pointsLimitBox, pointsLimitUnit});
    respawningCheck->setText(settings_.respawning != 0 ? on : off);
    const bool turnTimeShown = settings_.turnTimeLimitOn && turnBased;
    // Must follow the wider showIf on turnBased above, which shows the unit and the box again;
    // swapped, they would appear with the limit off.
    showIf(turnTimeShown, {turnTimeUnit, turnTimeBox});
    turnTimeCheck->setText(turnTimeShown ? on : off);
    // Unlike the turn time limit this one counts in both modes.
    showIf(settings_.gameTimeLimitOn, {gameTimeUnit, gameTimeBox});
    gameTimeCheck->setText(settings_.gameTimeLimitOn ? on : off);
    // timeOfDayEntry gives -1 for an hour it cannot place, and showListEntry then blanks the
    // label.
    showListEntry(*timeOfDayList, timeOfDayEntry(settings_.timeOfDay));
    // The percentages follow the copy: re-reading the sliders would round a
    // setting nobody touched (a quarter becomes 26 of 105 steps).
    showPercentages();
    // Respawning is not played: its controls never show.
    showIf(false, {respawningCheck, respawnDelayTitle, respawnDelayBox, respawnDelayUnit});
}
