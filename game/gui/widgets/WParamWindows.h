#pragma once
// The row editors of the property toolbar's structured values: a 180 x 40
// panel with the value's text and a button that runs the value's dialog
// modally. Ok takes the edited value, shows it and posts the row's change
// event (queued) through the callback the toolbar gave; Cancel changes
// nothing. The unit editor also takes a tag typed into its edit box.

#include <cstdint>

#include "common/ToolBarValues.h"
#include "engine/gui/WWindow.h"
#include "game/entity/QualifiedNumber.h"

class ButtonPressEvent;
class TextChangedEvent;
class WButton;
class WEditBox;
class WText;

class WParamRowWindow : public WWindow {
public:
    static constexpr std::int32_t kWidth = 180;
    static constexpr std::int32_t kHeight = 40;

    /// Forgets the callback.
    ~WParamRowWindow() override;

    void draw(DrawContext& context) override;

    /// The value's text (null in the unit editor, which has an edit box).
    WText* valueText() const { return valueText_; }
    WButton* button() const { return button_; }

protected:
    /// Without a value text when the derived editor puts its own field there.
    WParamRowWindow(WWindow* parent, const Point& position, const EventCallback& onChange, bool withValueText);
    /// The button at {10, 20, 80, 35}; made by the derived editor, whose handler it names.
    void addButton(const char* text, const EventCallback& onPress);
    void showText(const String& text);
    void postChange(Event& event) const { onChange_.post(&event); }

private:
    WText* valueText_ = nullptr;
    WButton* button_ = nullptr;
    EventCallback onChange_;
};

class WPlayerSelectWindow : public WParamRowWindow {
public:
    WPlayerSelectWindow(WWindow* parent, const Point& position, const PlayerSelection& value,
                        const EventCallback& onChange);
    ~WPlayerSelectWindow() override;

    void setValue(const PlayerSelection& value);
    const PlayerSelection& value() const { return value_; }
    void openDialog(ButtonPressEvent* event);

private:
    PlayerSelection value_;
};

class WQualifiedNumberWindow : public WParamRowWindow {
public:
    WQualifiedNumberWindow(WWindow* parent, const Point& position, const QualifiedNumber& value,
                           const EventCallback& onChange);
    ~WQualifiedNumberWindow() override;

    void setValue(const QualifiedNumber& value);
    const QualifiedNumber& value() const { return value_; }
    void openDialog(ButtonPressEvent* event);

private:
    QualifiedNumber value_;
};

class WSetModifierWindow : public WParamRowWindow {
public:
    WSetModifierWindow(WWindow* parent, const Point& position, const StatModifier& value,
                       const EventCallback& onChange);
    ~WSetModifierWindow() override;

    void setValue(const StatModifier& value);
    const StatModifier& value() const { return value_; }
    void openDialog(ButtonPressEvent* event);

private:
    StatModifier value_;
};

class WRandomWindow : public WParamRowWindow {
public:
    WRandomWindow(WWindow* parent, const Point& position, const RandomRange& value, const EventCallback& onChange);
    ~WRandomWindow() override;

    void setValue(const RandomRange& value);
    const RandomRange& value() const { return value_; }
    void openDialog(ButtonPressEvent* event);

private:
    RandomRange value_;
};

class WQuantityTypeWindow : public WParamRowWindow {
public:
    WQuantityTypeWindow(WWindow* parent, const Point& position, const QuantityType& value,
                        const EventCallback& onChange);
    ~WQuantityTypeWindow() override;

    void setValue(const QuantityType& value);
    const QuantityType& value() const { return value_; }
    void openDialog(ButtonPressEvent* event);

private:
    QuantityType value_;
};

/// A unit tag: typed into the edit box or picked from the World's tags ("list...").
class WUnitSelectWindow : public WParamRowWindow {
public:
    WUnitSelectWindow(WWindow* parent, const Point& position, const String& value, const EventCallback& onChange);
    ~WUnitSelectWindow() override;

    /// The tag becomes the value and shows in the edit box; posts nothing.
    void setText(const String& text) override;
    const String& value() const { return value_; }
    WEditBox* editBox() const { return editBox_; }
    /// A finished edit: the typed text becomes the value and is posted.
    void onTextEdited(TextChangedEvent* event);
    void openDialog(ButtonPressEvent* event);

private:
    WEditBox* editBox_ = nullptr;
    String value_;
};

/// A zone name, "Anywhere" for no restriction.
class WLocationWindow : public WParamRowWindow {
public:
    WLocationWindow(WWindow* parent, const Point& position, const String& value, const EventCallback& onChange);
    ~WLocationWindow() override;

    /// The name becomes the value and shows; posts nothing.
    void setText(const String& text) override;
    const String& value() const { return value_; }
    void openDialog(ButtonPressEvent* event);

private:
    String value_;
};
