/*
 * Edits small numeric values in modal dialogs: a mode with one number or a range, a player
 * selection and a random range. The controls' callbacks write straight into the dialog's own copy,
 * which value() hands out once the dialog has closed. Two thin subclasses share the mode and range
 * dialog and differ in their texts and in the value type they convert from and to. Typed bounds
 * are limited to 16 bits and written back to their box, so that the box shows what is stored.
 */
#include "game/gui/widgets/WParamDialogs.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "game/world/World.h"

namespace {

/// A typed bound saturates instead of wrapping round 16 bits.
std::int16_t toBound(std::int32_t typed) {
    // The clamp works in 32 bits, before the cast: 40000 becomes 32767, where a bare cast would
    // give -25536.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(typed, -32768, 32767));
}

/// The Ok and Cancel buttons at the dialog's right edge; Ok runs the given callback.
void addOkCancel(WDialog* dialog, std::int32_t buttonWidth, const EventCallback& onOk) {
    // Ok's callback is a parameter because the mode and range dialog must settle its bounds before
    // it closes, while the others pass closeOk.
    const std::int32_t w = dialog->width();
    new WButton(dialog, Rect(w - buttonWidth - 10, 30, w - 10, 50), onOk, String("Ok"));
    new WButton(dialog, Rect(w - buttonWidth - 10, 60, w - 10, 80), EventCallback(dialog, &WWindow::closeCancel),
                String("Cancel"));
}

/// The name of the World's player with that index; empty outside the list.
String playerNameAt(std::int32_t index) {
    if (theWorld == nullptr || index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size())
        return String();
    return theWorld->players[static_cast<std::size_t>(index)].name;
}

// A text's position is the stored mode, since onModeChosen saves the box index: "More than" is 1.
// Reordering the texts here or in kOperationChoices would change the meaning of values already
// stored.
const char* const kConditionChoices[3] = {"Less than", "More than", "Equal to"};
const char* const kOperationChoices[3] = {"Set", "Add", "Subtract"};

}  // namespace

// ---- Mode and range ----------------------------------------------------------------------

WModeRangeDialog::WModeRangeDialog(WWindow* parent, const String& title, const char* heading,
                                   const char* const choices[3], std::uint8_t mode, std::int16_t low, std::int16_t high)
    : WDialog(parent, Rect(100, 100, 400, 300), title), mode_(mode), low_(low), high_(high) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    addOkCancel(this, 100, EventCallback(this, &WModeRangeDialog::onOk));
    new WText(this, Rect(20, 40, 150, 60), String(heading), 0);
    group_ = new WGroupBox(this, Rect(10, 60, 160, h - 10));
    for (int i = 0; i < 3; ++i) {
        // The boxes are children of the group and are placed inside it, 30 apart: the third runs
        // from y 60 to 80.
        modeBoxes_[i] = new WCheckBox(group_, Rect(0, 30 * i, 150, 30 * i + 20),
                                      EventCallback(this, &WModeRangeDialog::onModeChosen), String(choices[i]), false);
    }
    // The test keeps the index inside modeBoxes_. A stored mode above 2 leaves all three boxes
    // unchecked and is returned unchanged unless the user picks one.
    if (mode_ < 3) group_->selectCheckBox(modeBoxes_[mode_]);

    minLabel_ = new WText(this, Rect(w - 125, h - 90, w - 10, h - 70), String("Min:"), 0);
    maxLabel_ = new WText(this, Rect(w - 125, h - 60, w - 10, h - 40), String("Max:"), 0);
    minBox_ = new WIntBox(this, Rect(w - 80, h - 90, w - 20, h - 70), low_,
                          EventCallback(this, &WModeRangeDialog::onMinEdited));
    maxBox_ = new WIntBox(this, Rect(w - 80, h - 60, w - 20, h - 40), high_,
                          EventCallback(this, &WModeRangeDialog::onMaxEdited));
    // Whether the value is a range is not stored but worked out from the bounds: 3 and 8 open with
    // Random checked, 5 and 5 as a plain number.
    randomBox_ = new WCheckBox(this, Rect(w - 80, h - 30, w - 20, h - 10),
                               EventCallback(this, &WModeRangeDialog::toggleRandom), String("Random"), low_ != high_);
    // toggleRandom flips the layout according to the min box's visibility. The new box counts as
    // visible, so one call switches to the single number layout that goes with an unchecked Random
    // box.
    if (low_ == high_) toggleRandom(nullptr);
}

