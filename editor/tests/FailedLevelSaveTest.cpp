// A level save that cannot write leaves the editor as it was: the mode, its
// tool window and the selection, whether Ctrl+S saved or "Save Changes?" was
// answered Yes before Quit, New or Open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/EditorState.h"
#include "editor/WEditorToolPanel.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/window/KeyEvent.h"
#include "game/entity/Entity.h"

namespace {

using dialogtest::text;
using editortest::EditorSceneTest;

constexpr std::uint16_t kControl = 0x08;

class FailedLevelSaveTest : public EditorSceneTest {
protected:
    /// Presses the key with Ctrl through the window manager, as the keyboard sends it.
    void ctrlKey(char letter) {
        KeyPressEvent event(0, 0, static_cast<std::uint8_t>(letter), kControl);
        manager.evtKeyPress(&event);
        flushEvents();
    }
    /// Reads the failed save's box and presses its OK.
    void okTheFailedWrite() {
        then([this] {
            auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
            ASSERT_NE(box, nullptr) << "no box for the failed write";
            for (const MarkupLine& line : box->messageText()->markup().lines()) shown += text(line.text) + " ";
            shown += "|";
            EXPECT_TRUE(driver.click(*box->buttons().front()));
        });
    }
    std::string shown;
};

TEST_F(FailedLevelSaveTest, theModeItsToolWindowAndTheSelectionStayAsTheyWere) {
    struct Case {
        const char* name;
        std::int32_t mode;
        char key;    ///< with Ctrl
        bool asked;  ///< "Save Changes?" comes first, answered Yes
    };
    const Case cases[] = {{"Ctrl+S in Tile mode", TileMode, 'S', false},
                          {"Quit, Yes in Select mode", SelectMode, 'Q', true},
                          {"New, Yes in Entity Edit mode", EntityEditMode, 'N', true},
                          {"Open, Yes in the automatic groups", AutoGroupMode, 'O', true}};
    // A folder where the level's file would go: no write can replace it.
    std::filesystem::create_directories(dataFolder() / "missions" / "blocked.mis" / "inside");
    putTile(Integer3(1000, 40, 1000));
    putTile(Integer3(1200, 40, 1000));
    Entity* item = putItem(Vector3(250, 10, 250));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->setMode(c.mode);
        const bool entities = c.mode == EntityEditMode;
        if (entities)
            selectEntities({item});
        else
            ctrlKey('A');
        const std::int32_t tilesSelected = theWorld->map.countSelected();
        if (!entities) {
            ASSERT_EQ(tilesSelected, 2);
        }
        frame->missionPath = "missions/blocked.mis";
        frame->markChangedOutsideUndo();
        const bool entityPathShown = frame->entPathButton()->isVisible();
        shown.clear();
        if (c.asked) then([this] { answerBox(DialogResult::kYes); });
        okTheFailedWrite();
        ctrlKey(c.key);

        EXPECT_TRUE(loop.script.empty()) << "the box and the question were shown";
        EXPECT_NE(shown.find("Failed write!"), std::string::npos) << shown;
        EXPECT_EQ(leaves, 0);
        EXPECT_EQ(frame->currentMode(), c.mode);
        for (std::int32_t mode = 0; mode < WEditorMain::kModeCount; ++mode)
            EXPECT_EQ(frame->toolWindow(mode)->isVisible(), mode == c.mode) << mode;
        EXPECT_EQ(theWorld->map.countSelected(), tilesSelected);
        if (entities) {
            ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
            EXPECT_EQ(editorstate::selectedEntities.front(), item->getHandle());
            EXPECT_EQ(frame->entPathButton()->isVisible(), entityPathShown);
        }
        EXPECT_EQ(text(frame->pathText()->text()), "missions/blocked.mis*");
        EXPECT_TRUE(frame->isModified());
        loop.script.clear();
    }
}

}  // namespace
