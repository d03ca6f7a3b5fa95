/*
 * Builds two dialogs that mirror the running World in list boxes: triggers in one, variables and
 * timers in the other. Their ticks ask refreshDue whether the World clock has passed the dialog's
 * own deadline, and if so the lists are rebuilt from scratch. A user action maps the selected row
 * back to live data at the moment of the event, asks liveview::mayChangeGame, and then writes to
 * the World and sets its recordingStopped flag. The refresh methods and the row lookups must
 * therefore walk the data in the same order.
 */
#include "script/WLiveTriggerMenu.h"

#include <cstdio>

#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/log/MessageLog.h"
#include "engine/style/Style.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/CampaignServices.h"
#include "game/world/VariableSet.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "script/TriggerManager.h"

namespace {

constexpr std::int32_t kLiveItemHeight = 18;

WStdItem* liveItem(const String& text, const EventCallback& onSelect, const EventCallback& onActivate) {
    return new WStdItem(Point(0, kLiveItemHeight), nullptr, text, onSelect, onActivate, true, 0, false);
}

void liveOkButton(WWindow* dialog) {
    const std::int32_t w = dialog->width();
    const std::int32_t h = dialog->height();
    new WButton(dialog, Rect(w - 110, h - 30, w - 10, h - 10), EventCallback(dialog, &WWindow::closeOk), String("Ok"));
}

void drawLiveFrame(WWindow& dialog, DrawContext& context, const Rect& r) {
    controls::styleOf(dialog).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

/// Whether the refresh is due now; moves the next one a second on when it is.
bool refreshDue(const WWindow& view, float& nextRefresh) {
    // A hidden view keeps its old deadline, so it refreshes at its first tick after being shown
    // again if the clock has passed that deadline meanwhile.
    if (!view.isVisible()) return false;
    const float now = entityclock::worldSeconds();
    // The comparison is strict: with a deadline of 12.5 a clock of 12.5 is not due, while 12.6 is
    // and moves the deadline to 13.6. Counting from now instead of from the old deadline means a
    // long gap causes one refresh and not a burst of them.
    if (!(nextRefresh < now)) return false;
    nextRefresh = now + 1.0f;
    return true;
}

VariableSet* campaignVariables() { return CampaignServices::get().variables(); }

}  // namespace

namespace liveview {

// Callers ask this directly before they write. It may log a line, so ask it last, once there is a
// real target to change. Without a World it refuses silently.
bool mayChangeGame(const String& what) {
    if (theWorld == nullptr) return false;
    if (theWorld->multiplayer != 0 || theWorld->replaying) {
        // Nothing may change outside the commands the other players or the
        // recording share.
        addLogMessage(String("Live view: ") + what +
                      String(" left alone, a multiplayer game or a replay is only watched"));
        return false;
    }
    return true;
}

}  // namespace liveview

// ---- Triggers -------------------------------------------------------------------------------

WLiveTriggerMenu::WLiveTriggerMenu(WWindow* parent) : WDialog(parent, Rect(0, 0, 400, 550), String("Triggers")) {
    liveOkButton(this);
    // The list must exist before refresh, which reads its scroll position and fills it.
    list_ = new WListBox(this, Rect(10, 30, width() - 10, height() - 40));
    refresh();
}

WLiveTriggerMenu::~WLiveTriggerMenu() = default;

void WLiveTriggerMenu::draw(DrawContext& context) {
    WDialog::draw(context);
    drawLiveFrame(*this, context, list_->rect());
}

void WLiveTriggerMenu::tick() {
    if (refreshDue(*this, nextRefresh_)) refresh();
}

// An active trigger named Gate that has fired twice reads "*>>>Gate x 2". The buffer holds the
// longest count: 3 characters of prefix, 11 for the lowest 32-bit number and the terminator make
// 15 of 16.
String WLiveTriggerMenu::itemText(const Trigger& trigger) {
    char count[16];
    std::snprintf(count, sizeof count, " x %d", static_cast<int>(trigger.fireCount));
    return String(trigger.active ? "*>>>" : "") + trigger.getName() + String(count);
}

// The top row is read before the items are replaced and set again afterwards, so the periodic
// rebuild does not scroll the list away from the reader. Items and shown_ are filled in step,
// which lets onActivate use a row number as an index into shown_.
void WLiveTriggerMenu::refresh() {
    const std::int32_t top = list_->getTopIndex();
    std::vector<WListItem*> items;
    shown_.clear();
    if (theWorld != nullptr) {
        for (Trigger* trigger : theWorld->triggers.getTriggers()) {
            items.push_back(
                liveItem(itemText(*trigger), EventCallback(), EventCallback(this, &WLiveTriggerMenu::onActivate)));
            shown_.push_back(trigger);
        }
    }
    list_->setItems(items);
    list_->setTopIndex(top);
}

void WLiveTriggerMenu::onActivate(Event*) {
    const std::int32_t index = list_->getSelectedIndex();
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= shown_.size() || theWorld == nullptr) return;
    // The item may be a second old: its trigger may have completed and gone.
    Trigger* found = nullptr;
    // The remembered pointer is compared as an address and not dereferenced, because the trigger
    // behind it may be deleted. What is used from here on is the pointer from the manager's
    // current list.
    for (Trigger* trigger : theWorld->triggers.getTriggers())
        if (trigger == shown_[static_cast<std::size_t>(index)]) found = trigger;
    if (found == nullptr || !liveview::mayChangeGame(String("trigger ") + found->getName())) return;
    // Only a flag: the trigger fires in the manager's next pass, at a tick.
    found->forceFire = true;
    // A forced firing is not among the commands a recording holds, so a replay could not reproduce
    // the game from this point.
    theWorld->recordingStopped = true;
    worldLog("Live view forced trigger %s; this game is no longer recorded", found->getName().c_str());
}

