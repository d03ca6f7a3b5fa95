#pragma once
// What the level editor's mission dialogs share: the mission's text keys,
// sorted, each once; and the sunken frame around a list.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/gui/ControlSupport.h"
#include "engine/style/Style.h"
#include "game/world/World.h"

namespace missiondialogs {

/// Every key of the World's mission texts in sorted order, without repeats.
inline std::vector<String> sortedTextKeys() {
    std::vector<String> keys;
    if (theWorld == nullptr) return keys;
    theWorld->speechTexts.keys(keys);
    std::sort(keys.begin(), keys.end(), [](const String& a, const String& b) { return a.compare(b) < 0; });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

/// "<prefix><n>", as the dialogs number their rows.
inline String numbered(const char* prefix, std::int32_t n) {
    String out;
    out.format("%s%d", prefix, static_cast<int>(n));
    return out;
}

/// The style's sunken frame two pixels outside the rectangle.
inline void drawFrameAround(const WWindow& window, DrawContext& context, const Rect& r) {
    controls::styleOf(window).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

}  // namespace missiondialogs
