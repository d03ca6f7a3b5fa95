#pragma once
// The modal dialogs that edit one structured value of a property row: a
// player selection, a qualified number, a set modifier, a random range, a
// unit tag, a location and a quantity type. Each works on a copy of the value
// it is given; its row editor reads the copy back once execute has returned
// (4 Ok or a double click in a list, 16 Cancel).

#include <cstdint>
#include <vector>

#include "common/ToolBarValues.h"
#include "engine/gui/WDialog.h"
#include "game/entity/QualifiedNumber.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class TextChangedEvent;
class WCheckBox;
class WGroupBox;
class WIntBox;
class WListBox;
class WPullDownList;
class WText;
class WUnitSelectWindow;
class WindowEvent;

/// A mode chosen by three radio boxes and one number or a range of two: the
/// common part of the qualified number and set modifier dialogs.
class WModeRangeDialog : public WDialog {
public:
    ~WModeRangeDialog() override;

    void draw(DrawContext& context) override;

    /// Shows or hides the min box; the labels read "Min:"/"Max:" or ""/"Num:".
    void toggleRandom(CheckBoxChangeEvent* event);
    /// A plain number (Random unchecked) takes the max box's value as both bounds.
    void onOk(ButtonPressEvent* event);
    void onModeChosen(CheckBoxChangeEvent* event);
    void onMinEdited(TextChangedEvent* event);
    void onMaxEdited(TextChangedEvent* event);

    std::uint8_t mode() const { return mode_; }
    std::int16_t low() const { return low_; }
    std::int16_t high() const { return high_; }
    WGroupBox* modeGroup() const { return group_; }
    /// The radio box of a mode 0..2.
    WCheckBox* modeBox(int mode) const { return modeBoxes_[mode]; }
    WIntBox* minBox() const { return minBox_; }
    WIntBox* maxBox() const { return maxBox_; }
    WCheckBox* randomBox() const { return randomBox_; }
    WText* minLabel() const { return minLabel_; }
    WText* maxLabel() const { return maxLabel_; }

protected:
    WModeRangeDialog(WWindow* parent, const String& title, const char* heading, const char* const choices[3],
                     std::uint8_t mode, std::int16_t low, std::int16_t high);

private:
    std::uint8_t mode_;
    std::int16_t low_;
    std::int16_t high_;
    WIntBox* minBox_ = nullptr;
    WIntBox* maxBox_ = nullptr;
    WCheckBox* randomBox_ = nullptr;
    WText* minLabel_ = nullptr;
    WText* maxLabel_ = nullptr;
    WGroupBox* group_ = nullptr;
    WCheckBox* modeBoxes_[3] = {nullptr, nullptr, nullptr};
};

class WQualifiedNumberDialog : public WModeRangeDialog {
public:
    WQualifiedNumberDialog(WWindow* parent, const QualifiedNumber& value);
    ~WQualifiedNumberDialog() override;

    QualifiedNumber value() const;
};

class WSetModifierDialog : public WModeRangeDialog {
public:
    WSetModifierDialog(WWindow* parent, const StatModifier& value);
    ~WSetModifierDialog() override;

    StatModifier value() const;
};

class WPlayerSelectDialog : public WDialog {
public:
    WPlayerSelectDialog(WWindow* parent, const PlayerSelection& value);
    ~WPlayerSelectDialog() override;

    void draw(DrawContext& context) override;

    /// Clamps the number to the World's players and shows that player's name.
    void onPlayerIndexChanged(TextChangedEvent* event);
    void onKindChosen(CheckBoxChangeEvent* event);

    const PlayerSelection& value() const { return value_; }
    WCheckBox* kindBox(int kind) const { return kindBoxes_[kind]; }
    WIntBox* playerBox() const { return playerBox_; }
    WText* playerName() const { return playerName_; }

private:
    PlayerSelection value_;
    WIntBox* playerBox_ = nullptr;
    WText* playerName_ = nullptr;
    WCheckBox* kindBoxes_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

class WRandomDialog : public WDialog {
public:
    WRandomDialog(WWindow* parent, const RandomRange& value);
    ~WRandomDialog() override;

    void draw(DrawContext& context) override;
    void onMinEdited(TextChangedEvent* event);
    void onMaxEdited(TextChangedEvent* event);

    const RandomRange& value() const { return value_; }
    WIntBox* minBox() const { return minBox_; }
    WIntBox* maxBox() const { return maxBox_; }

private:
    RandomRange value_;
    WIntBox* minBox_ = nullptr;
    WIntBox* maxBox_ = nullptr;
};

/// A list of names of which one is the value; a stored name the list lacks
/// becomes its first entry as the dialog opens.
class WNameListDialog : public WDialog {
public:
    ~WNameListDialog() override;

    void draw(DrawContext& context) override;
    void onItemSelected(WindowEvent* event);
    /// A double click: that item, then close as Ok.
    void onItemActivated(WindowEvent* event);

    const String& value() const { return value_; }
    WListBox* listBox() const { return list_; }

protected:
    WNameListDialog(WWindow* parent, const String& title, const String& value, const std::vector<String>& names);

private:
    String value_;
    WListBox* list_ = nullptr;
};

class WUnitSelectDialog : public WNameListDialog {
public:
    /// Lists the World's entity tags.
    WUnitSelectDialog(WWindow* parent, const String& value);
    ~WUnitSelectDialog() override;
};

class WLocationDialog : public WNameListDialog {
public:
    /// Lists "Anywhere", then the World's zones.
    WLocationDialog(WWindow* parent, const String& value);
    ~WLocationDialog() override;
};

class WQuantityTypeDialog : public WDialog {
public:
    /// The seven words whose second name comes from a chooser.
    static constexpr int kChooserCount = 7;

    WQuantityTypeDialog(WWindow* parent, const QuantityType& value);
    ~WQuantityTypeDialog() override;

    void draw(DrawContext& context) override;

    /// Shows the editor of the selected word and takes its name.
    void onQuantitySelected(WindowEvent* event);
    void onQuantityActivated(WindowEvent* event);
    /// Only the shown chooser changes the name.
    void onChooserChanged(WindowEvent* event);
    void onTagChanged(TextChangedEvent* event);

    const QuantityType& value() const { return value_; }
    WListBox* quantityList() const { return quantityList_; }
    /// The chooser of a word, or null.
    WPullDownList* chooserFor(const String& word) const;
    WUnitSelectWindow* tagField() const { return tagField_; }

    /// The 22 quantity words in the order the list offers them.
    static const std::vector<String>& quantityWords();

private:
    void hideEditors();

    QuantityType value_;
    WListBox* quantityList_ = nullptr;
    WPullDownList* choosers_[kChooserCount] = {};
    WUnitSelectWindow* tagField_ = nullptr;
};
