#pragma once
// The level editor's trigger editor: the mission's trigger list, one trigger
// and one condition or action, each a modal dialog over the one before. They
// work on the World's live triggers: every change takes effect at once and
// nothing is undone.

#include <cstdint>
#include <memory>

#include "engine/gui/WDialog.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class TextChangedEvent;
class ToolBarParamChangedEvent;
class Trigger;
class TriggerManager;
class TriggerProperty;
class WCheckBox;
class WEditBox;
class WListBox;
class WPullDownList;
class WToolBar;
class WindowEvent;

/// Runs the trigger list over the manager modally on the root window; the
/// caller counts the mission as modified afterwards.
void openTriggerMenu(WWindow* root, TriggerManager& manager);

/// "Triggers": the ordered list, with buttons to create, edit, copy, delete,
/// reorder, load and save.
class WTriggerMenu : public WDialog {
public:
    WTriggerMenu(WWindow* parent, const Rect& rect, TriggerManager& manager);
    ~WTriggerMenu() override;

    void draw(DrawContext& context) override;
    void refresh();

    void onNew(ButtonPressEvent* event);
    void onEdit(Event* event);
    void onCopy(ButtonPressEvent* event);
    void onDelete(ButtonPressEvent* event);
    void onLoad(ButtonPressEvent* event);
    void onSave(ButtonPressEvent* event);
    void onMoveUp(ButtonPressEvent* event);
    void onMoveDown(ButtonPressEvent* event);

    /// The list's loads and saves; the buttons ask for the path first.
    void loadFrom(const String& path);
    void saveTo(const String& path);

    WListBox* listBox() const { return list_; }

private:
    /// The selected trigger, looked up in the manager's current list; null without one.
    Trigger* selectedTrigger() const;
    /// Opens the trigger dialog on the trigger modally, then refreshes.
    void editTrigger(Trigger* trigger);

    TriggerManager& manager_;
    WListBox* list_ = nullptr;
};

/// "Edit Trigger": the name, the repeat flag and the conditions or actions.
class WEditTriggerMenu : public WDialog {
public:
    WEditTriggerMenu(WWindow* parent, const Rect& rect, Trigger& trigger);
    ~WEditTriggerMenu() override;

    void draw(DrawContext& context) override;
    void refresh();

    void onNew(ButtonPressEvent* event);
    void onEdit(Event* event);
    void onCopy(ButtonPressEvent* event);
    void onDelete(ButtonPressEvent* event);
    void onMoveUp(ButtonPressEvent* event);
    void onMoveDown(ButtonPressEvent* event);
    void onName(TextChangedEvent* event);
    void onPreserve(CheckBoxChangeEvent* event);
    void onModeChosen(CheckBoxChangeEvent* event);

    /// 0 the conditions, 1 the actions.
    std::int32_t mode() const { return mode_; }
    void setMode(std::int32_t mode);
    WListBox* listBox() const { return list_; }
    WEditBox* nameBox() const { return name_; }
    WCheckBox* preserveBox() const { return preserve_; }
    WCheckBox* modeBox(std::int32_t mode) const { return mode == 0 ? conditionsBox_ : actionsBox_; }

private:
    /// The selected property in the shown list; null without one.
    TriggerProperty* selectedProperty() const;
    std::int32_t shownCount() const;
    void reverseShown(std::int32_t a, std::int32_t b);

    Trigger& trigger_;
    std::int32_t mode_ = 0;
    WListBox* list_ = nullptr;
    WEditBox* name_ = nullptr;
    WCheckBox* preserve_ = nullptr;
    WCheckBox* conditionsBox_ = nullptr;
    WCheckBox* actionsBox_ = nullptr;
};

/// "Edit Conditions" or "Edit Actions": one property's class, blocking flag
/// and fields. It owns its property until the caller takes it.
class WEditTriggerPropertyMenu : public WDialog {
public:
    /// Without a property it makes one of the first class offered.
    WEditTriggerPropertyMenu(WWindow* parent, const Rect& rect, TriggerProperty* property, bool isAction);
    ~WEditTriggerPropertyMenu() override;

    void draw(DrawContext& context) override;
    /// Describes the property's fields into the toolbar.
    void fill();

    void onClassChosen(WindowEvent* event);
    void onBlocking(CheckBoxChangeEvent* event);
    void onRowChanged(ToolBarParamChangedEvent* event);

    /// Hands the property over to the caller (null when none was made).
    TriggerProperty* getProperty() { return property_.release(); }
    TriggerProperty* property() const { return property_.get(); }
    WPullDownList* classList() const { return classes_; }
    WToolBar* toolBar() const { return toolBar_; }
    WCheckBox* blockingBox() const { return blocking_; }

private:
    std::unique_ptr<TriggerProperty> property_;
    bool isAction_;
    WPullDownList* classes_ = nullptr;
    WToolBar* toolBar_ = nullptr;
    WCheckBox* blocking_ = nullptr;
};