WModeRangeDialog::~WModeRangeDialog() = default;

void WModeRangeDialog::draw(DrawContext& context) {
    WDialog::draw(context);
    controls::styleOf(*this).drawGrooveFrame(context, Rect(5, 55, 165, height() - 5), false);
}

void WModeRangeDialog::toggleRandom(CheckBoxChangeEvent*) {
    // The state is read from the min box and not from the event, so null is accepted and each call
    // flips the layout. Hiding the box keeps low_, so checking Random again brings the earlier
    // minimum back.
    if (minBox_->isVisible()) {
        minBox_->hide();
        minLabel_->setText(String());
        maxLabel_->setText(String("Num:"));
    } else {
        minBox_->show();
        minLabel_->setText(String("Min:"));
        maxLabel_->setText(String("Max:"));
    }
    invalidate();
}

void WModeRangeDialog::onOk(ButtonPressEvent*) {
    // Has to happen before closing, as the caller reads the bounds afterwards. With 3 and 8 and
    // Random unchecked the result is 8 and 8, which opens as a plain number next time.
    if (!randomBox_->isChecked()) low_ = high_;
    tryClose(4);
}

void WModeRangeDialog::onModeChosen(CheckBoxChangeEvent* event) {
    // Only a box that becomes checked sets the mode; an event for a box being cleared must not
    // overwrite the new choice.
    if (event == nullptr || !event->checked) return;
    for (int i = 0; i < 3; ++i) {
        if (event->window == modeBoxes_[i]) mode_ = static_cast<std::uint8_t>(i);
    }
}

void WModeRangeDialog::onMinEdited(TextChangedEvent*) {
    // Typing 70000 leaves 32767 both in low_ and in the box.
    low_ = toBound(minBox_->getValue());
    minBox_->setValue(low_);
}

void WModeRangeDialog::onMaxEdited(TextChangedEvent*) {
    high_ = toBound(maxBox_->getValue());
    maxBox_->setValue(high_);
}

// bound1 travels as the low value and bound2 as the high one; value() hands them back in the same
// order.
WQualifiedNumberDialog::WQualifiedNumberDialog(WWindow* parent, const QualifiedNumber& value)
    : WModeRangeDialog(parent, String("Qualified Number"), "Condition", kConditionChoices, value.mode, value.bound1,
                       value.bound2) {}

WQualifiedNumberDialog::~WQualifiedNumberDialog() = default;

QualifiedNumber WQualifiedNumberDialog::value() const { return QualifiedNumber{mode(), low(), high()}; }

WSetModifierDialog::WSetModifierDialog(WWindow* parent, const StatModifier& value)
    : WModeRangeDialog(parent, String("Set Modifier"), "Operation", kOperationChoices, value.operation, value.low,
                       value.high) {}

WSetModifierDialog::~WSetModifierDialog() = default;

StatModifier WSetModifierDialog::value() const { return StatModifier{mode(), low(), high()}; }

// ---- Player selection ----------------------------------------------------------------------

