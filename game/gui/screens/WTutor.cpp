#include "game/gui/screens/WTutor.h"

#include "common/TriggerActionState.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"

namespace {

WTutor*& theOpenTutor() {
    static WTutor* tutor = nullptr;
    return tutor;
}

/// The text's margin inside the panel.
constexpr std::int32_t kTutorMargin = 12;

}  // namespace

WTutor* WTutor::open(WWindow* parent, const String& text) {
    if (WTutor* previous = theOpenTutor()) {
        // The old text goes, but a trigger that has just shown this one still waits on it.
        const bool closed = textPopupClosed();
        previous->close(16);
        textPopupClosed() = closed;
    }
    return new WTutor(parent, text);
}

WTutor* WTutor::openTutor() { return theOpenTutor(); }

WTutor::WTutor(WWindow* parent, const String& text) : WWindow(parent, Rect(0, 0, kSize.x, kSize.y)), text_(text) {
    Font* font = style() != nullptr ? style()->font_console : nullptr;
    lines_ =
        new WTextList(this, Rect(kTutorMargin, kTutorMargin, kSize.x - kTutorMargin, kSize.y - kTutorMargin), font);
    lines_->setText(text);
    if (parent != nullptr) centreInParent();
    theOpenTutor() = this;
    focus();
}

WTutor::~WTutor() { tearDown(); }

void WTutor::onClose() { tearDown(); }

void WTutor::tearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    if (theOpenTutor() == this) theOpenTutor() = nullptr;
    textPopupClosed() = true;
}

void WTutor::draw(DrawContext& context) {
    const Rect all(0, 0, width(), height());
    context.rect(all, Color(30, 40, 30, 255), 1, nullptr);
    context.rect(all, Color(120, 200, 120, 255), 0, nullptr);
}

bool WTutor::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    close(16);
    return true;
}

bool WTutor::onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t modifiers) {
    // A key held since before the text came is no answer to it.
    if ((modifiers & keymod::kAutoRepeat) == 0) close(16);
    return true;
}
