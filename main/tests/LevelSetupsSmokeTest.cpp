// The level editor's minimap and setup windows in the running program on a
// private X server, over the starter data: View -> "Show Mini Map" shows the
// "Mini Map" dialog with the minimap's own pixels inside its sunken frame,
// and the minimap, team and speech setups opened on the root show their
// frames; the mode bar's "Level" shows the level properties' column and its
// "Zone" draws a zone's box in the zone's colour. Skipped where no Xvfb is
// installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "editor/EditorState.h"
#include "editor/LevelEditor.h"
#include "editor/WEditorLevelWindow.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorZoneWindow.h"
#include "editor/WMinimapDlg.h"
#include "editor/WMinimapSetup.h"
#include "editor/WSpeechSetup.h"
#include "editor/WTeamSetup.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/MPlayerHeader.h"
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

using screenprobe::kHeight;
using screenprobe::kWidth;

// Scales a program x to a screen pixel, multiplying before the integer division so that only the
// final result is rounded down: 400 gives half of kWidth. Program coordinates run to 800 across
// and 600 down, whatever size the display has.
int setupScreenX(int x) { return x * kWidth / 800; }
int setupScreenY(int y) { return y * kHeight / 600; }
// Drops the top byte, so a screen pixel can be compared with plain red, green, blue constants.
std::uint32_t setupRgb(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }
// Packs a Color the same way as a masked screen pixel, so the two compare with ==: red 1, green 2,
// blue 3 give 0x010203.
std::uint32_t setupRgb(Color c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

/// What the user thread asks the main thread to do, one step at a time.
enum SetupStep : int {
    // Both requested and done start here, so the driver's timer does nothing until the first real
    // step is asked for.
    kNothing = 0,
    kFindMiniMapItem,
    kReadMiniMap,
    kOpenMinimapSetup,
    kOpenTeamSetup,
    kOpenSpeechSetup,
    kLeave,
};

/// Runs each step on the main thread's timer and notes what the user thread
/// needs to look at, in the program's 800 x 600 coordinates.
class SetupsDriver : public EventHandler {
public:
    // Does at most one requested step per tick. An early return leaves done unchanged, so the same
    // step is tried again at the next tick; this is how a step waits for a menu or dialog that is
    // not there yet.
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        const int step = requested.load();
        // A step equal to the last finished one counts as done, so asking for the same step twice
        // in a row does not run it again.
        if (frame == nullptr || step == done.load()) return;
        // Climbs from the frame to the topmost window, which becomes the parent of the setups
        // opened below.
        WWindow* root = frame->parent();
        while (root != nullptr && root->parent() != nullptr) root = root->parent();
        if (step == kFindMiniMapItem) {
            const WPullDown* menu = frame->openMenu();
            // The click on the menu title may not have been handled yet; without marking the step
            // done, the next tick looks again.
            if (menu == nullptr) return;
            for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
                auto* item = dynamic_cast<WPullDownItem*>(child);
                // Children that are not list items come out of the cast as null and are passed
                // over, as are items with another text.
                if (item == nullptr || item->itemText() != String("Show Mini Map")) continue;
                const Point at = item->screenOrigin();
                // The middle of the row, for the user thread to click. If no row matches, pointX
                // keeps its -1 while the step still ends as done, which is why the test also
                // checks pointX.
                pointX = at.x + item->width() / 2;
                pointY = at.y + item->height() / 2;
            }
        } else if (step == kReadMiniMap) {
            for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next()) {
                auto* dialog = dynamic_cast<WMinimapDlg*>(child);
                // A dialog whose renderer has no image yet is skipped, as there are no pixels to
                // sample.
                if (dialog == nullptr || dialog->renderer().image() == nullptr) continue;
                // The dialog's own corner, not the picture's; the test adds the picture's offset
                // inside the dialog.
                const Point at = dialog->screenOrigin();
                pointX = at.x;
                pointY = at.y;
                titled = dialog->text() == String("Mini Map");
                // The expected colours are read from the renderer's image here, on the program's
                // thread, and compared later with what the screen shows.
                for (std::size_t i = 0; i < kSamples.size(); ++i)
                    samples[i] = setupRgb(dialog->renderer().image()->getPixel(kSamples[i]));
            }
            // Still -1 means no dialog with an image was found, so the step is retried. This
            // relies on the test putting pointX back to -1 first; the menu row's old position
            // would otherwise let the step finish without a dialog.
            if (pointX.load() < 0) return;
        } else {
            // The previous setup is destroyed before the next is built, so two never share the
            // root, and kLeave closes the editor with none left open.
            open.reset();
            if (step == kOpenMinimapSetup) open = std::make_unique<WMinimapSetup>(root);
            if (step == kOpenTeamSetup) open = std::make_unique<WTeamSetup>(root, Rect(100, 100, 500, 500));
            if (step == kOpenSpeechSetup) open = std::make_unique<WSpeechSetup>(root);
            if (step == kLeave) frame->tryClose(16);
        }
        // Stored last: a user thread that sees this step in done also sees the points, title and
        // samples written before it.
        done = step;
    }

    // Points within the picture: near its top left, around its middle and further down to the
    // right, so a shifted or partly drawn picture is unlikely to match at all three.
    static constexpr std::array<Point, 3> kSamples{Point(10, 10), Point(193, 168), Point(375, 320)};
    // Written by the user thread; done is the main thread's answer. A step is pending while the
    // two differ.
    std::atomic<int> requested{kNothing};
    std::atomic<int> done{kNothing};
    // -1 stands for "not found"; found positions are in program pixels, so they must be scaled
    // before the pointer is moved there.
    std::atomic<int> pointX{-1};
    std::atomic<int> pointY{-1};
    std::atomic<bool> titled{false};
    std::array<std::atomic<std::uint32_t>, 3> samples{};
    // Owns the setup currently shown, at most one. The timer replaces it on the main thread, and
    // the user thread leaves it alone.
    std::unique_ptr<WWindow> open;
};

