#pragma once
// What the tests of the row editors and their dialogs share: the dialog
// tests' scripted window manager, a receiver that keeps a copy of every
// event the editors post, and helpers that click, double-click and type the
// way a user does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/window/MouseEvent.h"

namespace toolbartest {

using dialogtest::text;

/// Keeps a copy of every event it is sent.
class EventRecorder : public EventHandler {
public:
    void take(Event* event) { events.push_back(event->clone()); }
    EventCallback callback() { return EventCallback(this, &EventRecorder::take); }
    template <typename E>
    const E* only() const {
        if (events.size() != 1) return nullptr;
        return dynamic_cast<const E*>(events.front().get());
    }

    std::vector<std::unique_ptr<Event>> events;
};

class ToolbarTest : public dialogtest::DialogTest {
public:
    /// Every scripted step ran: a dialog that closed early leaves steps behind.
    ~ToolbarTest() override { EXPECT_TRUE(loop.script.empty()) << loop.script.size() << " steps never ran"; }

    /// The top modal window as a T, or null.
    template <typename T>
    T* top() {
        return dynamic_cast<T*>(manager.topModal());
    }
    /// The first button below the window with that label.
    static WButton* button(WWindow* window, const std::string& label) {
        for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
            if (auto* b = dynamic_cast<WButton*>(child); b != nullptr && text(b->label()) == label) return b;
            if (WButton* found = button(child, label)) return found;
        }
        return nullptr;
    }
    void clickButton(WWindow* window, const std::string& label) {
        WButton* b = button(window, label);
        ASSERT_NE(b, nullptr) << label;
        click(b);
    }
    /// A left press, release and double click in the middle of the window.
    void doubleClick(WWindow* window) {
        click(window);
        const Point origin = window->screenOrigin();
        MouseDoubleEvent event(origin.x + window->width() / 2, origin.y + window->height() / 2, 1, 0, 0);
        manager.evtMouseDouble(&event);
    }
    /// Types the text into the box and presses Enter.
    void type(WEditBox* box, const std::string& typed) {
        box->startEditing();
        for (const char c : typed) {
            key(keyCodeOf(c), static_cast<std::uint8_t>(c));
        }
        key(dialogtest::kEnter);
    }
    /// The key code of a character's key: punctuation codes are not their characters.
    static std::uint8_t keyCodeOf(char c) {
        switch (c) {
            case '-':
                return 0xBD;
            case '.':
                return 0xBE;
            case '/':
                return 0xBF;
            default:
                return static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    static void flush() {
        while (eventManager()._flushEvents()) {
        }
    }

    EventRecorder recorder;
};

}  // namespace toolbartest
