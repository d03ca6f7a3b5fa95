// The qualified-number dialog, the folder browser, the property toolbar and
// the inventory editor as a user sees them: the
// application on the starter data, full screen in a real window through SDL
// on a private X server, read back from the server's screen. Skipped where no
// Xvfb is installed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WInventoryWindow.h"
#include "game/gui/widgets/WParamDialogs.h"
#include "game/gui/widgets/WToolBar.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "script/TriggerProperty.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

using apptest::ServerScreen;

class ToolbarSmokeTest : public apptest::AppFixture {
protected:
    /// Starts the application on the starter data in a 1024 x 768 full screen,
    /// which the 1024 x 768 server shows pixel for pixel.
    bool start() { return apptest::startFullScreen(app, drive, QEL_STARTER_DATA); }
    /// Draws frames until the server shows the colour at the point (screen
    /// coordinates), then reads the whole screen.
    bool waitForScreen(Point probe, std::uint32_t colour, ServerScreen& screen) {
        return apptest::waitForServerScreen(
            app, probe, [colour](std::uint32_t pixel) { return pixel == colour; }, screen);
    }
    Style& style() { return *app.windowManager()->style(); }
    std::uint32_t colourOf(const ColorVector& colour) { return Style::toColor(colour).word() & 0xFFFFFF; }

    GameApplication app;
};

TEST_F(ToolbarSmokeTest, theQualifiedNumberDialogShowsItsFrameTheThreeChoicesAndTheNumBox) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl);

    auto* dialog = new WQualifiedNumberDialog(app.windowManager()->root(), QualifiedNumber{1, 5, 5});
    const std::uint32_t face = colourOf(style().color_panelFace);
    ServerScreen screen;
    // The empty space between the choices and the number labels.
    ASSERT_TRUE(waitForScreen(Point(100 + 170, 100 + 100), face, screen));
    ASSERT_EQ(screen.width, 1024);

    // The frame: the title bar with its title across the top, the face below it.
    EXPECT_EQ(screen.at(110, 108), colourOf(style().color_titlebarFill));
    EXPECT_GE(screen.colours(Rect(200, 100, 300, 116)), 2u);
    EXPECT_NE(screen.at(95, 200), face);
    // Each choice: a box with its label; the chosen one alone has its check mark.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(screen.colours(Rect(110 + 40, 160 + 30 * i + 3, 110 + 110, 160 + 30 * i + 17)), 2u) << i;
        EXPECT_EQ(screen.colours(Rect(110 + 4, 160 + 30 * i + 3, 110 + 16, 160 + 30 * i + 17)) > 1, i == 1) << i;
    }
    // "Num:" and its box, and nothing where "Min:" and its box would be.
    EXPECT_GE(screen.colours(Rect(100 + 175, 100 + 140, 100 + 218, 100 + 160)), 2u);
    EXPECT_GE(screen.colours(Rect(100 + 220, 100 + 140, 100 + 280, 100 + 160)), 2u);
    EXPECT_EQ(screen.colours(Rect(100 + 175, 100 + 110, 100 + 290, 100 + 130)), 1u);

    dialog->close(16);
    app.uninit();
}

TEST_F(ToolbarSmokeTest, theFolderBrowserShowsTheIconsAndNamesOfTheStarterSprites) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    auto* dialog = new WFolderBrowserDialog(app.windowManager()->root(), String("choose sprite"), String("sprites/"),
                                            String("sprites/"), String(".spr"));
    ASSERT_NE(dialog->folderIcon(), nullptr);
    ASSERT_NE(dialog->fileIcon(), nullptr);
    std::vector<std::string> names;
    for (WListItem* item : dialog->listBox()->items()) {
        const String& name = static_cast<WStdItem*>(item)->itemText();
        names.emplace_back(name.c_str(), name.length());
    }
    ASSERT_EQ(names, (std::vector<std::string>{"characters", "critters", "impactfx", "items", "misc", "robots",
                                               "catalogue", "catalogueTruck", "skirmisher"}));

    ServerScreen screen;
    const std::uint32_t face = colourOf(style().color_panelFace);
    ASSERT_TRUE(waitForScreen(Point(100 + 50, 100 + 24), face, screen));
    // The rows: 18 high from the list's top; the icon at (2, centred), the name after it.
    const Point list(105, 130);
    const Image* icon = dialog->folderIcon();
    const std::int32_t iconTop = (18 - icon->height() - 2) / 2;
    const auto iconRect = [&](int row) {
        return Rect(list.x + 2, list.y + 18 * row + iconTop, list.x + 2 + icon->width(),
                    list.y + 18 * row + iconTop + icon->height());
    };
    // The six folders show one picture, the files another, and each row its name.
    EXPECT_GE(screen.colours(iconRect(0)), 2u);
    for (int row = 1; row < 6; ++row)
        EXPECT_TRUE(screen.same(iconRect(0), Point(iconRect(row).left, iconRect(row).top))) << row;
    EXPECT_FALSE(screen.same(iconRect(0), Point(iconRect(6).left, iconRect(6).top)));
    for (int row = 0; row < 9; ++row) {
        const std::int32_t left = list.x + icon->width() + 6;
        EXPECT_GE(screen.colours(Rect(left, list.y + 18 * row + 2, left + 50, list.y + 18 * row + 16)), 2u) << row;
    }
    // Below the last row the list is empty.
    EXPECT_EQ(screen.colours(Rect(list.x + 2, list.y + 18 * 9 + 4, list.x + 150, list.y + 18 * 10)), 1u);

    dialog->close(16);
    app.uninit();
}

