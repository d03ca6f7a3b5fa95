// The edit boxes' clipboard through SDL on a private X server: a copy from
// one box pastes into another. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/WEditBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/window/KeyEvent.h"
#include "platform/window/Window.h"
#include "platform/window/tests/RealWindow.h"

namespace {

TEST(EditBoxSmokeTest, aCopyInOneBoxPastesIntoAnotherThroughTheRealClipboard) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl) << platform::windowBackendNote();
    {
        // The X clipboard belongs to a window.
        auto window = platform::makeNativeWindow(platform::WindowBackend::Sdl);
        ASSERT_TRUE(window->create("clipboard"));
        WWindowManager manager(nullptr, nullptr);
        manager.setSize(Point(300, 100));
        auto* from = new WEditBox(&manager, Rect(0, 0, 100, 20), String("caf\xE9 au lait"), EventCallback());
        auto* to = new WEditBox(&manager, Rect(0, 40, 100, 60), String(), EventCallback());
        from->startEditing();
        KeyPressEvent copy(0, 0, 'C', 0x0008);
        manager.evtKeyPress(&copy);
        from->stopEditing();
        EXPECT_EQ(platform::clipboardText(platform::WindowBackend::Sdl), "caf\xE9 au lait");
        to->startEditing();
        KeyPressEvent paste(0, 0, 'V', 0x0008);
        manager.evtKeyPress(&paste);
        EXPECT_STREQ(to->getText().c_str(), "caf\xE9 au lait");
        window->destroy();
    }
}

}  // namespace
