#pragma once
// What the tests of the level's mission dialogs share: presses with any
// button, buttons found by label and drop-list entries chosen by click.

#include <string>

#include "editor/tests/EditorFixture.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WWindowManager.h"

namespace editortest {

class MissionDialogTest : public EditorTest {
protected:
    /// A press and release of the button at a point of the window.
    void pressWith(WWindow* window, std::uint8_t button, Point at) {
        const Point origin = window->screenOrigin();
        const Point screen(origin.x + at.x, origin.y + at.y);
        MouseMoveEvent move(screen.x, screen.y, 0, 0);
        manager.evtMouseMove(&move);
        MousePressEvent press(screen.x, screen.y, button, 0, 0);
        manager.evtMousePress(&press);
        MouseReleaseEvent release(screen.x, screen.y, button, 0, 0);
        manager.evtMouseRelease(&release);
        flushEvents();
    }
    void pressWith(WWindow* window, std::uint8_t button) {
        pressWith(window, button, Point(window->width() / 2, window->height() / 2));
    }
    static WButton* buttonLabelled(WWindow* dialog, const char* label) {
        for (WWindow* child = dialog->firstChild(); child != nullptr; child = child->next())
            if (auto* button = dynamic_cast<WButton*>(child);
                button != nullptr && dialogtest::text(button->label()) == label)
                return button;
        return nullptr;
    }
    void press(WWindow* dialog, const char* label) {
        WButton* button = buttonLabelled(dialog, label);
        ASSERT_NE(button, nullptr) << label;
        click(button);
        flushEvents();
    }
    /// Opens the list and clicks the entry with the label.
    void chooseEntry(WPullDownList* list, const std::string& label) {
        click(list->button());
        flushEvents();
        WPullDown* drop = list->dropWindow();
        ASSERT_NE(drop, nullptr);
        for (WWindow* child = drop->firstChild(); child != nullptr; child = child->next()) {
            auto* item = dynamic_cast<WPullDownItem*>(child);
            if (item == nullptr || dialogtest::text(item->itemText()) != label) continue;
            click(item);
            flushEvents();
            manager.flushDeletes();
            return;
        }
        FAIL() << "no entry " << label;
    }
};

}  // namespace editortest
