#pragma once
// Developer views over a running mission, opened by the game window's keys
// and not modal: every trigger with its state and fire count, and every
// mission and campaign variable and named timer. They refresh once a second
// of World time, so a stopped World shows a still list. In a single-player
// game a double click forces a trigger and an edit sets a variable, between
// ticks; a multiplayer game or a replay must stay in step with the others or
// the recording, so there they only watch.

#include <cstdint>
#include <vector>

#include "engine/gui/WDialog.h"
#include "engine/string/String.h"

class Event;
class TextChangedEvent;
class Trigger;
class WEditBox;
class WListBox;

namespace liveview {

/// A change from the views may reach the game: a single-player game that is
/// not a replay. Otherwise one message-log line says what was left alone and why.
bool mayChangeGame(const String& what);

}  // namespace liveview

class WLiveTriggerMenu : public WDialog {
public:
    explicit WLiveTriggerMenu(WWindow* parent);
    ~WLiveTriggerMenu() override;

    void draw(DrawContext& context) override;
    /// The timed refresh.
    void tick() override;
    void refresh();
    /// Forces the item's trigger when the manager still lists it.
    void onActivate(Event* event);

    /// One item's text: "*>>>" for a running trigger, its name and fire count.
    static String itemText(const Trigger& trigger);

    WListBox* listBox() const { return list_; }
    float nextRefresh() const { return nextRefresh_; }

private:
    WListBox* list_ = nullptr;
    /// What each item showed: looked up again before it is used.
    std::vector<const Trigger*> shown_;
    float nextRefresh_ = 0.0f;
};

class WLiveVarMenu : public WDialog {
public:
    explicit WLiveVarMenu(WWindow* parent);
    ~WLiveVarMenu() override;

    void draw(DrawContext& context) override;
    void tick() override;
    void refreshVariables();
    void refreshTimers();
    /// Shows the selected variable's value in the edit box.
    void onSelect(Event* event);
    /// Sets the selected variable to the box's whole text.
    void onEdited(TextChangedEvent* event);

    WListBox* variablesList() const { return variables_; }
    WListBox* timersList() const { return timers_; }
    WEditBox* editBox() const { return edit_; }

private:
    WListBox* variables_ = nullptr;
    WEditBox* edit_ = nullptr;
    WListBox* timers_ = nullptr;
    float nextRefresh_ = 0.0f;
};