/// Asks for a step and waits until the main thread did it.
bool runSetupStep(SetupsDriver& driver, SetupStep step, const std::atomic<bool>& ended) {
    driver.requested = step;
    // Gives the step up to 100 waits of 50 ms, five seconds, and stops early when the program has
    // ended.
    for (int wait = 0; wait < 100 && driver.done != step && !ended; ++wait) platform::sleepMs(50);
    // done only says that the step ran; the pause leaves time for its result to be drawn before a
    // screenshot is taken.
    platform::sleepMs(400);
    // False when the step timed out or the program ended first, so callers can skip looking at a
    // screen that was never set up.
    return driver.done == step;
}

/// Screen pixels of the colour over the rectangle of the program's screen.
/// Every screen pixel counts: sampling in program pixels can skip a line one
/// pixel thin.
int countSetupColour(const screenprobe::FittedShot& shot, const Rect& area, std::uint32_t colour) {
    int count = 0;
    // The right and bottom edges are excluded, and each edge is scaled by itself. Counts are
    // therefore in screen pixels and grow with the display's size. The area must lie within the
    // shot, as the index is not clipped.
    for (int y = setupScreenY(area.top); y < setupScreenY(area.bottom); ++y)
        for (int x = setupScreenX(area.left); x < setupScreenX(area.right); ++x)
            count += setupRgb(shot.pixels[static_cast<std::size_t>(y * shot.width + x)]) == colour ? 1 : 0;
    return count;
}

class LevelSetupsSmokeTest : public apptest::AppFixture {};

