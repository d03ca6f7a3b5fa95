/*
 * Draws check boxes and turns mouse input into state changes, with a variant made of two images
 * and a panel that keeps one of its boxes checked. A left press captures the mouse, moves then
 * track whether the pointer is still inside, and a release inside flips the state and calls
 * notifyChange. That posts to the owner first and then tells a group parent, which silently
 * unchecks its previous box. The group holds a plain pointer to its checked box, so a box that
 * dies or leaves has to be cleared from it.
 */
#include "engine/gui/WCheckBox.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"

int CheckBoxChangeEvent::eventType() {
    static const int index = registerEventType("checkbox change");
    return index;
}

// ---- WCheckBox -------------------------------------------------------------------

WCheckBox::WCheckBox(WWindow* parent, const Rect& rect, const EventCallback& onChange, const String& text, bool checked)
    : WWindow(parent, rect), label_(nullptr), onChange_(onChange), checked_(checked) {
    CheckBoxChangeEvent::eventType();
    label_ = new WText(this, labelRoom(Point(width(), height())), text, Style::kCentred);
}

Rect WCheckBox::labelRoom(const Point& size) {
    // Centred over the whole box, a label's first letters lay under the check mark.
    const std::int32_t left = kTickArea.right + 1;
    // The right edge is held at the left one or beyond: a box 100 wide gives a room from 17 to
    // 100, one 10 wide an empty room from 17 to 17.
    return Rect(left, 0, std::max(left, size.x), size.y);
}

WCheckBox::~WCheckBox() {
    // A group must not keep pointing at a box that is gone.
    if (auto* group = dynamic_cast<WGroupBox*>(parent())) group->forgetCheckBox(this);
}

void WCheckBox::setText(const String& text) { label_->setText(text); }

void WCheckBox::onResized(const Point& size) {
    // Made before the label on the way in: the constructor sizes it itself.
    if (label_ != nullptr) label_->setRect(labelRoom(size));
}

void WCheckBox::notifyChange() {
    CheckBoxChangeEvent event(this, checked_);
    onChange_.post(&event);
    // Comes after the post, so the previous box still counts as checked when the owner is told. A
    // click on the group's current box has just unchecked it, and selectCheckBox checks it again.
    if (auto* group = dynamic_cast<WGroupBox*>(parent())) group->selectCheckBox(this);
}

void WCheckBox::setChecked(bool checked, bool notify) {
    if (checked_ == checked) return;
    checked_ = checked;
    // A group calls with notify off, so the box it unchecks does not call back into selectCheckBox
    // and get checked again.
    if (notify) notifyChange();
    invalidate();
}

bool WCheckBox::onMousePress(const Point&, std::uint8_t button, std::uint16_t) {
    if (button != controls::kLeftButton) return true;
    controls::playSound(checked_ ? uncheckSound : checkSound);
    captureMouse();
    pressed_ = true;
    invalidate();
    return true;
}

bool WCheckBox::onMouseMove(const Point& point, std::uint16_t) {
    if (!hasWindowFlag(kCaptured)) return true;
    // Dragging out lifts the pressed look and dragging back in restores it.
    pressed_ = contains(point);
    invalidate();
    return true;
}

bool WCheckBox::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t) {
    releaseMouse();
    if (button != controls::kLeftButton) return true;
    pressed_ = false;
    invalidate();
    if (contains(point)) {
        checked_ = !checked_;
        notifyChange();
    }
    return true;
}

void WCheckBox::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.drawSunkenFrame(context, Rect(0, 0, width(), height()), true);
    if (!checked_) return;
    const Color ink = Style::toColor(style.color_windowText);
    context.line(Point(5, 9), Point(8, 13), ink, nullptr);
    context.line(Point(8, 13), Point(15, 3), ink, nullptr);
    // The same two strokes again with the elbow one pixel lower, 14 instead of 13, which thickens
    // the mark.
    context.line(Point(5, 9), Point(8, 14), ink, nullptr);
    context.line(Point(8, 14), Point(15, 3), ink, nullptr);
}

// ---- WImageCheckBox ----------------------------------------------------------------

WImageCheckBox::WImageCheckBox(WWindow* parent, const Point& position, const EventCallback& onChange,
                               const String& uncheckedImageName, const String& checkedImageName, bool checked)
    : WCheckBox(parent, Rect(), onChange, String(), checked) {
    checkedImage_ = imageFormatManager().getImage(checkedImageName, true);
    uncheckedImage_ = imageFormatManager().getImage(uncheckedImageName, true);
    moveTo(position);
    if (checkedImage_) setSize(checkedImage_->size());
}

WImageCheckBox::~WImageCheckBox() = default;

bool WImageCheckBox::contains(const Point& point) const {
    if (!WWindow::contains(point) || !checkedImage_) return false;
    // The window can be larger than the image, so the point is tested against the image before a
    // pixel is read.
    if (point.x >= checkedImage_->width() || point.y >= checkedImage_->height()) return false;
    ImageLock lock(*checkedImage_);
    return checkedImage_->getPixel(point).a > 10;
}

void WImageCheckBox::draw(DrawContext& context) {
    // While held, the box previews what a release would give: an unchecked box shows the checked
    // image and the other way round. A release inside changes both flags together, so the picture
    // stays the same.
    Image* image = checked_ != pressed_ ? checkedImage_.get() : uncheckedImage_.get();
    if (image == nullptr) return;
    if (Palette* palette = image->palette()) {
        palette->resetShading();
        palette->setColorScale(color());
    }
    context.drawImage(image, Point(0, 0), nullptr, nullptr);
}

// ---- WGroupBox ------------------------------------------------------------------

WGroupBox::WGroupBox(WWindow* parent, const Rect& rect) : WWindow(parent, rect) { changeEventType(); }

WGroupBox::~WGroupBox() = default;

int WGroupBox::changeEventType() {
    static const int index = registerEventType("groupbox change");
    return index;
}

// Null clears the choice: the old box is unchecked and none takes its place.
void WGroupBox::selectCheckBox(WCheckBox* box) {
    if (current_ != nullptr && current_ != box) current_->setChecked(false, false);
    current_ = box;
    if (box != nullptr) box->setChecked(true, false);
}

void WGroupBox::forgetCheckBox(const WCheckBox* box) {
    if (current_ == box) current_ = nullptr;
}

void WGroupBox::removeChild(WWindow* child) {
    // The box keeps its own checked state; only the group's choice is cleared, until another box
    // is selected.
    if (child != nullptr && child == current_) current_ = nullptr;
    WWindow::removeChild(child);
}

void WGroupBox::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
}
