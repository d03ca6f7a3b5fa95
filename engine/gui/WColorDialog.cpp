/*
 * Lets the user edit one colour through a picker, seven number fields and five swatch buttons,
 * with currentColor_ as the state they share. An edit works out a new current colour, calls
 * refresh to write it to the controls and then notifyChange to post it, so the owner follows live.
 * Cancel therefore has to post the initial colour again, while Ok posts nothing. The boxes beside
 * the rows choose which component the picker's bar shows and leave the colour as it is.
 */
#include "engine/gui/WColorDialog.h"

#include <cmath>

#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"

namespace {

struct RowLook {
    const char* label;
    const char* unit;
    std::int32_t id;
    std::int32_t y;
};

// In the dialog's row order; the ids are the picker modes that put the
// row's component on the bar (6, M, has none).
constexpr RowLook kRows[WColorDialog::kRowCount] = {
    {"H:", "\xB0", 3, 120}, {"S:", "%", 4, 140}, {"V:", "%", 5, 160}, {"R:", "", 0, 190},
    {"G:", "", 1, 210},     {"B:", "", 2, 230},  {"M:", "", 6, 260},
};

bool isFinite(const ColorVector& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }

}  // namespace

float colorLength(const ColorVector& c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b); }

ColorVector normalizedColor(const ColorVector& c) {
    const float length = colorLength(c);
    // Written as a negation so that a NaN length also gives black. Otherwise (0.3, 0, 0.4), of
    // length 0.5, becomes (0.6, 0, 0.8).
    if (!(length > 0.0f)) return ColorVector(0.0f, 0.0f, 0.0f);
    return ColorVector(c.r / length, c.g / length, c.b / length);
}

WColorDialog::WColorDialog(WWindow* parent, const Point& position, const ColorVector& color,
                           const EventCallback& onChange, const String& title)
    : WDialog(parent, Rect(position.x, position.y, position.x + 470, position.y + 296), title), onChange_(onChange) {
    picker_ = new WColorPicker(this, Point(7, 25), color, EventCallback(this, &WColorDialog::onPickerChanged),
                               WColorPicker::ValueBar, false, true);
    auto* group = new WGroupBox(this, Rect(315, 120, 335, 280));
    for (int row = 0; row < kRowCount; ++row) {
        const RowLook& look = kRows[row];
        const std::int32_t y = look.y;
        new WText(this, Rect(338, y, 352, y + 14), String(look.label), 0);
        new WText(this, Rect(410, y, 420, y + 14), String(look.unit), 0);
        valueBoxes_[row] =
            new WFloatBox(this, Rect(355, y, 405, y + 16), 0.0f, EventCallback(this, &WColorDialog::onValueCommitted));
        valueBoxes_[row]->id = look.id;
        // The boxes are children of the group, whose top is at 120, so 120 is taken off the row's
        // y: the V row at 160 has its box at 40 in the group.
        modeBoxes_[row] = new WCheckBox(group, Rect(0, y - 120, 16, y - 104),
                                        EventCallback(this, &WColorDialog::onModeBoxChanged), String(), false);
        modeBoxes_[row]->id = look.id;
    }
    // The group selects without posting, so onModeBoxChanged does not run and the picker's mode is
    // set directly.
    group->selectCheckBox(modeBoxes_[RowV]);
    picker_->setMode(WColorPicker::ValueBar);
    modeBoxes_[RowM]->hide();

    const EventCallback pressed(this, &WColorDialog::onColorButton);
    currentButton_ = new WColoredButton(this, Rect(315, 25, 370, 50), pressed, color, String());
    initialButton_ = new WColoredButton(this, Rect(315, 50, 370, 75), pressed, color, String());
    normalizedButton_ = new WColoredButton(this, Rect(315, 80, 340, 105), pressed, normalizedColor(color), String());
    new WColoredButton(this, Rect(340, 80, 365, 105), pressed, ColorVector::black, String());
    new WColoredButton(this, Rect(365, 80, 390, 105), pressed, ColorVector::white, String());

    new WButton(this, Rect(380, 25, 460, 43), EventCallback(this, &WColorDialog::onOk), String("Ok"));
    new WButton(this, Rect(380, 50, 460, 68), EventCallback(this, &WColorDialog::onCancel), String("Cancel"));
    // Comes last because refresh writes to the picker, two of the swatches and all seven fields,
    // which must exist by then.
    setColor(color);
}

