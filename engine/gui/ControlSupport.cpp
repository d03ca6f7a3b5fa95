#include "engine/gui/ControlSupport.h"

#include <string>

#include "engine/font/Font.h"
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

Style& styleOf(const WWindow& window) {
    if (window.style() != nullptr) return *window.style();
    static Style* defaults = new Style();  // never released: outlives every window
    return *defaults;
}

String fittedText(Font* font, const String& text, std::int32_t width) {
    if (font == nullptr || font->textSize(text).x <= width) return text;
    const String dots("...");
    std::string kept(text.c_str(), text.length());
    while (!kept.empty()) {
        kept.pop_back();
        String shown(kept.c_str(), static_cast<std::uint32_t>(kept.size()));
        shown += dots;
        if (font->textSize(shown).x <= width) return shown;
    }
    return String();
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