/// The rows a trigger property's describe pass makes for the trigger editor.
std::vector<ToolBarParam> triggerPropertyRows(const char* name) {
    std::vector<ToolBarParam> rows;
    for (const auto& prototype : triggerPropertyRegistry()) {
        if (prototype->getName() != name) continue;
        std::unique_ptr<TriggerProperty> property(cloneTriggerProperty(*prototype));
        property->describe(rows, false);
    }
    return rows;
}

/// The first row of the kind at or after the index; -1 when none.
std::int32_t firstRowOf(const std::vector<ToolBarParam>& rows, std::int32_t kind, std::size_t from = 0) {
    for (std::size_t i = from; i < rows.size(); ++i) {
        if (rows[i].type == kind) return static_cast<std::int32_t>(i);
    }
    return -1;
}

TEST_F(ToolbarSmokeTest, toolbarsOfATriggerPropertyAndAnItemShowTheirHeadingsAndEditorsInPlace) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());
    WWindow* root = app.windowManager()->root();

    // The trigger editor's compact toolbar: the rows gather in an untitled group 30 in.
    const std::vector<ToolBarParam> triggerRows = triggerPropertyRows("Quantity - Player");
    ASSERT_EQ(triggerRows.size(), 5u);
    ASSERT_EQ(triggerRows[0].type, ToolBarParam::PlayerSelect);
    auto* compact = new WToolBar(root, Rect(20, 20, 260, 600), EventCallback(), true);
    compact->setParameters(triggerRows, false);

    // The entity editor's wide toolbar over the starter Geiger counter, its second heading collapsed.
    Entity* counter = liveEntity(createEntityFromFile(String("entities/items/misc/geigerCounter.ent"), -1));
    ASSERT_NE(counter, nullptr);
    std::vector<ToolBarParam> itemRows;
    counter->describe(itemRows, false);
    counter->remove();
    ASSERT_EQ(itemRows.front().type, ToolBarParam::Section);
    const std::int32_t second = firstRowOf(itemRows, ToolBarParam::Section, 1);
    ASSERT_GT(second, 1);
    const std::int32_t third = firstRowOf(itemRows, ToolBarParam::Section, static_cast<std::size_t>(second) + 1);
    ASSERT_GT(third, second);
    auto* wide = new WToolBar(root, Rect(300, 20, 700, 760), EventCallback(), false);
    wide->setParameters(itemRows, false);
    auto* collapsed = static_cast<WPopupFrame*>(wide->params()[static_cast<std::size_t>(second)].editor);
    collapsed->collapse();

    ServerScreen screen;
    const std::uint32_t face = colourOf(style().color_panelFace);
    // Left of the untitled group only the strip's face shows.
    ASSERT_TRUE(waitForScreen(Point(20 + 10, 20 + 30), face, screen));

    // The player row's panel on the line below its label: group (30, 4), content (2, 17), top 3 + 15.
    const Point playerPanel(20 + 30 + 2, 20 + 4 + 17 + 3 + 15);
    EXPECT_EQ(compact->params()[0].editor->screenOrigin(), playerPanel);
    EXPECT_GE(screen.colours(Rect(playerPanel.x, playerPanel.y, playerPanel.x + 180, playerPanel.y + 40)), 3u);
    // Its label "Player:" ends at the right of the 113 pixels it takes.
    EXPECT_GE(screen.colours(Rect(20 + 32 + 77, 20 + 24, 20 + 32 + 117, 20 + 24 + 14)), 2u) << "the label";
    EXPECT_EQ(screen.colours(Rect(20 + 32 + 4, 20 + 24, 20 + 32 + 40, 20 + 24 + 14)), 1u);
    // The check box of the last row sits at the compact column, 40 in.
    const WWindow* box = compact->params()[4].editor;
    EXPECT_EQ(box->rect().left, 40);
    const Point boxAt = box->screenOrigin();
    EXPECT_GE(screen.colours(Rect(boxAt.x, boxAt.y, boxAt.x + 14, boxAt.y + 14)), 2u);

    // The wide toolbar: the first heading's bar across the strip, its first field beside its label at 120.
    EXPECT_EQ(wide->params()[0].editor->screenOrigin(), Point(300, 20 + 4));
    EXPECT_GE(screen.colours(Rect(300 + 2, 24 + 2, 700 - 2, 24 + 15)), 2u) << "the heading bar";
    const WWindow* firstField = wide->params()[1].editor;
    ASSERT_NE(firstField, nullptr);
    EXPECT_EQ(firstField->screenOrigin(), Point(300 + 2 + 120, 24 + 17 + 3));
    EXPECT_GE(screen.colours(Rect(300 + 2 + 120, 44, 300 + 2 + 120 + 30, 44 + 14)), 2u);
    // The collapsed heading is its bar alone: the next heading follows 2 pixels below it.
    const Point bar = collapsed->screenOrigin();
    EXPECT_EQ(collapsed->height(), 17);
    EXPECT_GE(screen.colours(Rect(bar.x + 2, bar.y + 2, bar.x + 398, bar.y + 15)), 2u);
    EXPECT_EQ(wide->params()[static_cast<std::size_t>(third)].editor->screenOrigin(), Point(300, bar.y + 17 + 2));
    EXPECT_EQ(screen.at(500, bar.y + 18), face);

    compact->close(16);
    wide->close(16);
    app.uninit();
}