WColorDialog::~WColorDialog() { onChange_ = EventCallback(); }

void WColorDialog::setColor(const ColorVector& color) {
    initialColor_ = currentColor_ = color;
    refresh();
}

// Posts nothing, so setColor can use it too. For (1, 0.5, 0) the fields are set to R 255, G 127.5,
// B 0, H 30, S 100, V 100 and M about 1.118.
void WColorDialog::refresh() {
    const ColorVector c = currentColor_;
    // When the change came from the picker, it already holds this colour and returns at once, so
    // the dragged point stays put; placed again from a grey, its hue would fall back to 0.
    picker_->setColor(c);
    normalizedButton_->setColor(normalizedColor(c));
    currentButton_->setColor(c);
    float h, s, v;
    rgbToHsv(c, h, s, v);
    valueBoxes_[RowR]->setValue(c.r * 255.0f);
    valueBoxes_[RowG]->setValue(c.g * 255.0f);
    valueBoxes_[RowB]->setValue(c.b * 255.0f);
    valueBoxes_[RowH]->setValue(h * 360.0f);
    valueBoxes_[RowS]->setValue(s * 100.0f);
    valueBoxes_[RowV]->setValue(v * 100.0f);
    valueBoxes_[RowM]->setValue(colorLength(c));
}

void WColorDialog::notifyChange() {
    ColorChangedEvent event(this, currentColor_);
    onChange_.post(&event);
    invalidate();
}

void WColorDialog::onPickerChanged(ColorChangedEvent* event) {
    currentColor_ = event->color;
    normalizedButton_->setColor(normalizedColor(currentColor_));
    refresh();
    notifyChange();
}

void WColorDialog::onValueCommitted(TextChangedEvent* event) {
    auto* box = dynamic_cast<WFloatBox*>(event->window);
    if (box == nullptr) return;
    const float n = box->getValue();
    float h, s, v;
    rgbToHsv(currentColor_, h, s, v);
    ColorVector next = currentColor_;
    // 1/255, so an entry of 51 becomes 0.2; hue and the percentages are scaled by 1/360 and 1/100
    // below.
    constexpr float kByte = 0.003921569f;
    switch (box->id) {
        case 0:
            next.r = n * kByte;
            break;
        case 1:
            next.g = n * kByte;
            break;
        case 2:
            next.b = n * kByte;
            break;
        case 3:
            // On a grey the saturation is 0, so hsvToRgb ignores the hue and refresh puts the
            // field back to 0.
            next = hsvToRgb(n * 0.0027777778f, s, v);
            break;
        case 4:
            next = hsvToRgb(h, n * 0.01f, v);
            break;
        case 5:
            next = hsvToRgb(h, s, n * 0.01f);
            break;
        case 6: {
            // The colour keeps its direction and takes the entered length: (0.3, 0, 0.4) with 1
            // entered becomes (0.6, 0, 0.8). Black has no direction and stays black.
            const ColorVector unit = normalizedColor(currentColor_);
            next = ColorVector(unit.r * n, unit.g * n, unit.b * n);
            break;
        }
        default:
            return;
    }
    // Entries near the float limit can overflow on the way; such a colour is
    // refused and the fields show the colour kept.
    if (isFinite(next)) currentColor_ = next;
    refresh();
    notifyChange();
}

void WColorDialog::onModeBoxChanged(CheckBoxChangeEvent* event) {
    auto* box = dynamic_cast<WCheckBox*>(event->window);
    if (box == nullptr) return;
    // The event's checked flag is not read: the group keeps the clicked box checked, so its id is
    // the mode either way.
    picker_->setMode(box->id);
}

void WColorDialog::onColorButton(ButtonPressEvent* event) {
    auto* button = dynamic_cast<WColoredButton*>(event->source);
    if (button == nullptr) return;
    currentColor_ = button->swatchColor;
    refresh();
    notifyChange();
}

void WColorDialog::onOk(Event*) { close(controls::kCancelResult); }

// The event argument is not used, which lets onEscape pass null. The colour is posted before the
// dialog closes.
void WColorDialog::onCancel(Event*) {
    currentColor_ = initialColor_;
    notifyChange();
    close(controls::kCancelResult);
}
