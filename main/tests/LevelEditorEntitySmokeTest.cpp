// The level editor's entity tools in the running program on a private X
// server: F3 shows the entity palette over the starter templates, folders and
// files with their icons, and F4 with one entity of the level selected shows
// its property rows. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/LevelEditor.h"
#include "editor/WEditorEditWindow.h"
#include "editor/WEditorEntityWindow.h"
#include "editor/WEditorMain.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"
#include "main/tests/LevelEditorRun.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

constexpr unsigned long kF3Key = 0xFFC0;
constexpr unsigned long kF4Key = 0xFFC1;

/// What the palette's list holds: its row texts and whether every row shows the icon of its kind.
struct PaletteRows {
    std::vector<std::string> texts;
    bool iconsOfTheirKind = true;
};

PaletteRows readPaletteRows(const WEditorEntityWindow& palette) {
    PaletteRows rows;
    for (WListItem* item : palette.entityList()->items()) {
        auto* row = static_cast<WStdItem*>(item);
        const String& text = row->itemText();
        rows.texts.emplace_back(text.c_str(), text.length());
        const bool folder = row->onActivate.hasMethod();
        Image* wanted = folder ? palette.folderIcon() : palette.fileIcon();
        if (wanted == nullptr || row->image() != wanted) rows.iconsOfTheirKind = false;
    }
    return rows;
}

/// Runs on the program's thread: notes what the entity windows show, steps
/// the palette into a folder and selects an entity when the user thread asks.
class EntityToolsProbe : public EventHandler {
public:
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr) return;
        WEditorEntityWindow* palette = frame->entityWindow();
        if (frame->currentMode() == EntityMode && !rootListed) {
            rootRows = readPaletteRows(*palette);
            rootListed = true;
        }
        if (wantMisc && !miscListed) {
            const std::string folder(palette->currentFolder().c_str(), palette->currentFolder().length());
            for (WListItem* item : palette->entityList()->items()) {
                auto* row = static_cast<WStdItem*>(item);
                const std::string text(row->itemText().c_str(), row->itemText().length());
                if ((folder == "entities/" && text == "items") || (folder == "entities/items/" && text == "misc"))
                    row->activate();
            }
            if (folder == "entities/items/misc/") {
                miscRows = readPaletteRows(*palette);
                miscListed = true;
            }
        }
        if (wantSelection && !selected) {
            const EntityHandle handle = createEntityFromFile(String("entities/items/misc/geigerCounter.ent"), 0);
            if (Entity* entity = liveEntity(handle)) {
                entity->placeAtPoint(Vector3(40.0f, 32.0f, 40.0f));
                entity->updateMapCells();
                frame->undoManager.push(std::make_unique<OperationSelectEntity>(handle, false));
            }
            selected = true;
        }
        if (selected && frame->currentMode() == EntityEditMode && !editShown) {
            editRows = frame->editWindow()->toolBar()->params().size();
            const String& name = frame->editWindow()->nameText()->text();
            editName.assign(name.c_str(), name.length());
            editShown = true;
        }
        if (looked) frame->tryClose(16);
    }

    PaletteRows rootRows;
    PaletteRows miscRows;
    std::size_t editRows = 0;
    std::string editName;
    std::atomic<bool> rootListed{false};
    std::atomic<bool> wantMisc{false};
    std::atomic<bool> miscListed{false};
    std::atomic<bool> wantSelection{false};
    std::atomic<bool> selected{false};
    std::atomic<bool> editShown{false};
    std::atomic<bool> looked{false};
};

/// Distinct colours in the palette's icon column over its first rows (frame pixels).
std::size_t iconColumnColours(const screenprobe::FittedShot& shot, int rows) {
    std::set<std::uint32_t> colours;
    // The tool window starts at (0, 52) of the frame, its list at (5, 55) in it.
    for (int y = 52 + 56; y < 52 + 56 + 18 * rows; ++y)
        for (int x = 7; x < 17; ++x) colours.insert(shot.at(x, y) & 0xFFFFFFu);
    return colours.size();
}

/// The rows' labels are drawn in light letters on the dark window.
bool isLightLabelPixel(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 180 && ((pixel >> 8) & 0xFF) > 180 && (pixel & 0xFF) > 180;
}

class LevelEditorEntitySmokeTest : public apptest::AppFixture {};

TEST_F(LevelEditorEntitySmokeTest, entityModeListsTheStarterTemplatesAndEntityEditShowsTheSelectedEntitysRows) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    EntityToolsProbe probe;
    editorsmoke::openLevelEditorWith(probe);

    std::size_t rootIconColours = 0;
    std::size_t miscIconColours = 0;
    int editLabelPixels = 0;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        const auto waitFor = [&](const std::atomic<bool>& flag) {
            for (int wait = 0; wait < 200 && !ended && !flag; ++wait) platform::sleepMs(50);
            platform::sleepMs(300);
        };
        for (int wait = 0; wait < 600 && !ended && editorstate::editorMain == nullptr; ++wait) platform::sleepMs(50);
        platform::sleepMs(500);
        platform::xtest::movePointer(screenprobe::kWidth / 2, screenprobe::kHeight / 2);
        platform::xtest::pressKey(kF3Key);
        waitFor(probe.rootListed);
        screenprobe::FittedShot shot;
        if (shot.take()) rootIconColours = iconColumnColours(shot, 4);
        probe.wantMisc = true;
        waitFor(probe.miscListed);
        if (shot.take()) miscIconColours = iconColumnColours(shot, 3);
        probe.wantSelection = true;
        waitFor(probe.selected);
        platform::xtest::pressKey(kF4Key);
        waitFor(probe.editShown);
        if (shot.take()) {
            // The rows' labels below the two lines of the edit window.
            for (int y = 52 + 50; y < 590; ++y)
                for (int x = 8; x < 190; ++x) editLabelPixels += isLightLabelPixel(shot.at(x, y)) ? 1 : 0;
        }
        probe.looked = true;
        programrun::waitForEnd(ended);
    });

    ASSERT_TRUE(probe.rootListed) << "F3 opens Entity mode";
    const std::vector<std::string> starterFolders{"characters", "items", "lights", "lists", "mplayer", "weapons"};
    for (const std::string& folder : starterFolders) {
        EXPECT_NE(std::find(probe.rootRows.texts.begin(), probe.rootRows.texts.end(), folder),
                  probe.rootRows.texts.end())
            << folder;
    }
    // The programs that write the starter data live outside it.
    EXPECT_EQ(std::find(probe.rootRows.texts.begin(), probe.rootRows.texts.end(), "generator"),
              probe.rootRows.texts.end());
    EXPECT_TRUE(probe.rootRows.iconsOfTheirKind);
    EXPECT_GE(rootIconColours, 3u) << "the folder icons are drawn";
    ASSERT_TRUE(probe.miscListed);
    const std::vector<std::string> misc{"captureFlag", "geigerCounter", "rope", "surveyDisk"};
    for (const std::string& name : misc) {
        EXPECT_NE(std::find(probe.miscRows.texts.begin(), probe.miscRows.texts.end(), name), probe.miscRows.texts.end())
            << name;
    }
    EXPECT_TRUE(probe.miscRows.iconsOfTheirKind);
    EXPECT_GE(miscIconColours, 3u) << "the file icons are drawn";
    ASSERT_TRUE(probe.editShown) << "F4 opens Entity Edit mode";
    EXPECT_GT(probe.editRows, 5u);
    EXPECT_FALSE(probe.editName.empty());
    EXPECT_GT(editLabelPixels, 100) << "the rows' labels";
}

}  // namespace
