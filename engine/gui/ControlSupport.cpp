#include "engine/gui/ControlSupport.h"

#include <string>

#include "engine/font/Font.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WWindow.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "engine/time/TimeManager.h"

namespace controls {

namespace {
/// Owner key of a sound that belongs to no object.
constexpr std::int32_t kNoOwner = -1;
/// Any category but speech plays at the effects volume.
constexpr std::int32_t kEffectsCategory = 0;

std::function<void(const String&)>& soundObserver() {
    static std::function<void(const String&)> observer;
    return observer;
}

}  // namespace

namespace {

/// Calls f on each shown window inside the box, in tree order; a box run
/// inside it (a question over it) is its own and is skipped.
template <typename F>
void forEachShownIn(WWindow& window, F&& f) {
    for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
        if (!child->isVisible() || child->hasState(WWindow::kOnModalList)) continue;
        f(*child);
        forEachShownIn(*child, f);
    }
}

/// The box is open and still waits for its answer.
bool stillOpen(WWindow& box) { return !box.hasState(WWindow::kDeletePending) && box.modalRunning(); }

}  // namespace

bool isScreen(const WWindow& window) {
    const WWindow* root = &window;
    while (root->parent() != nullptr) root = root->parent();
    const Point at = window.screenOrigin();
    const bool covers =
        at.x <= 0 && at.y <= 0 && at.x + window.width() >= root->width() && at.y + window.height() >= root->height();
    return covers || (window.width() >= kSmallestScreenWidth && window.height() >= kSmallestScreenHeight);
}

WWindow* boxAround(WWindow& field) {
    for (WWindow* at = field.parent(); at != nullptr; at = at->parent()) {
        // The fields of a screen (a chat line in the game) keep their own Tab and Return.
        if (at->hasState(WWindow::kInModalLoop) && at->modalRunning()) return isScreen(*at) ? nullptr : at;
    }
    return nullptr;
}

std::vector<WWindow*> fieldsOf(WWindow& box) {
    std::vector<WWindow*> fields;
    forEachShownIn(box, [&fields](WWindow& w) {
        if (dynamic_cast<WEditBox*>(&w) != nullptr) fields.push_back(&w);
    });
    return fields;
}

bool editNextField(WWindow& field, bool backwards) {
    WWindow* box = boxAround(field);
    if (box == nullptr || !stillOpen(*box)) return false;
    const std::vector<WWindow*> fields = fieldsOf(*box);
    if (fields.size() < 2) return false;
    std::size_t at = 0;
    while (at < fields.size() && fields[at] != &field) ++at;
    const std::size_t n = fields.size();
    // From a window that is no field of the box, Tab starts at the first.
    const std::size_t next = at == n ? (backwards ? n - 1 : 0) : backwards ? (at + n - 1) % n : (at + 1) % n;
    static_cast<WEditBox*>(fields[next])->startEditing();
    return true;
}

bool escapeDroppedTypedText(WWindow& screen) {
    bool dropped = false;
    forEachShownIn(screen, [&dropped](WWindow& w) {
        if (auto* field = dynamic_cast<WEditBox*>(&w)) dropped = field->takeDroppedByEscape() || dropped;
    });
    return dropped;
}

bool pressDefaultButton(WWindow& box) {
    if (!stillOpen(box) || isScreen(box) || fieldsOf(box).size() < 2) return false;
    WButton* found = nullptr;
    forEachShownIn(box, [&found](WWindow& w) {
        auto* button = dynamic_cast<WButton*>(&w);
        if (found == nullptr && button != nullptr && button->isDefault && button->isEnabled()) found = button;
    });
    if (found == nullptr) return false;
    found->press();
    return true;
}

Style& styleOf(const WWindow& window) {
    if (window.style() != nullptr) return *window.style();
    static Style* defaults = new Style();  // never released: outlives every window
    return *defaults;
}

String fittedText(Font* font, const String& text, std::int32_t width) {
    if (font == nullptr || font->textSize(text).x <= width) return text;
    const std::string whole(text.c_str(), text.length());
    const auto cut = [&whole](std::size_t kept) {
        String shown(whole.c_str(), static_cast<std::uint32_t>(kept));
        shown += "...";
        return shown;
    };
    // Rows draw this every frame and a name may run to hundreds of letters:
    // the longest start that fits with its dots, found by halves.
    std::size_t fits = 0;
    std::size_t tooLong = whole.size();
    if (font->textSize(cut(0)).x > width) return String();
    while (tooLong - fits > 1) {
        const std::size_t middle = fits + (tooLong - fits) / 2;
        if (font->textSize(cut(middle)).x <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    return cut(fits);
}

void playSound(const String& name) {
    if (name.empty()) return;
    if (soundObserver()) soundObserver()(name);
    soundManager().play(kNoOwner, name, false, kEffectsCategory);
}

void setSoundObserverForTests(std::function<void(const String&)> observer) { soundObserver() = std::move(observer); }

void stopTimer(RepeatTimer& timer) {
    timer.stop();
    timer.period = 0;
    timer.repeat = 0;
    timer.due = 0;
}

void restartTimer(RepeatTimer& timer, unsigned periodMs, bool repeating) {
    // A record entered twice would fire twice per period.
    timer.stop();
    timer.start(periodMs, repeating);
}

}  // namespace controls
