/*
 * Checks the two minimap windows of the editor: the setup dialog, which places the mission's
 * markers and its picture, and the viewing dialog, whose clicks move the map view. The setup works
 * directly on the level's marker list, so tests fill that list, open the window, press on the
 * picture and read the list back. File choosers and error boxes are answered by steps queued
 * before the button is pressed. The renderer's conversion between map positions and minimap pixels
 * is tested without a window. A last test reads the colours of drawn markers from the screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/WEditorMap.h"
#include "editor/WMinimapDlg.h"
#include "editor/WMinimapSetup.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/file/StringFile.h"
#include "engine/format/BmpFormat.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/stream/BOStream.h"
#include "tests/support/GuiFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

using dialogtest::text;

// The button number for a press on the picture, the same 1 that the drag test puts into its
// events.
constexpr std::uint8_t kMarkerPress = 1;

class MinimapSetupTest : public editortest::MissionDialogTest {
protected:
    MinimapSetupTest() {
        imageFormatManager().resetForTests();
        // The picture tests load files through this manager, which needs its formats registered
        // again after the reset.
        imageFormatManager().addStandardDevices();
        // "well" goes in before "depot", so a key list that begins with "depot" proves the
        // sorting. The "title_" entries hold the short names used for the labels.
        theWorld->speechTexts.insert(String("well"), String("The north well"));
        theWorld->speechTexts.insert(String("title_well"), String("Well"));
        theWorld->speechTexts.insert(String("depot"), String("The old depot"));
        theWorld->speechTexts.insert(String("title_depot"), String("Depot"));
    }
    ~MinimapSetupTest() override {
        // The window is a child of the manager's root, so it has to go while the manager still
        // lives, before the base class is torn down.
        setup.reset();
        imageFormatManager().resetForTests();
    }
    // The new window is built before the assignment deletes an older one. Tests that need the old
    // one gone first reset the pointer themselves.
    WMinimapSetup& open() {
        setup = std::make_unique<WMinimapSetup>(manager.root());
        flushEvents();
        return *setup;
    }
    // Makes a marker titled "well". The size field holds a step in the radius list, with 1 for
    // medium, and the colour field holds the marker's type.
    static MinimapObjective marker(std::int32_t x, std::int32_t y, std::int32_t type, std::int32_t number,
                                   std::int32_t radius = 1) {
        MinimapObjective m;
        m.x = x;
        m.y = y;
        m.titleKey = String("well");
        m.size = radius;
        m.colour = type;
        m.number = number;
        return m;
    }
    // The numbers in list order, so a test sees which marker got which number.
    static std::vector<std::int32_t> numbers() {
        std::vector<std::int32_t> out;
        for (const MinimapObjective& m : theWorld->minimapObjectives) out.push_back(m.number);
        return out;
    }
    /// Presses on the picture at a picture point (its pixel, not the window's).
    void pressPicture(std::int32_t x, std::int32_t y) {
        pressWith(setup.get(), kMarkerPress, Point(x + WMinimapSetup::kPictureLeft, y + WMinimapSetup::kPictureTop));
    }
    // Presses at the marker's centre. As the first marker hit wins, an earlier one must not cover
    // that place; the assertion catches it if one does.
    void select(std::int32_t index) {
        const MinimapObjective& m = theWorld->minimapObjectives[static_cast<std::size_t>(index)];
        pressPicture(m.x, m.y);
        ASSERT_EQ(setup->selected(), index);
    }
    void writePicture(const std::string& name, std::int32_t width, std::int32_t height) {
        Image32 image(Point(width, height));
        image.rect(Rect(0, 0, width, height), Color(40, 90, 60, 255), true, nullptr);
        // The temporary stream closes at the end of the statement, so the file is complete when a
        // test chooses it.
        std::ofstream(dataFolder() / name, std::ios::binary) << testsupport::zarOf(image);
    }

    std::unique_ptr<WMinimapSetup> setup;
};

TEST_F(MinimapSetupTest, addObjectivePutsABlueMediumMarkerAtThirtyThirtyWithTheFirstKey) {
    open();
    // With nothing selected the controls for a marker stay hidden; they appear with the Add, which
    // selects what it made.
    EXPECT_FALSE(setup->keyList()->isVisible());
    EXPECT_FALSE(setup->pushToBackButton()->isVisible());
    press(setup.get(), "Add Objective");
    ASSERT_EQ(theWorld->minimapObjectives.size(), 1u);
    const MinimapObjective& added = theWorld->minimapObjectives[0];
    EXPECT_EQ(added.x, 30);
    EXPECT_EQ(added.y, 30);
    EXPECT_EQ(added.size, 1);
    EXPECT_EQ(added.colour, WMinimapSetup::InfoMarker);
    EXPECT_EQ(added.number, 0);
    EXPECT_EQ(text(added.titleKey), "depot") << "the first of the sorted keys";
    EXPECT_EQ(setup->selected(), 0);
    EXPECT_TRUE(setup->keyList()->isVisible());
    // Pushing to the back concerns numbered objectives, and a new marker is an information point.
    EXPECT_FALSE(setup->pushToBackButton()->isVisible());
    EXPECT_EQ(text(setup->radiusList()->getSelectedText()), "Medium");
    EXPECT_EQ(text(setup->typeList()->getSelectedText()), "Info");
    const ColorVector blue = WMinimapSetup::tint(added.colour);
    EXPECT_EQ(blue.b, 1.0f);
    EXPECT_EQ(blue.r + blue.g, 0.0f);

    // Without texts the key stays empty.
    theWorld->speechTexts.clear();
    // Opens the window again, so that it is built with no speech texts to choose from.
    setup.reset();
    open();
    press(setup.get(), "Add Objective");
    // The first marker is still in the level, so the new one is at index 1.
    EXPECT_EQ(text(theWorld->minimapObjectives[1].titleKey), "");
}

TEST_F(MinimapSetupTest, objectiveNumbersFollowTypeChangesPushToBackAndRemoval) {
    theWorld->minimapObjectives = {marker(50, 50, 1, 1), marker(150, 50, 1, 2), marker(250, 50, 1, 3),
                                   marker(350, 50, 0, 0)};
    open();
    // An information point turned objective becomes the last.
    select(3);
    // Three objectives exist, so the new one gets number 4.
    chooseEntry(setup->typeList(), "Objective");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2, 3, 4}));
    chooseEntry(setup->typeList(), "Info");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2, 3, 4})) << "it keeps its number";

    select(1);
    // Number 2 leaves the objectives and 3 moves down to 2. The marker itself keeps its old 2, and
    // the information point at the end keeps its 4.
    chooseEntry(setup->typeList(), "Info");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 2, 2, 4}));
    // Two objectives are left, numbered 1 and 2, so the returning one becomes 3.
    chooseEntry(setup->typeList(), "Objective");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 3, 2, 4}));

    select(0);
    EXPECT_TRUE(setup->pushToBackButton()->isVisible());
    // Number 1 becomes 3, and the objectives behind it each move down: 3 to 2 and 2 to 1. The 4
    // belongs to an information point and stays.
    press(setup.get(), "Push To Back");
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{3, 2, 1, 4}));

    theWorld->minimapObjectives = {marker(50, 50, 1, 1), marker(150, 50, 1, 2), marker(250, 50, 1, 3)};
    select(1);
    press(setup.get(), "Remove Objective");
    // Unlike a change of type, a removal leaves the other numbers as they are.
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{1, 3}));
    // The index stays and now points at the marker that was third.
    EXPECT_EQ(setup->selected(), 1);
    press(setup.get(), "Remove Objective");
    // With the list empty the selection goes to -1 and the marker's controls hide again.
    press(setup.get(), "Remove Objective");
    EXPECT_TRUE(theWorld->minimapObjectives.empty());
    EXPECT_EQ(setup->selected(), -1);
    EXPECT_FALSE(setup->typeList()->isVisible());
}

TEST_F(MinimapSetupTest, aDraggedMarkerStopsAtThePicturesEdges) {
    theWorld->minimapObjectives = {marker(100, 100, 0, 0)};
    open();
    struct Case {
        Point to;
        Point centre;
    };
    // The grab point is 2 pixels off the centre and the picture begins 30 pixels into the window,
    // so 32 is taken from each target: 200 gives 168 and 120 gives 88. The outer targets are held
    // to 0 and to 510 by 330, so a centre may lie right on the edge.
    for (const Case& c : {Case{Point(-400, -300), Point(0, 0)}, Case{Point(900, 700), Point(510, 330)},
                          Case{Point(200, 120), Point(168, 88)}}) {
        // Puts the marker back at the start, as the case before has moved it.
        theWorld->minimapObjectives[0] = marker(100, 100, 0, 0);
        const MinimapObjective& m = theWorld->minimapObjectives[0];
        const Point origin = setup->screenOrigin();
        // Grabbed two pixels right of and below its centre.
        const Point grab(origin.x + m.x + 32, origin.y + m.y + 32);
        MouseMoveEvent toGrab(grab.x, grab.y, 0, 0);
        manager.evtMouseMove(&toGrab);
        MousePressEvent down(grab.x, grab.y, 1, 0, 0);
        manager.evtMousePress(&down);
        // The press alone starts the drag, before the pointer has moved.
        EXPECT_TRUE(setup->isDragging());
        MouseMoveEvent drag(origin.x + c.to.x, origin.y + c.to.y, 0, 0);
        manager.evtMouseMove(&drag);
        MouseReleaseEvent up(origin.x + c.to.x, origin.y + c.to.y, 1, 0, 0);
        manager.evtMouseRelease(&up);
        flushEvents();
        EXPECT_FALSE(setup->isDragging());
        EXPECT_EQ(theWorld->minimapObjectives[0].x, c.centre.x) << c.to.x;
        EXPECT_EQ(theWorld->minimapObjectives[0].y, c.centre.y) << c.to.y;
    }
}

TEST_F(MinimapSetupTest, aPressSelectsTheFirstMarkerHitAndMissesKeepTheSelection) {
    // The large marker reaches the small one's centre; the small one is first.
    theWorld->minimapObjectives = {marker(100, 100, 0, 0, 0), marker(120, 100, 2, 0, 2), marker(300, 200, 0, 0)};
    open();
    // 5 pixels from the small marker and 15 from the large one: both are hit, and the earlier in
    // the list wins.
    pressPicture(105, 100);
    EXPECT_EQ(setup->selected(), 0);
    // 40 pixels from the small marker but 20 from the large one, so just the second is hit.
    pressPicture(140, 100);
    EXPECT_EQ(setup->selected(), 1);
    pressPicture(400, 300);
    EXPECT_EQ(setup->selected(), 1) << "no marker there";
    // Outside the picture, though within the large marker's reach of the window.
    theWorld->minimapObjectives.push_back(marker(0, 0, 0, 0, 2));
    // The picture starts at 30 by 30, so this point lies 10 pixels outside it on both axes, yet
    // close to the new marker at 0, 0. Presses outside the picture must not reach a marker.
    pressWith(setup.get(), kMarkerPress, Point(20, 20));
    EXPECT_EQ(setup->selected(), 1);
    pressPicture(300, 200);
    EXPECT_EQ(setup->selected(), 2);
}

TEST_F(MinimapSetupTest, aPictureUpToTheLargestSizeIsTakenAndALargerOneRefused) {
    // The largest size allowed is 510 by 330, so the second file is one pixel too wide.
    writePicture("fits.zar", 510, 330);
    writePicture("wide.zar", 511, 330);
    {
        Image32 small(Point(64, 48));
        Ref<StringFile> bytes = makeRef<StringFile>();
        BOStream out(true, bytes.get());
        // A small bitmap, to go through the path for pictures that are not in the ZAR format
        // already.
        writeBmpImage(small, out);
        std::ofstream(dataFolder() / "plain.bmp", std::ios::binary)
            << std::string(bytes->text().c_str(), bytes->text().length());
    }
    open();
    then([this] { chooseFile("fits.zar"); });
    press(setup.get(), "Change Image...");
    ASSERT_TRUE(theWorld->mplayerHeader.minimapImage);
    EXPECT_EQ(theWorld->mplayerHeader.minimapImage->width(), 510);

    testsupport::WarningCapture warnings;
    // Two steps for one press: the chooser, then the box with the refusal.
    then([this] { chooseFile("wide.zar"); });
    then([this] { closeTop(DialogResult::kOk); });
    press(setup.get(), "Change Image...");
    EXPECT_TRUE(warnings.contains("Image must be <= 510 x 330"));
    // The picture taken before is dropped as well, not kept in place of the refused one.
    EXPECT_FALSE(theWorld->mplayerHeader.minimapImage) << "the mission is left without a picture";

    // Another kind of picture is stored run-length encoded.
    then([this] { chooseFile("plain.bmp"); });
    press(setup.get(), "Change Image...");
    ASSERT_TRUE(theWorld->mplayerHeader.minimapImage);
    EXPECT_EQ(theWorld->mplayerHeader.minimapImage->height(), 48);

    // The extension promises a picture, but the content cannot be read as one.
    std::ofstream(dataFolder() / "junk.zar", std::ios::binary) << "no picture in here";
    then([this] { chooseFile("junk.zar"); });
    then([this] { closeTop(DialogResult::kOk); });
    press(setup.get(), "Change Image...");
    EXPECT_TRUE(warnings.contains("Image is invalid"));
    EXPECT_FALSE(theWorld->mplayerHeader.minimapImage);
}

TEST_F(MinimapSetupTest, labelsShowTheSelectedTitleAndEveryObjectivesNumber) {
    theWorld->minimapObjectives = {marker(50, 50, 1, 1), marker(150, 50, 1, 2), marker(250, 50, 0, 0),
                                   marker(350, 50, 2, 0)};
    open();
    select(1);
    // A selected marker shows its title, and an objective adds its number in brackets. Without the
    // selection the title falls away and the space before the bracket remains, hence " [1]".
    EXPECT_EQ(text(setup->labelOf(1)), "Well [2]");
    EXPECT_EQ(text(setup->labelOf(0)), " [1]");
    // Neither an information point nor a marker of type 2 has a number to show, so unselected they
    // carry no text.
    EXPECT_EQ(text(setup->labelOf(2)), "");
    EXPECT_EQ(text(setup->labelOf(3)), "");
    select(3);
    EXPECT_EQ(text(setup->labelOf(3)), "Well");
    EXPECT_EQ(text(setup->labelOf(1)), " [2]");
}

TEST_F(MinimapSetupTest, aRadiusOrTypeOutsideTheListsDrawsAnUntintedMediumMarkerAndChoosesNothing) {
    theWorld->minimapObjectives = {marker(100, 100, 7, 0, -4)};
    open();
    // 15 pixels from the centre lies within the half size of 20 that the fallback to medium gives.
    pressPicture(100 + 15, 100);
    ASSERT_EQ(setup->selected(), 0) << "a medium marker's reach";
    EXPECT_EQ(WMinimapSetup::halfSize(-4), 20);
    const ColorVector white = WMinimapSetup::tint(7);
    // White is full strength in all three channels and so leaves the marker's picture untinted.
    EXPECT_EQ(white.r + white.g + white.b, 3.0f);
    // No entry fits these values, and -1 means that none is chosen.
    EXPECT_EQ(setup->radiusList()->getSelectedIndex(), -1);
    EXPECT_EQ(setup->typeList()->getSelectedIndex(), -1);
    manager.refresh();  // drawing it must not index past the pictures
}

class MinimapDialogTest : public editortest::MissionDialogTest {
protected:
    MinimapDialogTest() { openFrame(); }
    // Walks the frame's children and returns the first minimap dialog, or null if there is none.
    WMinimapDlg* openedDialog() const {
        for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next())
            if (auto* dialog = dynamic_cast<WMinimapDlg*>(child)) return dialog;
        return nullptr;
    }
};

TEST_F(MinimapDialogTest, showMiniMapOpensACentredDialogWhoseClickGlidesTheMapView) {
    frame->mapView()->centreOn(Vector3(120.0f, 0.0f, 80.0f));
    frame->onShowMiniMapItem(nullptr);
    WMinimapDlg* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog->text()), "Mini Map");
    EXPECT_EQ(dialog->rect(), Rect(200, 100, 600, 500)) << "400 by 400 in the middle of the frame";
    // The dialog starts at the view's centre in map units: 120 x 4 = 480 and 80 x 4 = 320.
    EXPECT_EQ(dialog->renderer().centre().x, 480);
    EXPECT_EQ(dialog->renderer().centre().z, 320);
    ASSERT_NE(dialog->renderer().image(), nullptr);
    EXPECT_EQ(dialog->renderer().image()->width(), 386);

    const Point inside(100, 80);
    // Worked out before the press, because the press moves the renderer's centre and the same
    // point would then mean another place. The drawing begins 5 pixels from the dialog's left and
    // 30 from its top.
    const Integer3 target = dialog->renderer().toMapPosition(Point(inside.x - 5, inside.y - 30));
    pressWith(dialog, 1, inside);
    EXPECT_TRUE(frame->mapView()->isGliding());
    // The glide target is in world units, a quarter of the map position.
    EXPECT_FLOAT_EQ(frame->mapView()->glideTarget().x, static_cast<float>(target.x) / 4.0f);
    EXPECT_FLOAT_EQ(frame->mapView()->glideTarget().z, static_cast<float>(target.z) / 4.0f);
    EXPECT_EQ(dialog->renderer().centre().x, target.x);
    EXPECT_EQ(dialog->renderer().centre().z, target.z);

    // A press on the title bar drags instead.
    const Integer3 before = dialog->renderer().centre();
    // At height 8 the press is above the drawing, which begins at 30.
    pressWith(dialog, 1, Point(200, 8));
    EXPECT_EQ(dialog->renderer().centre().x, before.x);

    frame->onShowMiniMapItem(nullptr);
    std::int32_t dialogs = 0;
    for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next())
        dialogs += dynamic_cast<WMinimapDlg*>(child) != nullptr ? 1 : 0;
    // Showing the minimap again opens a second dialog beside the first.
    EXPECT_EQ(dialogs, 2);
}

TEST_F(MinimapDialogTest, aScaleOfZeroOrBelowIsRefusedAndTheBoxShowsThePreviousScale) {
    frame->onShowMiniMapItem(nullptr);
    WMinimapDlg* dialog = openedDialog();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        float typed;
        float kept;
    };
    // The order matters: the two refused values follow 0.25 and must leave it in force, and 0.5
    // then shows that the box still takes good values.
    for (const Case c : {Case{0.25f, 0.25f}, Case{0.0f, 0.25f}, Case{-2.0f, 0.25f}, Case{0.5f, 0.5f}}) {
        dialog->scaleBox()->setValue(c.typed);
        dialog->scaleBox()->postTextChanged();
        flushEvents();
        EXPECT_EQ(dialog->renderer().scale(), c.kept) << c.typed;
        EXPECT_EQ(dialog->scaleBox()->getValue(), c.kept) << c.typed;
    }
}

TEST(MinimapRendererTest, aPointAndItsMapPositionRoundTripAboutTheCentre) {
    MinimapRenderer renderer;
    renderer.setSize(386, 336);
    renderer.setCentre(Integer3(800, 0, 600));
    for (const float scale : {1.0f, 0.25f, 0.05f}) {
        renderer.setScale(scale);
        // 193 and 168 are half of 386 and 336, so the middle pixel must give the centre itself at
        // each scale.
        EXPECT_EQ(renderer.toMapPosition(Point(193, 168)).x, 800) << scale;
        EXPECT_EQ(renderer.toMapPosition(Point(193, 168)).z, 600) << scale;
        const Integer3 off = renderer.toMapPosition(Point(300, 100));
        const Point back = renderer.toMinimapPoint(off);
        // Both conversions give whole numbers, so the way back may miss by some pixels; 8 is the
        // limit set here.
        EXPECT_NEAR(back.x, 300, 8) << scale;
        EXPECT_NEAR(back.y, 100, 8) << scale;
    }
}

}  // namespace

namespace {

// Each marker type is drawn on the screen in its own colour, at either
// screen depth: Info blue, Objective red, Start green (the generated marker
// pictures are white rings).
TEST_F(MinimapSetupTest, eachMarkerTypeIsDrawnOnTheScreenInItsColour) {
    struct Case {
        std::int32_t type;
        const char* colour;
        int channel;  // 0 red, 1 green, 2 blue
    };
    const Case cases[] = {{WMinimapSetup::InfoMarker, "blue", 2},
                          {WMinimapSetup::ObjectiveMarker, "red", 0},
                          {WMinimapSetup::StartMarker, "green", 1}};
    for (const std::int32_t depth : {16, 32}) {
        // The window goes before the display is closed, and a new one opens once the display runs
        // at the other depth.
        setup.reset();
        manager.closeDisplay();
        headlessScreen().desktopDepth = depth;
        ASSERT_TRUE(display->setMode(800, 600, depth));
        ASSERT_TRUE(manager.openDisplay(display.get()));
        // All three on one picture, drawn in one frame, as a mission shows them.
        theWorld->minimapObjectives.clear();
        // Large markers at x = 60, 160 and 260. The objective alone carries a number.
        for (std::size_t i = 0; i < std::size(cases); ++i)
            theWorld->minimapObjectives.push_back(marker(60 + 100 * static_cast<std::int32_t>(i), 80, cases[i].type,
                                                         cases[i].type == WMinimapSetup::ObjectiveMarker ? 1 : 0, 2));
        open();
        manager.invalidate();
        manager.refresh();
        Image* screen = display->getScreenImage();
        ASSERT_NE(screen, nullptr);
        const Point origin = setup->screenOrigin();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            // The squares reach 32 pixels to each side of the centres, which are 100 apart, so no
            // square holds part of a neighbouring marker.
            const Point centre(origin.x + WMinimapSetup::kPictureLeft + 60 + 100 * static_cast<std::int32_t>(i),
                               origin.y + WMinimapSetup::kPictureTop + 80);
            int inColour = 0;
            int otherColour = 0;
            // The pixels are read between lock and unlock, and the checks come after the screen is
            // released.
            screen->lock();
            for (std::int32_t y = centre.y - 32; y <= centre.y + 32; ++y) {
                for (std::int32_t x = centre.x - 32; x <= centre.x + 32; ++x) {
                    const Color p = screen->getPixel(Point(x, y));
                    const int channels[3] = {p.r, p.g, p.b};
                    const int strongest = std::max({channels[0], channels[1], channels[2]});
                    // Dim pixels, such as a dark background or a faint edge, count for neither
                    // side.
                    if (strongest < 120) continue;
                    // The remainder picks the other two channels: for blue, channel 2, these are 0
                    // and 1. Both must stay under 80 while the marker's own channel is the
                    // strongest.
                    const bool pure = channels[c.channel] == strongest && channels[(c.channel + 1) % 3] < 80 &&
                                      channels[(c.channel + 2) % 3] < 80;
                    (pure ? inColour : otherColour) += 1;
                }
            }
            screen->unlock();
            EXPECT_GT(inColour, 40) << c.colour << " at " << depth << " bits";
            // A single bright pixel of a mixed or foreign colour fails the case, so the ground
            // around the markers has to stay dim too.
            EXPECT_EQ(otherColour, 0) << c.colour << " at " << depth << " bits";
        }
    }
}

}  // namespace
