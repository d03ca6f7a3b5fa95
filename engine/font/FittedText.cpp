/*
 * Shortens a text by dropping one trailing character at a time and remeasuring it with the dots;
 * if even the dots alone are too wide, the result is empty.
 */
#include "engine/font/FittedText.h"

#include <string>

#include "engine/font/Font.h"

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
