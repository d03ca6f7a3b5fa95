/*
 * Implements the toolbar's row editors, each a small panel that pairs a display of the current
 * value with a button that opens a dialog on it. A derived constructor adds its button and then
 * pushes the starting value through its setter, which stores a copy and refreshes the display. The
 * button runs openDialog, which blocks until the dialog closes; an accepted value goes through the
 * same setter and is then posted as a change event naming the row as its source. The setters post
 * nothing themselves, so the toolbar can push a value into a row without hearing it back as an
 * edit.
 */
#include "game/gui/widgets/WParamWindows.h"

#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/gui/widgets/ParamEvents.h"
#include "game/gui/widgets/WParamDialogs.h"
#include "game/world/PlayerSelections.h"

namespace {

/// The window the dialogs open on: the manager's root, so that they are top-level.
WWindow* dialogParent(WWindow& editor) {
    // Without a window manager the editor's own root serves instead, so the dialog still opens on
    // a root window and not inside the small row panel.
    WWindowManager* manager = editor.windowManager();
    return manager != nullptr ? manager->root() : editor.getRoot();
}

}  // namespace

// ---- The common panel --------------------------------------------------------------------------

WParamRowWindow::WParamRowWindow(WWindow* parent, const Point& position, const EventCallback& onChange,
                                 bool withValueText)
    : WWindow(parent), onChange_(onChange) {
    // The size is set before the value text is made because the text's right edge comes from
    // width(): 180 - 5 = 175.
    moveTo(position);
    setSize(Point(kWidth, kHeight));
    if (withValueText) valueText_ = new WText(this, Rect(5, 3, width() - 5, 18), String(), 0);
}

// The callback is emptied in the base destructor, which runs after the derived editor's own
// members are gone.
WParamRowWindow::~WParamRowWindow() { onChange_ = EventCallback(); }

// The button spans y 20 to 35 and so sits under the value text or edit box, which ends at y 18.
// button_ keeps just the latest button, so a row calls this once.
void WParamRowWindow::addButton(const char* text, const EventCallback& onPress) {
    button_ = new WButton(this, Rect(10, 20, 80, 35), onPress, String(text));
}

// Does nothing in a row built without a value text, so a derived editor with its own field must
// show its value itself, as the unit editor does.
void WParamRowWindow::showText(const String& text) {
    if (valueText_ != nullptr) valueText_->setText(text);
}

// The fill comes first because it covers the whole panel; drawn after the frame it would paint
// over the groove.
void WParamRowWindow::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
    style.drawGrooveFrame(context, Rect(0, 0, width(), height()), false);
}

// ---- Player selection ------------------------------------------------------------------------

WPlayerSelectWindow::WPlayerSelectWindow(WWindow* parent, const Point& position, const PlayerSelection& value,
                                         const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, true) {
    // The result is dropped: the call is made for its effect, before the row can post an event of
    // this type.
    PlayerChangedEvent::eventType();
    addButton("change", EventCallback(this, &WPlayerSelectWindow::openDialog));
    // Comes after the base constructor has made the value text, since the setter writes into it.
    setValue(value);
}

WPlayerSelectWindow::~WPlayerSelectWindow() = default;

// The text is built from the stored copy, so what the row shows and what value() returns change
// together.
void WPlayerSelectWindow::setValue(const PlayerSelection& value) {
    value_ = value;
    showText(playerSelectionText(value_));
}

// The dialog starts from the stored value. Result 4 is the accepting one; with another result the
// function returns before value_, the text or the callback is touched.
void WPlayerSelectWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WPlayerSelectDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    // The toolkit deletes the closed dialog at the next frame: take the value now.
    setValue(dialog->value());
    // The event is built after setValue, so it carries the new value. Its source must be this row:
    // the toolbar drops events whose window is not the row's editor.
    PlayerChangedEvent event(this, value_);
    postChange(event);
}

// ---- Qualified number ------------------------------------------------------------------------

WQualifiedNumberWindow::WQualifiedNumberWindow(WWindow* parent, const Point& position, const QualifiedNumber& value,
                                               const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, true) {
    NumberChangedEvent::eventType();
    addButton("change", EventCallback(this, &WQualifiedNumberWindow::openDialog));
    setValue(value);
}

WQualifiedNumberWindow::~WQualifiedNumberWindow() = default;

// Stores and shows the number but posts nothing; openDialog posts after calling it.
void WQualifiedNumberWindow::setValue(const QualifiedNumber& value) {
    value_ = value;
    showText(value_.toString());
}

// Follows the player row's order: run the dialog, leave on a result other than 4, store, then
// post. The toolbar accepts just a NumberChangedEvent from this kind of row, so the event class
// has to match.
void WQualifiedNumberWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WQualifiedNumberDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    setValue(dialog->value());
    NumberChangedEvent event(this, value_);
    postChange(event);
}

// ---- Set modifier ----------------------------------------------------------------------------

