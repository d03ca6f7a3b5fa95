// An author's own folder first on the search path, empty and writable, with
// the starter data behind it, as the guide sets it up: every file the editor's
// dialogs list comes from the second folder, and every save goes to the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/WEditorMain.h"
#include "editor/WEditorNewWorldWindow.h"
#include "editor/WEditorTileWindow.h"
#include "editor/WHeightSlider.h"
#include "editor/WMinimapDlg.h"
#include "editor/tests/EntityPaletteFixture.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/gui/tests/ShownWindows.h"
#include "engine/image/Image.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "platform/fs/Fs.h"

namespace {

using dialogtest::text;

class OwnFolderTest : public editortest::EntityPaletteTest {
protected:
    OwnFolderTest() {
        // The shared fixture gives the first folder a missions folder; an author's new folder has none.
        std::filesystem::remove_all(dataFolder() / "missions");
        platform::invalidateNameCache();
    }

    /// The topmost shown window of the type, found from the root as an eye finds it.
    template <class T>
    T* shown() {
        return dialogtest::topmostShown<T>(*manager.root());
    }
    static WButton* buttonBelow(WWindow& under, const std::string& label) {
        return dialogtest::buttonLabelled(under, label);
    }
    void typeNameAndPress(const std::string& name, const char* button) {
        dialogtest::typeNameAndPress(*this, name, button);
    }
    /// A click at the control's place, and the events it posted delivered.
    void pressControl(WWindow* control) {
        ASSERT_NE(control, nullptr);
        click(control);
        flushEvents();
    }
    /// The message of the box shown, its layout tags left out; the box is closed by its button.
    std::string readAndCloseBox() {
        auto* box = shown<WMessageBox>();
        if (box == nullptr) return "no box";
        std::string lines;
        for (const MarkupLine& line : box->messageText()->markup().lines()) {
            if (!lines.empty()) lines += '|';
            lines += text(line.text);
        }
        for (std::size_t open = lines.find('<'); open != std::string::npos; open = lines.find('<')) {
            const std::size_t close = lines.find('>', open);
            if (close == std::string::npos) break;
            lines.erase(open, close - open + 1);
        }
        click(box->buttons().front());
        return lines;
    }
    /// Opens the starter mission through File, Open (not saving the level before), goes to
    /// Entity mode with its mode button and chooses a small item's template.
    void openAndChooseATemplate(const std::string& mission) {
        whileOpen("File", "Open", [this, mission] {
            // The level placed on before asks to be saved first.
            if (auto* box = shown<WMessageBox>()) {
                then([this, mission] { typeNameAndPress(mission, "Open"); });
                click(buttonBelow(*box, "No"));
                return;
            }
            typeNameAndPress(mission, "Open");
        });
        for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next()) {
            for (WWindow* mode = child->firstChild(); mode != nullptr; mode = mode->next()) {
                auto* box = dynamic_cast<WCheckBox*>(mode);
                if (box != nullptr && text(box->label()->text()) == "Entity") pressControl(box);
            }
        }
        if (rowOf("geigerCounter") == nullptr) {
            openFolderRow("items");
            openFolderRow("misc");
        }
        chooseRow("geigerCounter");
    }
    /// Runs the steps while the menu item's dialog is open.
    void whileOpen(const char* title, const char* item, const std::function<void()>& steps) {
        then(steps);
        choose(title, item);
        flushEvents();
    }
};

// The level, the New Level dialog's fill set and the tile window's set come
// from the starter data through the dialog's name box and Open button.
TEST_F(OwnFolderTest, filesListedFromTheStarterDataOpenByTheirTypedNames) {
    whileOpen("File", "Open", [&] { typeNameAndPress("demo.mis", "Open"); });
    EXPECT_EQ(text(frame->missionPath), "missions/demo.mis");
    EXPECT_EQ(shown<WMessageBox>(), nullptr);

    WEditorTileWindow* palette = frame->tileWindow();
    ASSERT_NE(palette, nullptr);
    then([&] { typeNameAndPress("stone_walls.tse", "Open"); });
    pressControl(palette->loadTileSetButton());
    EXPECT_GT(editorstate::tilePlacementLast, 0) << "the set's tiles are picked for placement";
    EXPECT_EQ(readAndCloseBox(), "no box");

    std::string fillShown;
    whileOpen("File", "New", [&] {
        auto* level = shown<WEditorNewWorldWindow>();
        ASSERT_NE(level, nullptr);
        then([&] { typeNameAndPress("earth_and_gravel.tse", "Open"); });
        pressControl(buttonBelow(*level, "Change Fill Tile Set"));
        fillShown = text(level->fillTileSetText()->text());
        then([&] { click(shown<WFileDialog>()->cancelButton()); });
        pressControl(buttonBelow(*level, "Change Fill Tile Set"));
        fillShown += "|" + text(level->fillTileSetText()->text());
        pressControl(buttonBelow(*level, "OK"));
    });
    EXPECT_EQ(fillShown, "earth_and_gravel.tse|earth_and_gravel.tse") << "a cancelled choice keeps the set shown";
}