TEST_F(ToolbarSmokeTest, theInventoryEditorShowsItsEntriesAndTheirCounts) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    auto* frame = new WFrameWindow(app.windowManager()->root(), Rect(100, 100, 420, 520));
    auto* inventory = new WInventoryWindow(frame, Point(10, 10), 300,
                                           {InventoryListEntry{String("entities/items/food/fruitFood.ent"), 3, 1},
                                            InventoryListEntry{String("entities/items/books/fieldMedicine.ent"), 1, 0}},
                                           EventCallback());
    ASSERT_EQ(inventory->width(), 280);
    ServerScreen screen;
    const std::uint32_t face = colourOf(style().color_panelFace);
    ASSERT_TRUE(waitForScreen(Point(110 + 2, 110 + 2), face, screen));

    const Point at(110, 110);
    // The buttons, the two entries in the list, and nothing below them.
    EXPECT_GE(screen.colours(Rect(at.x + 12, at.y + 12, at.x + 78, at.y + 28)), 2u) << "add";
    EXPECT_GE(screen.colours(Rect(at.x + 102, at.y + 12, at.x + 168, at.y + 28)), 2u) << "del";
    for (int row = 0; row < 2; ++row) {
        EXPECT_GE(screen.colours(Rect(at.x + 8, at.y + 35 + 18 * row + 2, at.x + 200, at.y + 35 + 18 * row + 16)), 2u)
            << row;
    }
    EXPECT_EQ(screen.colours(Rect(at.x + 8, at.y + 35 + 18 * 2 + 4, at.x + 270, at.y + 35 + 18 * 5)), 1u);
    // The sunken frame 2 pixels outside the list.
    EXPECT_NE(screen.at(at.x + 3, at.y + 100), face);
    // The labels and the boxes with the first entry's counts.
    EXPECT_EQ(inventory->countBox()->getValue(), 3);
    EXPECT_GE(screen.colours(Rect(at.x + 5, at.y + 400 - 50, at.x + 60, at.y + 400 - 36)), 2u) << "Count:";
    EXPECT_GE(screen.colours(Rect(at.x + 102, at.y + 400 - 48, at.x + 180, at.y + 400 - 32)), 2u) << "3";
    EXPECT_GE(screen.colours(Rect(at.x + 102, at.y + 400 - 23, at.x + 180, at.y + 400 - 7)), 2u) << "1";

    frame->close(16);
    app.uninit();
}

}  // namespace
