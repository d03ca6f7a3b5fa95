#pragma once
// The editor frame over a level with something to edit: a wall and a floor
// tile in the tile table, tiles and plain items put down by the tests, and
// the frame's drop lists pressed open and chosen from as a user would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/tests/EditorFixture.h"
#include "editor/tests/UndoStepFixture.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPullDown.h"
#include "engine/map/tests/MapTestScene.h"

namespace editortest {

class EditorSceneTest : public EditorTest {
protected:
    EditorSceneTest() {
        openFrame();
        wall = theWorld->map.addLoadedTile(String("tiles/wall.til"), maptest::makeTile(4, 8, 4));
        floor = theWorld->map.addLoadedTile(String("tiles/floor.til"), maptest::makeTile(6, 1, 6));
    }
    ~EditorSceneTest() override {
        // "Quit" deletes the frame: only a frame still open has a menu to close.
        if (editorstate::editorMain == frame && frame != nullptr) {
            if (WPullDown* menu = frame->openMenu()) menu->close(16);
        }
        // Entities off the map would be reported as leaks at the World's end.
        for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
            if (Entity* entity = liveEntity(theWorld->handleOfSlot(i))) entity->remove();
        }
    }

    std::int32_t putTile(const Integer3& at, bool selected = false, std::uint16_t tileId = 0) {
        const std::int32_t id = MapObjectCore::newUniqueId();
        theWorld->map.placeTile(maptest::placementSource(tileId == 0 ? wall : tileId, at, 0, id), Integer3(), selected);
        return id;
    }
    static const MapObjectCore* findTile(std::int32_t id) { return undosteptest::UndoStepTest::findTile(id); }
    static Entity* putItem(const Vector3& at) { return undosteptest::putItem(at); }
    /// Selects the entities through the frame's undo stack.
    void selectEntities(const std::vector<Entity*>& entities) {
        frame->undoManager.push(std::make_unique<OperationUnSelectEntity>());
        for (Entity* entity : entities)
            frame->undoManager.push(std::make_unique<OperationSelectEntity>(entity->getHandle(), true));
    }

    /// Presses the title button with the label; answers the list it opened.
    /// An open list takes the mouse: the user closes it first.
    WPullDown* pressTitle(const char* label) {
        if (WPullDown* open = frame->openMenu()) {
            open->close(16);
            manager.flushDeletes();
        }
        for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next()) {
            auto* button = dynamic_cast<WButton*>(child);
            if (button != nullptr && dialogtest::text(button->label()) == label) click(button);
        }
        flushEvents();
        return frame->openMenu();
    }
    static std::vector<WPullDownItem*> itemsOf(WPullDown* menu) {
        std::vector<WPullDownItem*> items;
        for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
            if (auto* item = dynamic_cast<WPullDownItem*>(child)) items.push_back(item);
        }
        return items;
    }
    static std::vector<std::string> labelsOf(WPullDown* menu) {
        std::vector<std::string> labels;
        for (WPullDownItem* item : itemsOf(menu)) labels.push_back(dialogtest::text(item->itemText()));
        return labels;
    }
    static WPullDownItem* itemOf(WPullDown* menu, const std::string& label) {
        for (WPullDownItem* item : itemsOf(menu)) {
            if (dialogtest::text(item->itemText()) == label) return item;
        }
        return nullptr;
    }
    /// Opens the title's list and clicks the item with the label.
    void choose(const char* title, const std::string& label) {
        WPullDown* menu = pressTitle(title);
        ASSERT_NE(menu, nullptr) << title;
        WPullDownItem* item = itemOf(menu, label);
        ASSERT_NE(item, nullptr) << label;
        click(item);
        flushEvents();
        manager.flushDeletes();
    }

    void press(std::uint8_t code, std::uint8_t character, std::uint16_t modifiers) {
        frame->onKeyPress(code, character, modifiers);
        flushEvents();
    }

    std::uint16_t wall = 0;
    std::uint16_t floor = 0;
};

}  // namespace editortest