// The first Save As goes into "missions/" as listed: the folder is made in
// the author's folder, and the level opens again from there.
TEST_F(OwnFolderTest, aSaveIntoAFolderOnlyTheStarterDataHoldsMakesItInTheOwnFolder) {
    putTile(Integer3(0, 128, 0));
    whileOpen("File", "Save As", [&] { typeNameAndPress("mylevel", "Save"); });
    EXPECT_EQ(shown<WMessageBox>(), nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(dataFolder() / "missions" / "mylevel.mis"));
    EXPECT_EQ(text(frame->missionPath), "missions/mylevel.mis");

    whileOpen("File", "Open", [&] { typeNameAndPress("mylevel.mis", "Open"); });
    EXPECT_EQ(text(frame->missionPath), "missions/mylevel.mis");
    EXPECT_EQ(shown<WMessageBox>(), nullptr);
}

// Save As writes the level as Save does: the tiles outside the camera bounds
// carry their mark, so saving again gives the same bytes.
TEST_F(OwnFolderTest, saveAsMarksTheTilesOutsideTheCameraBoundsAsSaveDoes) {
    putTile(Integer3(0, 128, 0));
    whileOpen("File", "Save As", [&] { typeNameAndPress("mylevel", "Save"); });
    const std::string savedAs = fileBytes("missions/mylevel.mis");
    ASSERT_FALSE(savedAs.empty());
    choose("File", "Save");
    EXPECT_TRUE(fileBytes("missions/mylevel.mis") == savedAs) << "Save after Save As changed the file";
}

// A save that cannot make its folder says which folder and why, in the box.
TEST_F(OwnFolderTest, aSaveThatCannotWriteNamesTheFolderAndTheReasonInTheBox) {
    { std::ofstream(dataFolder() / "missions") << "a file where the folder would be"; }
    platform::invalidateNameCache();
    std::string message;
    whileOpen("File", "Save As", [&] {
        then([&] { message = readAndCloseBox(); });
        typeNameAndPress("mylevel", "Save");
    });
    const std::string folder = (dataFolder() / "missions").string();
    EXPECT_NE(message.find("Failed write!"), std::string::npos) << message;
    EXPECT_NE(message.find("missions: Not a directory"), std::string::npos) << message;
}

// A starter mission opens at the height its floor is walked on: a template
// chosen in Entity mode and clicked onto the floor is placed there.
TEST_F(OwnFolderTest, aReopenedLevelOpensWhereAClickOnItsFloorPlaces) {
    for (const char* mission : {"outpost.mis", "skirmish.mis", "catalogue.mis", "triggers.mis"}) {
        SCOPED_TRACE(mission);
        openAndChooseATemplate(mission);
        ASSERT_EQ(text(frame->missionPath), std::string("missions/") + mission);

        // The author scrolls to a floor tile; the view keeps the height the level opened at.
        WEditorMap* view = frame->mapView();
        const Point middle(view->width() / 2, view->height() / 2);
        const std::int32_t shownHeight = view->screenToWorld(middle).y;
        std::vector<MapObjectCore> tiles;
        theWorld->map.collectTiles(tiles);
        const MapObjectCore* floor = nullptr;
        for (const MapObjectCore& tile : tiles) {
            const bool flat = tile.farCorner.y - tile.position.y <= 4;
            if (flat && tile.farCorner.x - tile.position.x >= 12 && tile.farCorner.z - tile.position.z >= 12 &&
                (floor == nullptr || tile.position.y < floor->position.y))
                floor = &tile;
        }
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(shownHeight, floor->farCorner.y) << "the level opens on the top of its lowest floor";
        view->centreOn(Vector3(static_cast<float>(floor->position.x + floor->farCorner.x) * 0.125f,
                               static_cast<float>(shownHeight) * 0.25f,
                               static_cast<float>(floor->position.z + floor->farCorner.z) * 0.125f));
        const std::size_t before = liveEntityCount();
        clickMap(middle);
        EXPECT_EQ(liveEntityCount(), before + 1) << text(frame->selectionText()->text());
    }
}