// The lambda plays the user while the driver works on the program's thread, and the results are
// only checked once the run is over. The counters start at zero or false, so a step that times out
// or a failed screenshot shows up as a failed expectation.
TEST_F(LevelSetupsSmokeTest, theMiniMapShowsItsPictureAndEachSetupItsFrame) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    SetupsDriver driver;
    // The callback drops a setup still held when the run ended before another step could release
    // it; after kLeave the pointer is already empty.
    editorsmoke::openLevelEditorWith(driver, [&] { driver.open.reset(); });

    bool miniMapOpened = false;
    int pictureMatches = 0;
    int sunkenEdge = 0;
    int setupOutline = 0;
    int neutralCells = 0;
    int diagonalBlack = 0;
    int addButtonLight = 0;
    int addButtonDark = 0;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        platform::xtest::movePointer(kWidth / 2, kHeight / 2);
        // Up to 30 seconds for the editor's frame to exist; clicks sent before that would have no
        // menu to hit.
        for (int wait = 0; wait < 600 && editorstate::editorMain == nullptr && !ended; ++wait) platform::sleepMs(50);
        platform::sleepMs(500);
        // View, then its "Show Mini Map" row.
        platform::xtest::movePointer(setupScreenX(135), setupScreenY(12));
        // Opens the list that kFindMiniMapItem then searches.
        platform::xtest::clickButton(1);
        platform::sleepMs(300);
        if (runSetupStep(driver, kFindMiniMapItem, ended) && driver.pointX >= 0) {
            platform::xtest::movePointer(setupScreenX(driver.pointX), setupScreenY(driver.pointY));
            platform::xtest::clickButton(1);
            platform::sleepMs(300);
            // Clears the menu row's position, so that kReadMiniMap cannot take it for a dialog's.
            driver.pointX = -1;
            miniMapOpened = runSetupStep(driver, kReadMiniMap, ended) && driver.titled;
        }
        screenprobe::FittedShot shot;
        if (miniMapOpened && shot.take()) {
            const int left = driver.pointX, top = driver.pointY;
            for (std::size_t i = 0; i < SetupsDriver::kSamples.size(); ++i) {
                const Point p = SetupsDriver::kSamples[i];
                // The picture starts 7 right of and 32 below the dialog's corner, so the sample at
                // (10, 10) is looked for at left + 17, top + 42. The colours must be identical.
                pictureMatches += setupRgb(shot.at(left + 7 + p.x, top + 32 + p.y)) == driver.samples[i] ? 1 : 0;
            }
            // The sunken frame's dark outer edge along its top, above the picture.
            sunkenEdge = countSetupColour(shot, Rect(left + 6, top + 30, left + 394, top + 31), 0x282824u);
        }
        if (runSetupStep(driver, kOpenMinimapSetup, ended) && shot.take()) {
            // The strip covers x 27 to 29, one pixel either side of the outline, over 310 rows.
            setupOutline = countSetupColour(shot, Rect(27, 40, 30, 350), 0x787878u);
        }
        if (runSetupStep(driver, kOpenTeamSetup, ended) && shot.take()) {
            // The grid is 168 pixels square, eight cells of 21 each way. Without its eight
            // diagonal cells it has at most 28224 - 3528 = 24696 program pixels to be green.
            neutralCells = countSetupColour(shot, Rect(420, 150, 588, 318), 0x00FF00u);
            // Looks three pixels inside each diagonal cell, from (423, 153) for k = 0 to (570,
            // 300) for k = 7.
            for (int k = 0; k < 8; ++k) diagonalBlack += setupRgb(shot.at(423 + 21 * k, 153 + 21 * k)) == 0u ? 1 : 0;
        }
        if (runSetupStep(driver, kOpenSpeechSetup, ended) && shot.take()) {
            addButtonLight = countSetupColour(shot, Rect(152, 79, 288, 82), 0x96968Cu);
            addButtonDark = countSetupColour(shot, Rect(152, 97, 288, 101), 0u);
        }
        runSetupStep(driver, kLeave, ended);
        programrun::waitForEnd(ended);
    });

    EXPECT_TRUE(miniMapOpened) << "View -> Show Mini Map";
    EXPECT_EQ(pictureMatches, 3) << "the renderer's pixels inside the frame";
    EXPECT_GT(sunkenEdge, 200) << "the sunken frame around the picture";
    EXPECT_GT(setupOutline, 250) << "the minimap setup's grey outline at x 28";
    EXPECT_GT(neutralCells, 10000) << "the team grid's green neutral cells";
    EXPECT_EQ(diagonalBlack, 8) << "the team grid's black diagonal";
    EXPECT_GT(addButtonLight, 100) << "the Add button's lit top edge";
    EXPECT_GT(addButtonDark, 100) << "the Add button's dark bottom edge";
}

}  // namespace

