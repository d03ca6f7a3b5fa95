/*
 * Shows a small picture with four accuracy buttons and closes after a choice or a press on the
 * window itself. Each button carries its percentage as its id, which onChoice reads back and hands
 * to the game world view before closing.
 */
#include "game/gui/screens/WAccuracy.h"

#include "engine/gui/WButton.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WSquadMember.h"

namespace {

struct AccuracyChoice {
    const char* label;
    std::int32_t value;
    Rect rect;
};

// Each row starts 14 below the last, at 10, 24, 38 and 52.
const AccuracyChoice kAccuracyChoices[] = {
    {"95%", 95, Rect(6, 10, 38, 23)},
    {"66%", 66, Rect(6, 24, 38, 37)},
    {"33%", 33, Rect(6, 38, 38, 51)},
    {"1%", 1, Rect(6, 52, 38, 65)},
};

constexpr std::int32_t kAccuracyClosed = 16;

}  // namespace

WAccuracy::WAccuracy(WWindow* parent, const Point& position) : WPicture(parent, position, String("gui/back/accuracy")) {
    captureMouseKeepHover();
    for (const AccuracyChoice& choice : kAccuracyChoices) {
        const Color bytes = accuracyColor(choice.value);
        const ColorVector colour(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f);
        auto* button = new WButton(this, choice.rect, EventCallback(this, &WAccuracy::onChoice),
                                   style() != nullptr ? style()->font_consoleOutline : nullptr, String(choice.label),
                                   false, colour, Style::kCentred, false);
        button->id = choice.value;
    }
}

WAccuracy::~WAccuracy() = default;

// Closes without changing the accuracy; returning true reports the press as handled.
bool WAccuracy::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    tryClose(kAccuracyClosed);
    return true;
}

void WAccuracy::onChoice(ButtonPressEvent* event) {
    // A missing event or source gives -1, which skips the setting but still closes the window.
    const std::int32_t value = event != nullptr && event->source != nullptr ? event->source->id : -1;
    if (value >= 0) {
        if (WGameWorld* view = WGameBar::view()) view->setSentryAccuracy(static_cast<std::uint32_t>(value));
    }
    tryClose(kAccuracyClosed);
}