WSetModifierWindow::WSetModifierWindow(WWindow* parent, const Point& position, const StatModifier& value,
                                       const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, true) {
    ModifierChangedEvent::eventType();
    addButton("change", EventCallback(this, &WSetModifierWindow::openDialog));
    setValue(value);
}

WSetModifierWindow::~WSetModifierWindow() = default;

// The modifier's own toString() supplies the text, so its wording is changed there and not in the
// row.
void WSetModifierWindow::setValue(const StatModifier& value) {
    value_ = value;
    showText(value_.toString());
}

// The value is read from the dialog right after execute() returns, while the dialog still exists;
// nothing here deletes it.
void WSetModifierWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WSetModifierDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    setValue(dialog->value());
    ModifierChangedEvent event(this, value_);
    postChange(event);
}

// ---- Random range ----------------------------------------------------------------------------

WRandomWindow::WRandomWindow(WWindow* parent, const Point& position, const RandomRange& value,
                             const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, true) {
    RandomChangedEvent::eventType();
    addButton("change", EventCallback(this, &WRandomWindow::openDialog));
    setValue(value);
}

WRandomWindow::~WRandomWindow() = default;

// Also used by the toolbar to push a range in from outside, which is why it does not post.
void WRandomWindow::setValue(const RandomRange& value) {
    value_ = value;
    showText(value_.toString());
}

// The toolbar matches this row with RandomChangedEvent; another event class would be ignored there
// and the edit would not reach the toolbar's row.
void WRandomWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WRandomDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    setValue(dialog->value());
    RandomChangedEvent event(this, value_);
    postChange(event);
}

// ---- Quantity type ---------------------------------------------------------------------------

WQuantityTypeWindow::WQuantityTypeWindow(WWindow* parent, const Point& position, const QuantityType& value,
                                         const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, true) {
    TypeChangedEvent::eventType();
    addButton("change", EventCallback(this, &WQuantityTypeWindow::openDialog));
    setValue(value);
}

WQuantityTypeWindow::~WQuantityTypeWindow() = default;

// Replaces the whole quantity type, then rebuilds the text from it.
void WQuantityTypeWindow::setValue(const QuantityType& value) {
    value_ = value;
    showText(value_.toString());
}

// A dialog that closes with a result other than 4 leaves the row as it was, and the toolbar hears
// nothing. Otherwise the new type is stored before the event is built from it.
void WQuantityTypeWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WQuantityTypeDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    setValue(dialog->value());
    TypeChangedEvent event(this, value_);
    postChange(event);
}

// ---- Unit tag --------------------------------------------------------------------------------

WUnitSelectWindow::WUnitSelectWindow(WWindow* parent, const Point& position, const String& value,
                                     const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, false) {
    // The edit box takes the place of the value text, which the base was told to leave out. Its
    // edits come to onTextEdited first, not straight to the toolbar.
    editBox_ =
        new WEditBox(this, Rect(5, 3, width() - 5, 18), value, EventCallback(this, &WUnitSelectWindow::onTextEdited));
    addButton("list...", EventCallback(this, &WUnitSelectWindow::openDialog));
    // Must follow the creation of the edit box, because setText uses editBox_ without a null
    // check. Called from the constructor, it runs this class's own override.
    setText(value);
}

WUnitSelectWindow::~WUnitSelectWindow() = default;

void WUnitSelectWindow::setText(const String& text) {
    value_ = text;
    editBox_->setText(text);
}

// The box's event is not passed on as it is: it would name the box as its source, and the toolbar
// accepts only the row itself. The text is read back from the box and a new event is posted in the
// row's name.
void WUnitSelectWindow::onTextEdited(TextChangedEvent*) {
    value_ = editBox_->getText();
    TextChangedEvent event(this, value_, 0, 0.0f, 0);
    postChange(event);
}

// Opens on the last finished edit or picked tag. A picked tag is written back into the edit box,
// then posted as the same event class as typed text, so the toolbar handles both alike.
void WUnitSelectWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WUnitSelectDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    setText(dialog->value());
    TextChangedEvent event(this, value_, 0, 0.0f, 0);
    postChange(event);
}

// ---- Location --------------------------------------------------------------------------------

WLocationWindow::WLocationWindow(WWindow* parent, const Point& position, const String& value,
                                 const EventCallback& onChange)
    : WParamRowWindow(parent, position, onChange, true) {
    addButton("change", EventCallback(this, &WLocationWindow::openDialog));
    setText(value);
}

WLocationWindow::~WLocationWindow() = default;

// The name is its own display text, so it is shown without conversion.
void WLocationWindow::setText(const String& text) {
    value_ = text;
    showText(value_);
}

// Posts a TextChangedEvent, like the unit row; the toolbar tells the two apart by the row's type
// and stores the text as the zone name.
void WLocationWindow::openDialog(ButtonPressEvent*) {
    auto* dialog = new WLocationDialog(dialogParent(*this), value_);
    if (dialog->execute() != 4) return;
    setText(dialog->value());
    TextChangedEvent event(this, value_, 0, 0.0f, 0);
    postChange(event);
}
