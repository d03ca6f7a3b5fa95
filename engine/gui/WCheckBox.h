#pragma once
// Check boxes: WCheckBox (a sunken box with a check mark and a centred
// label), WImageCheckBox (two images, clicks only on opaque pixels) and
// WGroupBox, a filled panel whose direct check boxes act as radio buttons.

#include <cstdint>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WindowEvent.h"
#include "engine/object/Ref.h"

class Image;
class WText;

/// A check box changed by the user (or by setChecked with notify).
class CheckBoxChangeEvent final : public WindowEvent {
public:
    CheckBoxChangeEvent(WWindow* box, bool checked) : WindowEvent(box), checked(checked) {}
    /// The type "checkbox change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<CheckBoxChangeEvent>(*this); }

    bool checked;
};

class WCheckBox : public WWindow {
public:
    WCheckBox(WWindow* parent, const Rect& rect, const EventCallback& onChange, const String& text, bool checked);
    ~WCheckBox() override;

    void draw(DrawContext& context) override;
    /// The label's text.
    void setText(const String& text) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    /// The label covers the box right of the check mark at every size, also when the box is placed after it was made.
    void onResized(const Point& size) override;

    /// Nothing when unchanged; with notify, posts the change and tells a
    /// group box parent; repaints.
    void setChecked(bool checked, bool notify);
    bool isChecked() const { return checked_; }
    bool isPressed() const { return pressed_; }
    WText* label() const { return label_; }
    /// Where the check mark is drawn, in the box's coordinates.
    static constexpr Rect kTickArea = Rect(5, 3, 16, 15);
    /// Where a box of the size lays its label: right of the check mark.
    static Rect labelRoom(const Point& size);

    String checkSound;
    String uncheckSound;

protected:
    /// Posts the state and, in a group box, makes this box its checked one.
    void notifyChange();

    WText* label_;
    bool pressed_ = false;
    EventCallback onChange_;
    bool checked_;
};

class WImageCheckBox : public WCheckBox {
public:
    /// Sized by the checked image when it loads.
    WImageCheckBox(WWindow* parent, const Point& position, const EventCallback& onChange,
                   const String& uncheckedImageName, const String& checkedImageName, bool checked);
    ~WImageCheckBox() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Inside the box and on a pixel of the checked image with alpha above 10.
    bool contains(const Point& point) const override;

private:
    Ref<Image> checkedImage_;
    Ref<Image> uncheckedImage_;
};

class WGroupBox : public WWindow {
public:
    WGroupBox(WWindow* parent, const Rect& rect);
    ~WGroupBox() override;

    void draw(DrawContext& context) override;
    /// Unchecks the previous box (silently) and checks this one.
    virtual void selectCheckBox(WCheckBox* box);
    WCheckBox* current() const { return current_; }
    /// A box that goes stops being the checked one.
    void forgetCheckBox(const WCheckBox* box);
    /// A box that leaves the group (closed, moved elsewhere) stops being the checked one.
    void removeChild(WWindow* child) override;

    /// The type "groupbox change" (registered; nothing posts it).
    static int changeEventType();

private:
    WCheckBox* current_ = nullptr;
};
