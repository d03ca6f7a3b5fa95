#pragma once
// Finding what a person sees on the screen, from the window manager's root:
// the topmost shown window of a type, a button by its label, and the file
// dialog's name typed in and confirmed with the mouse and the keys.

#include <cstdint>
#include <string>

#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/tests/DialogFixture.h"

namespace dialogtest {

/// The topmost shown window of the type under the window, the last child first.
template <class T>
T* topmostShown(WWindow& under) {
    for (WWindow* child = under.lastChild(); child != nullptr; child = child->previous()) {
        if (!child->isVisible()) continue;
        if (T* below = topmostShown<T>(*child)) return below;
        if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    return nullptr;
}

/// The shown button with the label under the window, or null.
inline WButton* buttonLabelled(WWindow& under, const std::string& label) {
    for (WWindow* child = under.firstChild(); child != nullptr; child = child->next()) {
        auto* button = dynamic_cast<WButton*>(child);
        if (button != nullptr && button->isVisible() && text(button->label()) == label) return button;
        if (WButton* below = buttonLabelled(*child, label)) return below;
    }
    return nullptr;
}

/// In the file dialog shown: clicks its name box, types the name over what
/// the box held (End, then Backspace) and clicks the button.
inline void typeNameAndPress(DialogTest& test, const std::string& name, const char* button) {
    constexpr std::uint8_t kEnd = 31;
    constexpr std::uint8_t kBackspace = 8;
    auto* dialog = topmostShown<WFileDialog>(*test.manager.root());
    ASSERT_NE(dialog, nullptr) << "no file dialog";
    test.click(dialog->nameBox());
    test.key(kEnd);
    for (int i = 0; i < 40; ++i) test.key(kBackspace);
    for (const char c : name) test.key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
    WButton* pressed = buttonLabelled(*dialog, button);
    ASSERT_NE(pressed, nullptr) << button;
    test.click(pressed);
}

}  // namespace dialogtest