namespace {

/// Puts one magenta zone around the view's centre and notes where the Level
/// mode's first and last rows are; leaves when asked.
class LevelZoneDriver : public EventHandler {
public:
    // The first tick that finds both the frame and the world adds the zone and notes the rows;
    // later ticks only watch for leave.
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr || theWorld == nullptr) return;
        if (!zoneAdded) {
            const Vector3 centre = frame->mapView()->viewCentre();
            Zone zone;
            // The box reaches 3 units either side of the view's centre in x and z and rises 3 from
            // its height, so it lies where the map view is looking.
            zone.x0 = centre.x - 3.0f;
            zone.y0 = centre.y;
            zone.z0 = centre.z - 3.0f;
            zone.x1 = centre.x + 3.0f;
            zone.y1 = centre.y + 3.0f;
            zone.z1 = centre.z + 3.0f;
            zone.red = 1.0f;
            zone.green = 0.0f;
            zone.blue = 1.0f;
            // Put straight into the world's list, past the editor's own tools, so the view is told
            // to redraw itself.
            theWorld->zones.push_back(zone);
            frame->mapView()->invalidate();
            WEditorLevelWindow* level = frame->levelWindow();
            // Null when the first child is no text, which makes firstRowNamed false and fails the
            // test with a message.
            auto* first = dynamic_cast<WText*>(level->firstChild());
            firstRowNamed = first != nullptr && first->text() == String("Camera Bounds");
            firstRow = onScreen(level->firstChild());
            triggersRow = onScreen(level->triggersButton());
            zoneAdded = true;
        }
        if (leave) frame->tryClose(16);
    }
    static Rect onScreen(const WWindow* window) {
        const Point at = window->screenOrigin();
        return Rect(at.x, at.y, at.x + window->width(), at.y + window->height());
    }

    /// Set after the rows are noted.
    std::atomic<bool> zoneAdded{false};
    std::atomic<bool> leave{false};
    std::atomic<bool> firstRowNamed{false};
    // Plain rects, not atomics: they are written once before zoneAdded is set, and the user thread
    // reads them after waiting for that flag.
    Rect firstRow;
    Rect triggersRow;
};

bool isZoneMagenta(std::uint32_t pixel) {
    // The shifts bind before the masks, so each term is one channel. The margins accept slightly
    // changed shades: 0xF010F0 passes, while white fails on its green.
    return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) < 60 && (pixel & 0xFF) > 200;
}

/// Screen pixels over the program's rectangle that the test counts.
template <typename Test>
int countLevelPixels(const screenprobe::FittedShot& shot, const Rect& area, Test&& counts) {
    // Walks the same scaled, half-open area as countSetupColour, but lets the caller's test
    // decide; the test receives the pixel without its top byte.
    int count = 0;
    for (int y = setupScreenY(area.top); y < setupScreenY(area.bottom); ++y)
        for (int x = setupScreenX(area.left); x < setupScreenX(area.right); ++x)
            count += counts(setupRgb(shot.pixels[static_cast<std::size_t>(y * shot.width + x)])) ? 1 : 0;
    return count;
}