// A refused placement says why in words that fit the info line whole.
TEST_F(OwnFolderTest, aRefusedPlacementShowsItsWholeReasonOnTheInfoLine) {
    openAndChooseATemplate("skirmish.mis");
    controltest::FakeFont font;
    WText* info = frame->selectionText();
    info->setFont(&font);
    WEditorMap* view = frame->mapView();
    // Far off the level's floor, where nothing stands.
    view->centreOn(Vector3(-40.0f, view->viewCentre().y, -40.0f));
    const std::size_t before = liveEntityCount();
    clickMap(Point(view->width() / 2, view->height() / 2));
    EXPECT_EQ(liveEntityCount(), before) << "nothing is placed off the floor";
    manager.invalidate();
    manager.refresh();
    const std::string shown = text(info->text());
    EXPECT_NE(shown.find("floor"), std::string::npos) << shown;
    const Point origin = info->screenOrigin();
    bool drawnWhole = false;
    for (const controltest::FakeFont::Drawn& d : font.drawn) {
        if (d.text != shown) continue;
        drawnWhole =
            d.pen.x >= origin.x && d.pen.x + font.textSize(String(d.text.c_str())).x <= origin.x + info->width();
    }
    EXPECT_TRUE(drawnWhole) << shown << " is drawn cut";
}

// A long path keeps its end in view: the file name and the "*" of unsaved
// work are drawn inside the path box.
TEST_F(OwnFolderTest, aLongPathKeepsTheFileNameAndTheStarOfUnsavedWorkInView) {
    controltest::FakeFont font;
    WText* box = frame->pathText();
    box->setFont(&font);
    frame->missionPath = String("campaigns/first_campaign/missions/some/deeper/folders/my_level.mis");
    frame->markChangedOutsideUndo();
    manager.invalidate();
    manager.refresh();
    const std::string shown = text(box->text());
    ASSERT_EQ(shown.back(), '*');
    ASSERT_GT(font.textSize(box->text()).x, box->width()) << "the path is longer than its box";
    const Point origin = box->screenOrigin();
    bool endInView = false;
    for (const controltest::FakeFont::Drawn& d : font.drawn) {
        if (d.text != shown) continue;
        const std::int32_t end = d.pen.x + font.textSize(String(d.text.c_str())).x;
        endInView = end <= origin.x + box->width() && end > origin.x + box->width() - 10;
    }
    EXPECT_TRUE(endInView) << "the end of the path is drawn at the box's right";
}

