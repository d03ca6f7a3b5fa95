// The trigger list over the starter skirmish's triggers, the property dialog
// of one of its actions and the live trigger view as a user sees them: the
// application on the starter data, full screen in a real window through SDL
// on a private X server, read back from the server's screen. Skipped where no
// Xvfb is installed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "script/TriggerFile.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "script/WLiveTriggerMenu.h"
#include "script/editor/WTriggerMenu.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

using TriggerScreen = apptest::ServerScreen;

class TriggerEditorSmokeTest : public apptest::AppFixture {
protected:
    bool start() { return apptest::startFullScreen(app, drive, QEL_STARTER_DATA); }
    /// Draws frames until the server shows the colour at the point, after a
    /// few frames that let a window just closed or opened reach the server.
    bool waitForScreen(Point probe, std::uint32_t colour, TriggerScreen& screen) {
        for (int settle = 0; settle < 5; ++settle) {
            apptest::drawFrame(app);
            platform::sleepMs(20);
        }
        return apptest::waitForServerScreen(
            app, probe, [colour](std::uint32_t pixel) { return pixel == colour; }, screen);
    }
    Style& style() { return *app.windowManager()->style(); }
    std::uint32_t colourOf(const ColorVector& colour) { return Style::toColor(colour).word() & 0xFFFFFF; }

    GameApplication app;
};

TEST_F(TriggerEditorSmokeTest, theListThePropertyDialogAndTheLiveViewShowTheirFramesListsAndRows) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());
    ASSERT_NE(theWorld, nullptr);
    registerTriggerProperties();
    ASSERT_TRUE(triggerfile::load(String("editor/triggers/skirmish.trg"), theWorld->triggers));
    const std::vector<Trigger*> triggers = theWorld->triggers.getTriggers();
    ASSERT_FALSE(triggers.empty());
    const std::uint32_t face = colourOf(style().color_panelFace);
    const std::uint32_t title = colourOf(style().color_titlebarFill);

    // The trigger list at (50, 50)-(750, 550): title bar, buttons, one row per trigger.
    auto* menu = new WTriggerMenu(app.windowManager()->root(), Rect(50, 50, 750, 550), theWorld->triggers);
    TriggerScreen screen;
    ASSERT_TRUE(waitForScreen(Point(50 + 700 - 60, 50 + 220), face, screen));
    EXPECT_EQ(screen.at(60, 58), title);
    for (const int top : {30, 60, 90, 120, 160, 190, 230, 260})
        EXPECT_GE(screen.colours(Rect(50 + 590, 50 + top, 50 + 690, 50 + top + 20)), 2u) << top;
    const int rows = static_cast<int>(std::min<std::size_t>(triggers.size(), 20));
    for (int row = 0; row < rows; ++row)
        EXPECT_GE(screen.colours(Rect(64, 82 + 18 * row, 200, 96 + 18 * row)), 2u) << "row " << row;
    menu->close(4);
    app.windowManager()->flushDeletes();

    // The property dialog of the first action found: class list and toolbar rows.
    TriggerProperty* action = nullptr;
    for (Trigger* trigger : triggers)
        if (action == nullptr && !trigger->getActions().empty()) action = trigger->getActions().front();
    ASSERT_NE(action, nullptr);
    auto* property = new WEditTriggerPropertyMenu(app.windowManager()->root(), Rect(50, 50, 750, 550),
                                                  cloneTriggerProperty(*action), true);
    ASSERT_FALSE(property->toolBar()->params().empty());
    ASSERT_TRUE(waitForScreen(Point(50 + 700 - 60, 50 + 300), face, screen));
    EXPECT_EQ(screen.at(60, 58), title);
    EXPECT_GE(screen.colours(Rect(62, 82, 300, 98)), 2u) << "the class list shows the class";
    EXPECT_GE(screen.colours(Rect(62, 112, 600, 300)), 3u) << "the toolbar shows rows";
    delete property->getProperty();
    property->close(4);
    app.windowManager()->flushDeletes();

    // The live trigger view at (0, 0)-(400, 550).
    auto* live = new WLiveTriggerMenu(app.windowManager()->root());
    ASSERT_EQ(live->listBox()->items().size(), triggers.size());
    ASSERT_TRUE(waitForScreen(Point(200, 540), face, screen));
    EXPECT_EQ(screen.at(10, 8), title);
    EXPECT_GE(screen.colours(Rect(12, 32, 200, 46)), 2u) << "the first trigger's row";
    live->close(4);

    theWorld->triggers.clear();
    app.uninit();
}

}  // namespace
