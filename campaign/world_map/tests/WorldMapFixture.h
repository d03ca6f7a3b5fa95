/*
 * The fixture points the program's globals at objects it owns for the length of one test: the
 * running campaign, the view's two clocks, the file and image managers and the dictionary's
 * opener. Its destructor puts back or clears them, so nothing leaks into the next test. A test
 * first shapes the campaign with the grid and add helpers, then calls makeView, then advances time
 * with frame. What the view asks of its surroundings ends up in the owner's lists, where the test
 * reads it.
 */
#pragma once
// What the world map view tests share: a window manager over a headless
// screen, a campaign record installed as the running one, a test owner window
// that records the missions entered, fixed clocks, the text tables in a
// temporary drive and pictures in memory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map/WorldMapOwner.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/stream/BOStream.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TempDrive.h"

namespace worldmaptest {

/// The mission entries the owner was asked for.
struct Entered {
    std::string path;
    std::int32_t kind;
    friend bool operator==(const Entered&, const Entered&) = default;
};

inline void PrintTo(const Entered& e, std::ostream* os) { *os << e.path << " kind " << e.kind; }

// Stands in the window tree as the view's parent and also answers its owner calls, so one object
// sees both sides.
class TestMapOwner : public WWindow, public WorldMapOwner {
public:
    TestMapOwner(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
    void enterMission(const String& missionPath, std::int32_t kind) override {
        entered.push_back(Entered{std::string(missionPath.c_str()), kind});
    }
    // The value depends on the column alone, so column 3 gives 30 in every row.
    std::int32_t cellValue(std::int32_t column, std::int32_t) override { return column * 10; }
    std::int32_t cellTotal(std::int32_t, std::int32_t) override { return 50; }
    ColorVector weightColour(std::int32_t) override { return editorTint; }
    // The button is widened to a float to share one array with the position; the modifiers are
    // dropped.
    void mapClick(float x, float y, std::uint8_t button, std::uint16_t) override {
        clicks.push_back({x, y, static_cast<float>(button)});
    }

    std::vector<Entered> entered;
    std::vector<std::array<float, 3>> clicks;
    ColorVector editorTint = ColorVector::white;
};

/// An opaque 32-bit picture in one colour.
inline Ref<ImageZAR> solidPicture(Point size, Color colour) {
    Image32 image(size);
    {
        // The lock covers only the pixel writes and ends with the block, before the picture is
        // made from the image.
        ImageLock lock(image);
        for (std::int32_t y = 0; y < size.y; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) image.setPixel(Point(x, y), colour);
        }
    }
    return makeRef<ImageZAR>(image, true);
}

/// Its bytes as a ".zar" file.
inline std::string zarBytes(ImageZAR& picture) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The block ends the stream before the file's text is read.
        BOStream out(true, file.get());
        picture.write(out);
    }
    // The length is passed on because picture bytes may include zeros, at which a plain C string
    // would end.
    return std::string(file->text().c_str(), file->text().length());
}

class WorldMapTest : public dialogtest::DialogTest {
protected:
    WorldMapTest() {
        previousCampaign_ = theCampaign;
        theCampaign = &campaign;
        // The lambda reads the member on each call, so adding to now moves the view's time. It
        // holds this, which is why the destructor must remove it.
        WWorldWindow::setEngineClockForTests([this] { return now; });
        WWorldWindow::setCalendarClockForTests([] { return std::int64_t{1234567}; });
        encountersEnabled = true;
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // Setting an opener hands back the one before it, kept for the destructor to restore.
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(pictures.opener());
        drive.write("locale/game/generic_mission.txt", "mission_unknown = \"Unknown place\"\ndepot = \"Depot\"\n");
        // Two force names, raiders and bandits, share one display text, so a test can meet
        // duplicates in a list of forces.
        drive.write("locale/game/encounters.txt",
                    "encounter_confirm = \"Engage\"\nencounter_forceSeperator = \", \"\nraiders = \"Raiders\"\n"
                    "bandits = \"Raiders\"\ndogs = \"Dogs\"\n");
        makeGrid(8, 6);
        campaign.partyX = 100.0f;
        campaign.partyY = 100.0f;
        owner = new TestMapOwner(&manager, Rect(0, 0, 640, 480));
    }
    ~WorldMapTest() override {
        // The view goes first, while the campaign, clocks and managers it was built with are still
        // in place.
        delete view;
        view = nullptr;
        imageFormatManager().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
        WWorldWindow::setEngineClockForTests(nullptr);
        WWorldWindow::setCalendarClockForTests(nullptr);
        encountersEnabled = true;
        theCampaign = previousCampaign_;
    }

    /// A grid of 75-pixel cells, every list sized to the campaign's.
    void makeGrid(std::int32_t columns, std::int32_t rows) {
        // The sizes must be set before resizeGrid, which works from them.
        campaign.gridWidth = columns;
        campaign.gridHeight = rows;
        campaign.cellSize = 75;
        campaign.resizeGrid();
    }
    // Indexes by column, then row, cutting off the fraction: (100, 100) gives cell (1, 1). The
    // position must lie inside the grid.
    CampaignTile& tileAt(float x, float y) {
        return campaign.grid[static_cast<std::size_t>(x / 75.0f)][static_cast<std::size_t>(y / 75.0f)];
    }
    /// A view of the size at the owner's top-left corner (replacing the previous one).
    WWorldWindow& makeView(Point size = Point(300, 200), bool editorMode = false) {
        // The old view is gone before the new one is built, so two never work on the same campaign
        // at once.
        delete view;
        view = new WWorldWindow(owner, Rect(0, 0, size.x, size.y), editorMode);
        return *view;
    }
    /// One frame of the view after ms milliseconds.
    void frame(std::int64_t ms) {
        now += ms;
        view->tick();
    }
    /// A force of the alignment with the weight on every cell.
    void addForce(const char* name, const char* alignment, bool enabled, std::int32_t weight) {
        RandomForce force;
        force.name = name;
        force.alignment = alignment;
        force.enabled = enabled;
        campaign.randomForces.push_back(force);
        // Weights run parallel to the list of forces: the new entry's index is the same in both.
        // Only cells present now get one, so size the grid first.
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.forceWeights.push_back(weight);
    }
    void addSpecial(const char* name, bool shouldMorph, bool onceOnly, std::int32_t weight) {
        SpecialMission special;
        special.name = name;
        // The file follows from the name: "camp" gives "missions/camp.mis".
        special.missionFile = String((std::string("missions/") + name + ".mis").c_str());
        special.shouldMorph = shouldMorph;
        special.onceOnly = onceOnly;
        special.radius = 20;
        campaign.specialMissions.push_back(special);
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.specialWeights.push_back(weight);
    }
    void addLandscape(const char* name, std::int32_t weight) {
        campaign.landscapes.push_back(String(name));
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.landscapeWeights.push_back(weight);
    }

    Campaign campaign;
    std::int64_t now = 1000;
    testsupport::TempDrive drive;
    testsupport::MemoryFiles pictures;
    TestMapOwner* owner = nullptr;
    WWorldWindow* view = nullptr;

private:
    Campaign* previousCampaign_ = nullptr;
    Dictionary::FileOpener previousOpener_;
};

}  // namespace worldmaptest
