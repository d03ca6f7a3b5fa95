#pragma once
// The level editor frame with entities to place and edit: a World with named
// players, templates written on the temporary drive, the map view pressed
// with the mouse, and values typed into edit boxes as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/WEditorEntityWindow.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/window/MouseEvent.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"

namespace editortest {

class EntityPaletteTest : public EditorSceneTest {
protected:
    /// The World's players, named "P0", "P1", ...
    static void usePlayers(std::size_t count) {
        theWorld->players.assign(count, Player());
        for (std::size_t i = 0; i < count; ++i) theWorld->players[i].name = String(("P" + std::to_string(i)).c_str());
    }
    /// An empty file on the drive's data folder.
    void writeDataFile(const std::string& relative, const std::string& bytes = std::string()) {
        const std::filesystem::path path = dataFolder() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    /// Replaces the box's text by the typed one and commits it with Enter.
    void typeInto(WEditBox* box, const std::string& typed) {
        box->startEditing();
        box->setText(String());
        for (const char c : typed) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flushEvents();
    }
    WEditorEntityWindow* palette() const { return frame->entityWindow(); }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (WListItem* item : palette()->entityList()->items())
            texts.push_back(dialogtest::text(static_cast<WStdItem*>(item)->itemText()));
        return texts;
    }
    WStdItem* rowOf(const std::string& label) const {
        for (WListItem* item : palette()->entityList()->items()) {
            auto* row = static_cast<WStdItem*>(item);
            if (dialogtest::text(row->itemText()) == label) return row;
        }
        return nullptr;
    }
    /// Opens a folder row as a double click does.
    void openFolderRow(const std::string& label) {
        WStdItem* row = rowOf(label);
        ASSERT_NE(row, nullptr) << label;
        row->activate();
        flushEvents();
    }
    /// Chooses a template row with a click.
    void chooseRow(const std::string& label) {
        WStdItem* row = rowOf(label);
        ASSERT_NE(row, nullptr) << label;
        palette()->entityList()->scrollToItem(palette()->entityList()->indexOf(row));
        click(row);
        flushEvents();
    }
    /// A left click on the map view at a point of the view.
    void clickMap(const Point& at) {
        const Point origin = frame->mapView()->screenOrigin();
        const Point s(origin.x + at.x, origin.y + at.y);
        MouseMoveEvent move(s.x, s.y, 0, 0);
        manager.evtMouseMove(&move);
        flushEvents();
        MousePressEvent press(s.x, s.y, 1, 0, 0);
        manager.evtMousePress(&press);
        flushEvents();
        MouseReleaseEvent release(s.x, s.y, 1, 0, 0);
        manager.evtMouseRelease(&release);
        flushEvents();
    }
    /// Characters stand only on floor: floor tiles around the map cell under the view's point.
    void layFloorUnder(const Point& at) {
        const Integer3 under = frame->mapView()->screenToWorld(at);
        for (std::int32_t x = under.x - 24; x < under.x + 24; x += 6)
            for (std::int32_t z = under.z - 24; z < under.z + 24; z += 6)
                putTile(Integer3(x, under.y - 1, z), false, floor);
    }
    Point viewMiddle() const { return Point(frame->mapView()->width() / 2, frame->mapView()->height() / 2); }
    static std::size_t liveEntityCount() {
        std::size_t count = 0;
        for (std::size_t i = 1; i < theWorld->table().size(); ++i)
            count += liveEntity(theWorld->handleOfSlot(i)) ? 1 : 0;
        return count;
    }
};

}  // namespace editortest
