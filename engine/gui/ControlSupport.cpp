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