WPlayerSelectDialog::WPlayerSelectDialog(WWindow* parent, const PlayerSelection& value)
    : WDialog(parent, Rect(100, 100, 400, 300), String("Player")), value_(value) {
    // The position is the stored kind, from 0 for "All Players" to 4 for "Neutral to player", so
    // the order must not change.
    static const char* const kKinds[5] = {"All Players", "Player", "Allies of player", "Enemies of player",
                                          "Neutral to player"};
    const std::int32_t w = width();
    const std::int32_t h = height();
    addOkCancel(this, 100, EventCallback(this, &WWindow::closeOk));
    auto* group = new WGroupBox(this, Rect(10, 30, 160, h - 10));
    for (int i = 0; i < 5; ++i) {
        kindBoxes_[i] =
            new WCheckBox(group, Rect(0, 30 * i, 150, 30 * i + 20),
                          EventCallback(this, &WPlayerSelectDialog::onKindChosen), String(kKinds[i]), false);
    }
    // A stored kind above 4 checks no box and is kept until one is chosen.
    if (value_.kind < 5) group->selectCheckBox(kindBoxes_[value_.kind]);
    // The stored index is shown as it is and is clamped only on an edit; if the World has no such
    // player, the name beside it stays empty.
    playerBox_ = new WIntBox(this, Rect(w - 105, 105, w - 45, 125), value_.player,
                             EventCallback(this, &WPlayerSelectDialog::onPlayerIndexChanged));
    playerName_ = new WText(this, Rect(w - 105, 130, w - 10, 150), playerNameAt(value_.player), 0);
}

WPlayerSelectDialog::~WPlayerSelectDialog() = default;

void WPlayerSelectDialog::draw(DrawContext& context) {
    WDialog::draw(context);
    // Ties the four choices that name a player to the number box.
    const Color ink = Color::black;
    // A bracket along x 180 from y 70 to 160, with a short arm at y 115, the middle both of the
    // bracket and of the number box (105 to 125).
    context.line(Point(180, 160), Point(180, 70), ink, nullptr);
    context.line(Point(175, 70), Point(180, 70), ink, nullptr);
    context.line(Point(175, 160), Point(180, 160), ink, nullptr);
    context.line(Point(180, 115), Point(185, 115), ink, nullptr);
}

void WPlayerSelectDialog::onPlayerIndexChanged(TextChangedEvent*) {
    const std::int32_t count = theWorld != nullptr ? static_cast<std::int32_t>(theWorld->players.size()) : 0;
    // The outer max has to come last: with no players count - 1 is -1, and it lifts the result to
    // 0. With four players a typed 9 becomes 3.
    const std::int32_t index = std::max(0, std::min(playerBox_->getValue(), count - 1));
    playerBox_->setValue(index);
    // The field holds 8 bits, so the index stops at 255; without the limit 256 would wrap to 0.
    value_.player = static_cast<std::uint8_t>(std::min(index, 255));
    playerName_->setText(playerNameAt(index));
}

void WPlayerSelectDialog::onKindChosen(CheckBoxChangeEvent* event) {
    if (event == nullptr || !event->checked) return;
    for (int i = 0; i < 5; ++i) {
        // The sender is found by comparing window pointers; a window that is none of the five
        // leaves the kind alone.
        if (event->window == kindBoxes_[i]) value_.kind = static_cast<std::uint8_t>(i);
    }
}

// ---- Random range ----------------------------------------------------------------------------

WRandomDialog::WRandomDialog(WWindow* parent, const RandomRange& value)
    : WDialog(parent, Rect(100, 100, 400, 250), String("Random Number")), value_(value) {
    // Ok can close directly, because each edit has already put its bound into value_.
    addOkCancel(this, 100, EventCallback(this, &WWindow::closeOk));
    new WText(this, Rect(10, 30, 120, 50), String("Min:"), 0);
    minBox_ = new WIntBox(this, Rect(10, 50, 120, 70), value_.low, EventCallback(this, &WRandomDialog::onMinEdited));
    new WText(this, Rect(10, 80, 120, 100), String("Max:"), 0);
    maxBox_ = new WIntBox(this, Rect(10, 100, 120, 120), value_.high, EventCallback(this, &WRandomDialog::onMaxEdited));
}

WRandomDialog::~WRandomDialog() = default;

void WRandomDialog::draw(DrawContext& context) { WDialog::draw(context); }

void WRandomDialog::onMinEdited(TextChangedEvent*) {
    value_.low = toBound(minBox_->getValue());
    minBox_->setValue(value_.low);
}

void WRandomDialog::onMaxEdited(TextChangedEvent*) {
    // The same limit applies at the lower end: -40000 is stored and shown as -32768.
    value_.high = toBound(maxBox_->getValue());
    maxBox_->setValue(value_.high);
}