TEST_F(LevelSetupsSmokeTest, levelModeShowsItsColumnAndZoneModeDrawsTheZoneInItsColour) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    LevelZoneDriver driver;
    editorsmoke::openLevelEditorWith(driver);

    Rect firstRow;
    Rect triggersRow;
    int firstRowInk = 0;
    int triggersInk = 0;
    // Starts at -1 because the expected count is 0: a screenshot that failed must not pass as "no
    // zone drawn".
    int magentaInLevelMode = -1;
    int magentaInZoneMode = 0;
    const Rect mapArea(200, 52, 766, 596);
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        platform::xtest::movePointer(kWidth / 2, kHeight / 2);
        for (int wait = 0; wait < 600 && !driver.zoneAdded && !ended; ++wait) platform::sleepMs(50);
        platform::sleepMs(500);
        firstRow = driver.firstRow;
        triggersRow = driver.triggersRow;
        // The mode bar's "Level", then its "Zone".
        platform::xtest::movePointer(setupScreenX(655), setupScreenY(37));
        platform::xtest::clickButton(1);
        platform::sleepMs(800);
        screenprobe::FittedShot shot;
        if (shot.take()) {
            // The panel's own fill, right of the column.
            const std::uint32_t fill = setupRgb(shot.at(196, 300));
            // Ink is whatever differs from the panel's fill, so it takes in a label's letters as
            // well as a button's face and edges.
            const auto ink = [fill](std::uint32_t pixel) { return pixel != fill; };
            firstRowInk = countLevelPixels(shot, firstRow, ink);
            triggersInk = countLevelPixels(shot, triggersRow, ink);
            // The zone is already in the world at this point, so a count of zero shows that the
            // mode, not a missing zone, keeps it off the view.
            magentaInLevelMode = countLevelPixels(shot, mapArea, isZoneMagenta);
        }
        platform::xtest::movePointer(setupScreenX(755), setupScreenY(37));
        platform::xtest::clickButton(1);
        platform::sleepMs(800);
        if (shot.take()) magentaInZoneMode = countLevelPixels(shot, mapArea, isZoneMagenta);
        driver.leave = true;
        programrun::waitForEnd(ended);
    });

    EXPECT_TRUE(driver.firstRowNamed) << "the column starts with \"Camera Bounds\"";
    EXPECT_EQ(firstRow.left, 10);
    EXPECT_GT(triggersRow.top, firstRow.top);
    EXPECT_LE(triggersRow.bottom, 600) << "\"Triggers...\" is on the screen";
    EXPECT_GT(firstRowInk, 100) << "the \"Camera Bounds\" label drawn";
    EXPECT_GT(triggersInk, 3000) << "the \"Triggers...\" button's face";
    EXPECT_EQ(magentaInLevelMode, 0) << "zones are not drawn outside Zone mode";
    EXPECT_GT(magentaInZoneMode, 500) << "the zone's box in its colour";
}

}  // namespace

namespace {

/// Puts one marker of each type on the minimap setup's picture and opens the
/// setup on the root; notes where its picture lies; leaves when asked.
class MarkerColoursDriver : public EventHandler {
public:
    // Spaced 120 apart, so the 64-pixel squares the test examines around them do not overlap: the
    // first ends at x 112, the second begins at 168.
    static constexpr std::array<Point, 3> kCentres{Point(80, 100), Point(200, 100), Point(320, 100)};

    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr || theWorld == nullptr || loading) return;
        if (!opened) {
            // Over a level read from the starter data, as an author sets the markers of one. The
            // load runs frames for its progress, in which this timer comes again: it must wait.
            if (overMission) {
                loading = true;
                const bool loaded = frame->loadMission(String("missions/demo.mis"), false);
                loading = false;
                // opened stays false, so the next tick tries the load again.
                if (!loaded) return;
            }
            WWindow* root = frame->parent();
            while (root != nullptr && root->parent() != nullptr) root = root->parent();
            // The order matters: entry i belongs to kCentres[i], and the test's channelOf and
            // names follow the same order.
            const std::int32_t types[3] = {WMinimapSetup::InfoMarker, WMinimapSetup::ObjectiveMarker,
                                           WMinimapSetup::StartMarker};
            // Done after the load, so markers that came with the mission cannot add their colours
            // to the examined squares.
            theWorld->minimapObjectives.clear();
            for (std::size_t i = 0; i < kCentres.size(); ++i) {
                MinimapObjective marker;
                marker.x = kCentres[i].x;
                marker.y = kCentres[i].y;
                marker.titleKey = String("well");
                marker.size = 2;
                marker.colour = types[i];
                marker.number = types[i] == WMinimapSetup::ObjectiveMarker ? 1 : 0;
                theWorld->minimapObjectives.push_back(marker);
            }
            setup = std::make_unique<WMinimapSetup>(root);
            const Point at = setup->screenOrigin();
            // Marker positions count from the picture's corner, so the test adds this origin to a
            // centre to find it on the screen.
            pictureX = at.x + WMinimapSetup::kPictureLeft;
            pictureY = at.y + WMinimapSetup::kPictureTop;
            // Set after the picture's position, which the user thread reads once it sees this
            // flag.
            opened = true;
        }
        if (leave) {
            // The setup goes before the frame is asked to close, on the same thread that created
            // it.
            setup.reset();
            frame->tryClose(16);
        }
    }

    // Chosen before the program starts and not changed during the run, so it needs no atomic.
    bool overMission = false;
    bool loading = false;
    std::atomic<bool> opened{false};
    std::atomic<bool> leave{false};
    std::atomic<int> pictureX{0};
    std::atomic<int> pictureY{0};
    std::unique_ptr<WWindow> setup;
};