// ---- Variables and timers ---------------------------------------------------------------------

WLiveVarMenu::WLiveVarMenu(WWindow* parent) : WDialog(parent, Rect(0, 0, 400, 600), String("Vars")) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    liveOkButton(this);
    // With a height of 600 the variables take 30 to 360, the edit box 370 to 390, the label 390 to
    // 410 and the timers 410 to 560, which leaves the bottom 40 for the button.
    variables_ = new WListBox(this, Rect(10, 30, w - 10, h - 240));
    edit_ =
        new WEditBox(this, Rect(10, h - 230, w - 20, h - 210), String(), EventCallback(this, &WLiveVarMenu::onEdited));
    new WText(this, Rect(20, h - 210, w - 10, h - 190), String("Timers"), 0);
    timers_ = new WListBox(this, Rect(10, h - 190, w - 10, h - 40));
    refreshVariables();
    refreshTimers();
}

WLiveVarMenu::~WLiveVarMenu() = default;

void WLiveVarMenu::draw(DrawContext& context) {
    WDialog::draw(context);
    drawLiveFrame(*this, context, variables_->rect());
}

void WLiveVarMenu::tick() {
    // Both lists share one deadline, so they show the same moment.
    if (!refreshDue(*this, nextRefresh_)) return;
    refreshVariables();
    refreshTimers();
}

// Rows are the mission's variables, marked M, followed by the campaign's, marked C.
// variableValueAt and variableNameAt turn a row back into a variable by this order, so change the
// three together.
void WLiveVarMenu::refreshVariables() {
    const std::int32_t selected = variables_->getSelectedIndex();
    std::vector<WListItem*> items;
    const EventCallback select(this, &WLiveVarMenu::onSelect);
    if (theWorld != nullptr) {
        const VariableSet& mission = theWorld->variables;
        for (std::size_t i = 0; i < mission.size(); ++i)
            items.push_back(
                liveItem(String("M ") + mission.names[i] + String(" = ") + mission.values[i], select, EventCallback()));
    }
    if (const VariableSet* campaign = campaignVariables()) {
        for (std::size_t i = 0; i < campaign->size(); ++i)
            items.push_back(liveItem(String("C ") + campaign->names[i] + String(" = ") + campaign->values[i], select,
                                     EventCallback()));
    }
    variables_->setItems(items);
    // The selection is kept by row number and dropped when the list has become too short: with row
    // 7 selected and 7 items left, nothing is selected again.
    if (selected >= 0 && static_cast<std::size_t>(selected) < items.size()) variables_->selectIndex(selected, true);
}

void WLiveVarMenu::refreshTimers() {
    std::vector<WListItem*> items;
    if (theWorld != nullptr) {
        const TimerSet& timers = theWorld->timers;
        for (std::size_t i = 0; i < timers.size(); ++i) {
            char value[32];
            // The division and the cast drop the fraction, so a timer value of 5999 shows as 5.
            std::snprintf(value, sizeof value, " = %d", static_cast<int>(timers.getValue(timers.names[i]) / 1000));
            items.push_back(liveItem(timers.names[i] + String(value), EventCallback(this, &WLiveVarMenu::onSelect),
                                     EventCallback()));
        }
    }
    timers_->setItems(items);
}

namespace {

/// The variable at the variables list's index: mission ones first, then the campaign's.
String* variableValueAt(std::int32_t index) {
    if (index < 0 || theWorld == nullptr) return nullptr;
    auto i = static_cast<std::size_t>(index);
    VariableSet& mission = theWorld->variables;
    if (i < mission.size()) return &mission.values[i];
    // Past the mission's rows the index counts from the campaign's first variable: with 3 mission
    // variables, row 4 becomes campaign variable 1.
    i -= mission.size();
    VariableSet* campaign = campaignVariables();
    if (campaign == nullptr || i >= campaign->size()) return nullptr;
    // The pointer leads into the live set, so callers use it at once and do not keep it across
    // ticks.
    return &campaign->values[i];
}

String variableNameAt(std::int32_t index) {
    // This checks nothing itself. Call it after variableValueAt has returned a variable for the
    // same index, which proves that the World exists and, for a later row, the campaign's set too.
    const std::size_t missionCount = theWorld->variables.size();
    const auto i = static_cast<std::size_t>(index);
    return i < missionCount ? theWorld->variables.names[i] : campaignVariables()->names[i - missionCount];
}

}  // namespace

void WLiveVarMenu::onSelect(Event*) {
    const String* value = variableValueAt(variables_->getSelectedIndex());
    // Without a valid row the box is emptied, so it does not keep showing the value of an earlier
    // selection.
    edit_->setText(value != nullptr ? *value : String());
}

void WLiveVarMenu::onEdited(TextChangedEvent*) {
    const std::int32_t index = variables_->getSelectedIndex();
    String* value = variableValueAt(index);
    // The order of the tests matters: the null test guards variableNameAt, and the permission is
    // asked last because a refusal writes to the message log.
    if (value == nullptr || !liveview::mayChangeGame(String("variable ") + variableNameAt(index))) return;
    *value = edit_->getText();
    theWorld->recordingStopped = true;
    worldLog("Live view set variable %s to %s; this game is no longer recorded", variableNameAt(index).c_str(),
             value->c_str());
}