// The note of a save reaches the author in every mode, whole at the
// editor's smallest screen: a level with no character for a player, tiles
// outside the camera bounds; a network map, whose squads come from the lobby,
// needs no character. Opening another level takes the note away.
TEST_F(OwnFolderTest, theSaveNoteShowsWholeInEveryModeUntilAnotherLevelOpens) {
    controltest::FakeFont font;
    frame->saveNoteText()->setFont(&font);
    struct Case {
        const char* name;
        std::int32_t mode;
        std::int32_t gameType;
        const char* said;  ///< a word of the note, or null for none
    };
    const Case cases[] = {
        {"level mode", LevelMode, MPlayerHeader::Normal, "player"},
        {"tile mode", TileMode, MPlayerHeader::Normal, "player"},
        {"entity mode", EntityMode, MPlayerHeader::Normal, "player"},
        {"a network map", LevelMode, MPlayerHeader::Assault, "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putTile(Integer3(0, 128, 0));
        theWorld->mplayerHeader.gameType = c.gameType;
        frame->setMode(c.mode);
        const std::string name = std::string("watched_") + std::to_string(c.mode) + "_" + std::to_string(c.gameType);
        whileOpen("File", "Save As", [&] { typeNameAndPress(name, "Save"); });
        ASSERT_TRUE(std::filesystem::is_regular_file(dataFolder() / "missions" / (name + ".mis")));
        manager.invalidate();
        manager.refresh();
        WText* note = frame->saveNoteText();
        const std::string shown = text(note->text());
        EXPECT_TRUE(note->isVisible());
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        EXPECT_LE(font.textSize(note->text()).x, note->width()) << shown << " is cut";
        EXPECT_NE(font.text().find(shown), std::string::npos) << "the line is drawn";
    }
    whileOpen("File", "Open", [&] { typeNameAndPress("skirmish.mis", "Open"); });
    EXPECT_FALSE(frame->saveNoteText()->isVisible()) << "the last level's note went with it";
}

// The entity palette lists a folder of the author's among the starter data's
// in one order by name, not the own folder's first.
TEST_F(OwnFolderTest, theEntityPaletteListsOwnAndStarterFoldersInOneSortedList) {
    writeDataFile("entities/items/books/mine.ent");
    writeDataFile("entities/items/zzz_mine/mine.ent");
    platform::invalidateNameCache();
    frame->setMode(EntityMode);
    openFolderRow("items");
    // The starter data's items/ holds folders only, as the own folder's does.
    const std::vector<std::string> folders = rowTexts();
    ASSERT_GT(folders.size(), 3u);
    EXPECT_EQ(folders.back(), "zzz_mine");
    std::vector<std::string> sorted = folders;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return String(a.c_str()).compareNoCase(String(b.c_str())) < 0;
    });
    EXPECT_EQ(folders, sorted);
}

// New after Open tells the height slider the new floor's height, as Open
// tells it the opened level's: a step up stays over the new floor.
TEST_F(OwnFolderTest, afterOpenThenNewTheSliderStandsAtTheNewFloorsHeight) {
    whileOpen("File", "Open", [&] { typeNameAndPress("skirmish.mis", "Open"); });
    whileOpen("File", "New", [&] {
        auto* level = shown<WEditorNewWorldWindow>();
        ASSERT_NE(level, nullptr);
        pressControl(buttonBelow(*level, "OK"));
    });
    const std::int32_t floor = static_cast<std::int32_t>(theWorld->map.getViewHeight() * 4.0f);
    EXPECT_EQ(frame->heightSlider()->getLevel(), floor);
    frame->focus();
    key(0x1c);  // Page Up
    flushEvents();
    EXPECT_EQ(frame->heightSlider()->getLevel(), floor + 1);
    EXPECT_EQ(theWorld->map.getViewHeight(), static_cast<float>(floor + 1) * 0.25f);
}

// New Level's Cancel and Escape leave the level, its name and the palette's
// picked tiles as they were, whatever was filled in.
TEST_F(OwnFolderTest, newLevelsCancelAndEscapeLeaveTheLevelAsItWas) {
    whileOpen("File", "Open", [&] { typeNameAndPress("skirmish.mis", "Open"); });
    const Box3 bounds = theWorld->map.getBounds();
    const String nameKey = theWorld->mplayerHeader.mapNameKey;
    const std::int32_t picked = editorstate::tilePlacementLast;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        whileOpen("File", "New", [&] {
            auto* level = shown<WEditorNewWorldWindow>();
            ASSERT_NE(level, nullptr);
            click(level->nameBox());
            for (const char c : std::string("other")) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
            key(dialogtest::kEnter);
            flushEvents();
            if (escape)
                key(controls::kEscapeKey);
            else
                click(buttonBelow(*level, "Cancel"));
            flushEvents();
        });
        EXPECT_EQ(shown<WEditorNewWorldWindow>(), nullptr);
        EXPECT_EQ(theWorld->map.getBounds(), bounds);
        EXPECT_EQ(text(theWorld->mplayerHeader.mapNameKey), text(nameKey));
        EXPECT_EQ(editorstate::tilePlacementLast, picked);
        EXPECT_EQ(text(frame->missionPath), "missions/skirmish.mis");
    }
}

