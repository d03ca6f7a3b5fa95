#pragma once
// The tutor pop-up as far as the game uses it yet: one text over the game
// view (a trigger's world text, the help page), closed by a click or a key.
// There is one at a time; a new text replaces the open one. Its close tells
// the triggers that wait on a text that it has been read.

#include "engine/gui/WWindow.h"
#include "engine/string/String.h"

class WTextList;

class WTutor : public WWindow {
public:
    static constexpr Point kSize{480, 300};

    /// Closes the open tutor and opens one with the text, centred on the parent.
    static WTutor* open(WWindow* parent, const String& text);
    /// The open tutor, or null.
    static WTutor* openTutor();

    ~WTutor() override;

    const String& text() const { return text_; }

    void draw(DrawContext& context) override;
    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onClose() override;

private:
    WTutor(WWindow* parent, const String& text);
    /// Runs once: at the close, or at the deletion of a tutor never closed.
    void tearDown();

    String text_;
    WTextList* lines_ = nullptr;
    bool tornDown_ = false;
};
