#pragma once
// The modal colour dialog: the picker, H, S, V, R, G, B and M fields, a
// choice of the component on the picker's bar, and swatches of the current,
// initial, normalised, black and white colours. Every change is posted at
// once as a ColorChangedEvent naming the dialog; Cancel posts the initial
// colour again.

#include <array>

#include "engine/gui/WDialog.h"
#include "engine/image/Color.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class ColorChangedEvent;
class TextChangedEvent;
class WCheckBox;
class WColorPicker;
class WColoredButton;
class WFloatBox;

class WColorDialog : public WDialog {
public:
    /// Rows in their order on the dialog; the ids are the picker modes.
    enum Row { RowH, RowS, RowV, RowR, RowG, RowB, RowM, kRowCount };

    /// 470 x 296 at the position.
    WColorDialog(WWindow* parent, const Point& position, const ColorVector& color, const EventCallback& onChange,
                 const String& title);
    ~WColorDialog() override;

    /// Both the initial and the current colour; posts nothing.
    void setColor(const ColorVector& color) override;

    void onPickerChanged(ColorChangedEvent* event);
    void onValueCommitted(TextChangedEvent* event);
    void onModeBoxChanged(CheckBoxChangeEvent* event);
    void onColorButton(ButtonPressEvent* event);
    void onOk(Event* event);
    void onCancel(Event* event);
    /// Escape is Cancel: the colour goes back as it was at opening.
    void onEscape() override { onCancel(nullptr); }

    const ColorVector& currentColor() const { return currentColor_; }
    const ColorVector& initialColor() const { return initialColor_; }
    WColorPicker* picker() const { return picker_; }
    WFloatBox* valueBox(Row row) const { return valueBoxes_[row]; }
    WCheckBox* modeBox(Row row) const { return modeBoxes_[row]; }
    WColoredButton* normalizedButton() const { return normalizedButton_; }
    WColoredButton* currentButton() const { return currentButton_; }
    WColoredButton* initialButton() const { return initialButton_; }

private:
    void refresh();
    void notifyChange();

    ColorVector initialColor_;
    ColorVector currentColor_;
    WColorPicker* picker_ = nullptr;
    std::array<WFloatBox*, kRowCount> valueBoxes_{};
    std::array<WCheckBox*, kRowCount> modeBoxes_{};
    WColoredButton* normalizedButton_ = nullptr;
    WColoredButton* currentButton_ = nullptr;
    WColoredButton* initialButton_ = nullptr;
    EventCallback onChange_;
};

/// The colour scaled to length 1; black stays black.
ColorVector normalizedColor(const ColorVector& color);
/// The square root of red² + green² + blue².
float colorLength(const ColorVector& color);