// Each starter mission, opened as listed: View -> "Show Mini Map" draws the
// level on the screen, its floors included, around the view's frame, which
// lies whole inside the picture.
TEST_F(OwnFolderTest, theMiniMapShowsEachStarterLevelAroundTheView) {
    std::vector<std::string> missions;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QEL_STARTER_DATA) / "missions"))
        if (entry.path().extension() == ".mis") missions.push_back(entry.path().filename().string());
    ASSERT_GE(missions.size(), 5u);
    // And a level made with New, its floor laid from a set.
    missions.emplace_back();
    for (const std::string& mission : missions) {
        SCOPED_TRACE(mission.empty() ? "a new level" : mission);
        if (mission.empty()) {
            whileOpen("File", "New", [&] {
                auto* level = shown<WEditorNewWorldWindow>();
                ASSERT_NE(level, nullptr);
                then([&] { typeNameAndPress("earth_and_gravel.tse", "Open"); });
                pressControl(buttonBelow(*level, "Change Fill Tile Set"));
                pressControl(buttonBelow(*level, "OK"));
            });
        } else {
            whileOpen("File", "Open", [&] {
                // A level opened before (the sample mission) may ask to be saved first.
                if (auto* box = shown<WMessageBox>()) {
                    then([&] { typeNameAndPress(mission, "Open"); });
                    click(buttonBelow(*box, "No"));
                    return;
                }
                typeNameAndPress(mission, "Open");
            });
            ASSERT_EQ(text(frame->missionPath), "missions/" + mission);
        }
        // The demo mission is its spawn points on an empty ground: nothing to draw but the frame.
        std::vector<MapObjectCore> tiles;
        theWorld->map.collectTiles(tiles);
        const bool hasTiles = !tiles.empty();
        choose("View", "Show Mini Map");
        auto* dialog = shown<WMinimapDlg>();
        ASSERT_NE(dialog, nullptr);
        manager.invalidate();
        manager.refresh();

        // The picture's place on the screen, inside the sunken frame.
        const Point origin = dialog->screenOrigin();
        const Rect picture(origin.x + 7, origin.y + 32, origin.x + 7 + WMinimapDlg::kImageWidth,
                           origin.y + 32 + WMinimapDlg::kImageHeight);
        Image* screen = display->getScreenImage();
        ASSERT_NE(screen, nullptr);
        const auto isFrame = [](Color c) { return c.b == 255 && c.r == 0 && c.g == 0; };
        Rect viewFrame(picture.right, picture.bottom, picture.left, picture.top);
        {
            ImageLock lock(*screen);
            for (std::int32_t y = picture.top; y < picture.bottom; ++y) {
                for (std::int32_t x = picture.left; x < picture.right; ++x) {
                    if (!isFrame(screen->getPixel(Point(x, y)))) continue;
                    viewFrame = Rect(std::min(viewFrame.left, x), std::min(viewFrame.top, y),
                                     std::max(viewFrame.right, x + 1), std::max(viewFrame.bottom, y + 1));
                }
            }
        }
        ASSERT_LT(viewFrame.left, viewFrame.right) << "the view's frame is drawn";
        EXPECT_GT(viewFrame.left, picture.left + 20);
        EXPECT_GT(viewFrame.top, picture.top + 20);
        EXPECT_LT(viewFrame.right, picture.right - 20);
        EXPECT_LT(viewFrame.bottom, picture.bottom - 20);

        int inside = 0;
        int around = 0;
        {
            ImageLock lock(*screen);
            for (std::int32_t y = picture.top; y < picture.bottom; ++y) {
                for (std::int32_t x = picture.left; x < picture.right; ++x) {
                    const Color c = screen->getPixel(Point(x, y));
                    if ((c.r | c.g | c.b) == 0 || isFrame(c)) continue;
                    const bool within =
                        x > viewFrame.left && x < viewFrame.right - 1 && y > viewFrame.top && y < viewFrame.bottom - 1;
                    (within ? inside : around) += 1;
                }
            }
        }
        const int frameArea = (viewFrame.right - viewFrame.left) * (viewFrame.bottom - viewFrame.top);
        if (hasTiles) {
            EXPECT_GT(inside, frameArea / 4) << "the level under the view";
            EXPECT_GT(around, frameArea / 4) << "the level around the view";
        } else {
            EXPECT_EQ(inside + around, 0);
        }
        click(buttonBelow(*dialog, "Ok"));
        flushEvents();
        manager.flushDeletes();
    }
}

}  // namespace
