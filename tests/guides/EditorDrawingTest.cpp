// What the editors draw, read back from the program's screen as the author
// sees it, in the guide's setup (an empty folder first, the starter data
// second): the entity editor's path box has its grey outline, and the level
// editor's floor grid stays where it was after a file dialog closes, before
// the mouse comes back over the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "platform/window/Window.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

/// The presented screen: its pixels as 0x00RRGGBB and its width.
struct Shot {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

Shot shotOf(WWindowManager& windows) {
    Shot shot;
    if (platform::HeadlessWindow* native = guidrive::headlessWindowOf(windows)) {
        shot.pixels = native->screen();
        shot.width = native->screenWidth();
        shot.height = native->screenHeight();
    }
    return shot;
}

/// Within a few steps of the grey in each channel (a 16-bit screen rounds it).
bool isOutlineGrey(std::uint32_t pixel) {
    for (const int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFFu) - 120) > 8) return false;
    }
    return true;
}

/// The floor grid's half-clear green over the background.
bool isGridGreen(std::uint32_t pixel) {
    const int r = static_cast<int>((pixel >> 16) & 0xFFu);
    const int g = static_cast<int>((pixel >> 8) & 0xFFu);
    const int b = static_cast<int>(pixel & 0xFFu);
    return g > r + 40 && g > b + 40;
}

template <class Editor>
void openFromTitle(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const char* row) {
    sweep::waitForTheTitleMenu(script, root);
    script.then([&driver, row] { driver.click(row); });
    script.waitFor(row, [&root] { return findWindow<Editor>(root) != nullptr; });
    script.settle(10);
}

void chooseFromMenu(ScriptWindow& script, ScreenDriver& driver, const std::string& menu, const std::string& entry) {
    script.then([&driver, menu] { driver.click(menu); });
    script.settle(3);
    script.then([&driver, entry] { driver.click(entry); });
    script.settle(2);
}

class EditorDrawing : public sweep::SweepFixture {
protected:
    EditorDrawing() { std::filesystem::create_directories(ownFolder()); }
    std::filesystem::path ownFolder() const { return drive.path() / "mymod"; }
};

TEST_F(EditorDrawing, theEntityEditorsPathBoxHasItsGreyOutlineOnBothSides) {
    // Rows of the path box's height, and how many of them show the grey at its left and right edges.
    int rows = 0, left = 0, right = 0;
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            openFromTitle<WEntityEditor>(script, driver, root, "Entity Editor");
            script.then([&] {
                auto* editor = findWindow<WEntityEditor>(root);
                const Shot shot = shotOf(windows);
                const Point origin = editor->screenOrigin();
                const Rect box = editor->pathText()->rect();
                // The outline lies two pixels outside the box's sides, a pixel inside its top and bottom.
                for (int y = origin.y + box.top + 3; y < origin.y + box.bottom - 3; ++y) {
                    ++rows;
                    bool seenLeft = false, seenRight = false;
                    for (int dx = 0; dx < 3; ++dx) {
                        seenLeft = seenLeft || isOutlineGrey(shot.at(origin.x + box.left - 3 + dx, y));
                        seenRight = seenRight || isOutlineGrey(shot.at(origin.x + box.right + dx, y));
                    }
                    left += seenLeft ? 1 : 0;
                    right += seenRight ? 1 : 0;
                }
            });
        },
        {"-path", QEL_STARTER_DATA}, ownFolder().string());

    EXPECT_EQ(failure, "");
    ASSERT_GT(rows, 5);
    EXPECT_EQ(left, rows) << "the outline's left side";
    EXPECT_EQ(right, rows) << "the outline's right side";
}

TEST_F(EditorDrawing, theFloorGridStaysWhereItWasWhenTheSaveDialogCloses) {
    using Pixels = std::set<std::pair<int, int>>;
    Pixels before, after;
    Rect area;
    std::vector<Point> pointer;
    bool saved = false;
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            openFromTitle<WEditorMain>(script, driver, root, "Level Editor");
            // The level the editor opens on is empty and lies above height 0: the
            // floor grid shows on the background at the height of the cell under
            // the pointer, which rests on the map.
            script.then([&] {
                WEditorMap* view = findWindow<WEditorMain>(root)->mapView();
                const Point origin = view->screenOrigin();
                // Below the tile details a hovered map shows at its top, above the frame counter.
                area = Rect(origin.x + 20, origin.y + 60, origin.x + view->width() - 20, origin.y + view->height() - 40);
                pointer.push_back(Point(origin.x + view->width() / 2, origin.y + view->height() / 2 + 60));
                driver.moveTo(pointer.back());
            });
            script.settle(5);
            const auto grid = [&area, &windows](Pixels& into) {
                const Shot shot = shotOf(windows);
                for (int y = area.top; y < area.bottom; ++y)
                    for (int x = area.left; x < area.right; ++x)
                        if (isGridGreen(shot.at(x, y))) into.insert({x, y});
            };
            script.then([grid, &before] { grid(before); });
            // Save As from the menu, a modal file dialog, named and closed with
            // the keys: the pointer stays off the map, the cell under it last unchanged.
            chooseFromMenu(script, driver, "File", "Save As");
            script.waitFor("a file dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
            script.then([&driver] {
                driver.pressKey(platform::vk::kEnd);
                for (int i = 0; i < 60; ++i) driver.pressKey(platform::vk::kBack);
                driver.type("gridcheck");
                driver.pressKey(platform::vk::kReturn);
            });
            script.waitFor("the file dialog to close", [&root] { return findWindow<WFileDialog>(root) == nullptr; });
            script.then([&] { saved = std::filesystem::exists(ownFolder() / "missions" / "gridcheck.mis"); });
            script.settle(5);
            script.then([grid, &after] { grid(after); });
        },
        {"-path", QEL_STARTER_DATA}, ownFolder().string());

    EXPECT_EQ(failure, "");
    EXPECT_TRUE(saved) << "the dialog closed by its name box's Return saved the level";
    // The pointer's own picture is no part of the map.
    const auto outsidePointer = [&pointer](const Pixels& pixels) {
        Pixels kept;
        for (const auto& p : pixels) {
            bool near = false;
            for (const Point& at : pointer) near = near || (std::abs(p.first - at.x) < 24 && std::abs(p.second - at.y) < 24);
            if (!near) kept.insert(p);
        }
        return kept;
    };
    const Pixels shownBefore = outsidePointer(before);
    const Pixels shownAfter = outsidePointer(after);
    EXPECT_GT(shownBefore.size(), 2000u) << "the floor grid shows around the pointer";
    // Redrawn, a line may land a pixel over; a grid at another height leaves the view.
    std::size_t kept = 0;
    for (const auto& p : shownBefore) kept += shownAfter.count(p);
    EXPECT_GT(kept * 10, shownBefore.size() * 9) << kept << " of " << shownBefore.size()
                                                 << " grid pixels still there after the dialog";
    EXPECT_GT(shownAfter.size() * 10, shownBefore.size() * 9) << shownAfter.size() << " grid pixels after the dialog";
}

}  // namespace
