#pragma once
// Single-line text fields: WEditBox edits the window's text with a caret, a
// selection, word movement, insert and overwrite modes and the clipboard, and
// reports a committed edit as a TextChangedEvent; WIntBox and WFloatBox hold
// one number, filter what is typed and rewrite the text in their format.
//
// Editing starts with the first left click (or startEditing), which takes the
// keyboard focus and the mouse capture and selects all; Enter, Tab or a left
// click outside commits and ends it; Escape or a right click outside restores
// the text editing started with.

#include <cstdint>
#include <utility>

#include "engine/event/EventCallback.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WindowEvent.h"
#include "engine/time/TimeManager.h"

/// A committed edit: the text of a plain box or the value of a number box,
/// and how editing ended (0 a click outside, 1 Enter, 2 Tab).
class TextChangedEvent final : public WindowEvent {
public:
    TextChangedEvent(WWindow* box, const String& text, std::int32_t intValue, float floatValue, std::int32_t commitKey)
        : WindowEvent(box), text(text), intValue(intValue), floatValue(floatValue), commitKey(commitKey) {}
    /// The type "text change".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<TextChangedEvent>(*this); }

    String text;
    std::int32_t intValue;
    float floatValue;
    std::int32_t commitKey;
};

class WEditBox : public WWindow {
public:
    // Flag bits.
    static constexpr std::uint8_t kSelecting = 0x01;
    static constexpr std::uint8_t kCaretShown = 0x02;
    static constexpr std::uint8_t kCommittedByTab = 0x04;
    static constexpr std::uint8_t kCommittedByEnter = 0x08;
    static constexpr std::uint8_t kInsertMode = 0x10;
    static constexpr std::int32_t kMargin = 2;
    static constexpr std::uint32_t kBlinkMs = 300;

    WEditBox(WWindow* parent, const Rect& rect, const String& text, const EventCallback& onTextChanged);
    ~WEditBox() override;

    void draw(DrawContext& context) override;
    bool onMouseMove(const Point& point, std::uint16_t modifiers) override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onMouseDouble(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// A text set from outside becomes the text to restore; nothing is posted.
    void onTextChanged() override;
    /// The text is placed again for the new width: a box made before its
    /// layout would otherwise keep the scroll it took at no width at all.
    void onResized(const Point& size) override;

    /// Turns the edited text into the box's value (nothing for a plain box).
    virtual void commit() {}
    /// Replaces a character that may not be typed by 0.
    virtual void filterChar(char& c);
    virtual void postTextChanged();

    void startEditing();
    void stopEditing();
    /// Whether an Escape since the last call dropped typed text (the owner
    /// of a chat line leaves only on an Escape that dropped nothing); clears it.
    bool takeDroppedByEscape() { return std::exchange(droppedByEscape_, false); }
    bool isEditing() const { return hasWindowFlag(kCaptured) && hasState(kInFocusPath); }
    /// Clamped to 1..10000 (a number box: from its longest value text up); a
    /// longer text is cut.
    void setMaxLength(std::int32_t maxLength);
    std::int32_t maxLength() const { return maxLength_; }
    const String& getText() const { return text(); }
    std::uint8_t flags() const { return flags_; }
    std::int32_t caretPos() const { return caretPos_; }
    std::int32_t anchorPos() const { return anchorPos_; }
    std::int32_t scrollOffset() const { return scrollOffset_; }
    const String& savedText() const { return savedText_; }
    /// A masked box shows each character as '*' (a password); the text itself
    /// is kept and posted as typed, but is never copied or cut.
    void setMasked(bool masked);
    bool isMasked() const { return masked_; }
    /// The text as drawn: the text, or one '*' per character when masked.
    String shownText() const;
    /// The character drawn at index i.
    char shownChar(std::int32_t i) const;

    void copy();
    void paste();
    void cut();
    /// Index of the character whose cell holds pixel x, or the length.
    std::int32_t charIndexAt(std::int32_t x) const;
    /// The start of the next word after i, or the length.
    std::int32_t wordRight(std::int32_t i) const;
    /// The first character of the word before i.
    std::int32_t wordLeft(std::int32_t i) const;

    void onCaretBlink(TimerTickEvent* event);

protected:
    /// The code-side text change of an edit: the restore point stays.
    void replaceText(const String& text);
    /// Caret and anchor back inside the text.
    void clampPositions();
    /// The commit key the flags give: 2 Tab, 1 Enter, 0 otherwise.
    std::int32_t commitKey() const;
    const EventCallback& onTextChangedCallback() const { return onTextChanged_; }
    void scrollForward(std::int32_t amount);
    void scrollBack(std::int32_t amount);
    /// The shortest limit setMaxLength gives: a committed value is rewritten
    /// whole, so the limit must hold the longest text the box writes.
    void setLeastMaxLength(std::int32_t least) { leastMaxLength_ = least; }

private:
    void commitAndNotify();
    /// Hands a press outside the box, after editing ended, to the window under it.
    void passPressOn(const Point& point, std::uint8_t button, std::uint16_t modifiers);
    void revert();
    bool insertChar(char c, std::int32_t position);
    void deleteCharAt(std::int32_t position);
    void deleteRange(std::int32_t a, std::int32_t b);
    void deleteSelection();
    bool hasSelection() const { return caretPos_ != anchorPos_; }
    std::int32_t advanceOf(char c) const;
    /// Width of the first count characters.
    std::int32_t textWidth(std::int32_t count) const;
    std::int32_t length() const { return static_cast<std::int32_t>(text().length()); }
    void updateCaretX();
    bool caretInside() const { return caretX_ >= 0 && caretX_ <= width() - 6; }
    void setFlag(std::uint8_t flag, bool on);

    std::uint8_t flags_ = kInsertMode;
    String savedText_;
    bool droppedByEscape_ = false;
    std::int32_t maxLength_ = 256;
    std::int32_t leastMaxLength_ = 1;
    EventCallback onTextChanged_;
    RepeatTimer caretTimer_;
    std::int32_t caretX_ = 0;
    std::int32_t scrollOffset_ = 0;
    std::int32_t caretPos_ = 0;
    std::int32_t anchorPos_ = 0;
    bool changingText_ = false;
    bool masked_ = false;
};

class WIntBox : public WEditBox {
public:
    WIntBox(WWindow* parent, const Rect& rect, std::int32_t value, const EventCallback& onTextChanged);
    ~WIntBox() override;

    /// The text read as a decimal integer (a sign, then digits; none give 0).
    void commit() override;
    /// '+', '-' and digits.
    void filterChar(char& c) override;
    void postTextChanged() override;

    /// Stores the value and shows it as "%d".
    void setValue(std::int32_t value);
    std::int32_t getValue() const { return value_; }

private:
    std::int32_t value_ = 0;
};

class WFloatBox : public WEditBox {
public:
    WFloatBox(WWindow* parent, const Rect& rect, float value, const EventCallback& onTextChanged);
    ~WFloatBox() override;

    /// The text read as a number with fraction and exponent; none gives 0.
    void commit() override;
    /// '+', '-', '.', digits and 'e'.
    void filterChar(char& c) override;
    void postTextChanged() override;

    /// Stores the value and shows it as "%1.5g".
    void setValue(float value);
    float getValue() const { return value_; }

private:
    float value_ = 0.0f;
};
