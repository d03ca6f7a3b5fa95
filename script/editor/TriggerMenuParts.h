#pragma once
// What the trigger editor's dialogs share: their list items, the button
// column and the frame around a list.

#include <cstdint>
#include <vector>

#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WListBox.h"
#include "engine/style/Style.h"

namespace triggermenu {

inline constexpr std::int32_t kItemHeight = 18;

/// A button 100 by 20 whose right edge is 10 pixels inside the dialog's.
inline WButton* columnButton(WWindow* dialog, std::int32_t top, const EventCallback& onPress, const char* label) {
    const std::int32_t w = dialog->width();
    return new WButton(dialog, Rect(w - 110, top, w - 10, top + 20), onPress, String(label));
}

/// "Ok" in the dialog's bottom right corner.
inline WButton* okButton(WWindow* dialog) {
    const std::int32_t w = dialog->width();
    const std::int32_t h = dialog->height();
    return new WButton(dialog, Rect(w - 110, h - 30, w - 10, h - 10), EventCallback(dialog, &WWindow::closeOk),
                       String("Ok"));
}

/// One item per text; a double click runs onActivate.
inline void fillList(WListBox* list, const std::vector<String>& texts, const EventCallback& onActivate) {
    std::vector<WListItem*> items;
    items.reserve(texts.size());
    for (const String& text : texts)
        items.push_back(
            new WStdItem(Point(0, kItemHeight), nullptr, text, EventCallback(), onActivate, true, 0, false));
    list->setItems(items);
}

inline void drawListFrame(WWindow& dialog, DrawContext& context, const Rect& r) {
    controls::styleOf(dialog).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

}  // namespace triggermenu