// The markers the generated pictures draw as white rings are tinted on the
// real window's screen as on the memory screen: Info blue, Objective red,
// Start green.
TEST_F(LevelSetupsSmokeTest, theMinimapSetupDrawsEachMarkerTypeInItsColour) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // Each round starts the program anew with a fresh driver, so nothing carries over from the
    // empty level to the mission.
    for (const bool overMission : {false, true}) {
        SCOPED_TRACE(overMission ? "over the demo mission" : "on an empty level");
        MarkerColoursDriver driver;
        driver.overMission = overMission;
        editorsmoke::openLevelEditorWith(driver, [&] { driver.setup.reset(); });

        // Bright pixels around one marker, split into those of its expected colour and all others.
        struct Seen {
            int inColour = 0;
            int otherColour = 0;
        };
        std::array<Seen, 3> seen{};
        const int channelOf[3] = {2, 0, 1};  // blue, red, green as red 0, green 1, blue 2
        programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
            // Parks the pointer in the screen's bottom right corner, away from the markers.
            platform::xtest::movePointer(kWidth - 2, kHeight - 2);
            for (int wait = 0; wait < 600 && !driver.opened && !ended; ++wait) platform::sleepMs(50);
            platform::sleepMs(800);
            screenprobe::FittedShot shot;
            if (driver.opened && shot.take()) {
                for (std::size_t i = 0; i < seen.size(); ++i) {
                    const int cx = driver.pictureX + MarkerColoursDriver::kCentres[i].x;
                    const int cy = driver.pictureY + MarkerColoursDriver::kCentres[i].y;
                    for (int y = setupScreenY(cy - 32); y < setupScreenY(cy + 32); ++y) {
                        for (int x = setupScreenX(cx - 32); x < setupScreenX(cx + 32); ++x) {
                            const std::uint32_t p = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
                            const int channels[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                                                     static_cast<int>(p & 0xFF)};
                            const int strongest = std::max({channels[0], channels[1], channels[2]});
                            // Dark pixels belong to neither count; only those with a channel of at
                            // least 120 are judged.
                            if (strongest < 120) continue;
                            const int c = channelOf[i];
                            // The expected channel must be the strongest and the other two below
                            // 80. For Info, c is 2 and the others are 0 and 1: 0x2030E0 passes,
                            // while the white of an untinted ring has 255 in each channel and
                            // counts as another colour.
                            const bool pure =
                                channels[c] == strongest && channels[(c + 1) % 3] < 80 && channels[(c + 2) % 3] < 80;
                            (pure ? seen[i].inColour : seen[i].otherColour) += 1;
                        }
                    }
                }
            }
            driver.leave = true;
            programrun::waitForEnd(ended);
        });

        // Ends the whole test when the setup never opened, since the counts would then say nothing
        // about the colours.
        ASSERT_TRUE(driver.opened);
        const char* names[3] = {"Info blue", "Objective red", "Start green"};
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_GT(seen[i].inColour, 40) << names[i];
            // Exactly zero: one bright pixel of another colour in the square, such as a part of
            // the ring left white, is enough to fail.
            EXPECT_EQ(seen[i].otherColour, 0) << names[i];
        }
    }
}

}  // namespace
