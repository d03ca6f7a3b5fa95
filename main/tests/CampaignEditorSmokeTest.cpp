// The campaign editor in the program's real window on a private X server,
// over the starter data: a click on the title menu's "Campaign Editor" shows
// the editor (its panel face, the four menu buttons, the mode boxes), and the
// starter campaign opened through File and Open shows its tiles in the map
// view. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/editor/WCampaignMain.h"
#include "campaign/editor/WCampaignPanels.h"
#include "campaign/world_map/WWorldWindow.h"
#include "common/FrontEndState.h"
#include "common/WQELButton.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/ImageZAR.h"
#include "engine/style/Style.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::FittedShot;

/// A click of the server's pointer at a point of the program's 800 x 600 screen.
void clickEditorScreenPoint(const Point& at) {
    // Multiplying before dividing keeps the integer scaling exact to the pixel: on a 1024 x 768
    // screen the point (35, 12) becomes 35 * 1024 / 800 = 44 and 12 * 768 / 600 = 15.
    platform::xtest::movePointer(at.x * screenprobe::kWidth / 800, at.y * screenprobe::kHeight / 600);
    platform::xtest::clickButton(1);
}

// The result is in the program's own coordinates, as clickEditorScreenPoint takes them; the
// scaling to the server's screen happens there and must not be done twice.
Point editorWidgetCentre(const WWindow& window) {
    const Point origin = window.screenOrigin();
    return Point(origin.x + window.width() / 2, origin.y + window.height() / 2);
}

// Packs the colour as 0xRRGGBB, the layout editorShotDistance takes apart. Adding 0.5 rounds to
// the nearest step, so 0.5 gives 127.5 + 0.5 = 128, or 0x80. Channels are expected between 0 and
// 1, since the mask wraps a larger value and does not clamp it.
std::uint32_t panelFaceWord(const ColorVector& colour) {
    const auto channel = [](float value) { return static_cast<std::uint32_t>(value * 255.0f + 0.5f) & 0xFF; };
    return channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

// The distance is the largest difference in a single channel, not a sum: 0x102030 against 0x132031
// gives 3. The channels become int before the subtraction, because an unsigned difference would
// wrap when b is the larger.
int editorShotDistance(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (const int shift : {16, 8, 0}) {
        const int d = std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
        largest = d > largest ? d : largest;
    }
    return largest;
}

/// Clicks "Campaign Editor" on the title menu, takes the editor, opens the
/// starter campaign through File and Open, takes it again and leaves.
class CampaignEditorScreenGrab : public WWindow {
public:
    static constexpr int kClickFrame = 25;
    // Ends the run even when a step never finishes, so a failure shows up as a flag left false
    // instead of a test that hangs.
    static constexpr int kLastFrame = 900;

    explicit CampaignEditorScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}

    // Each tick does one of two things: until the editor is found it looks for it among the root's
    // children, and from the following tick on it advances the steps by one call of step().
    void tick() override {
        ++frames_;
        WWindow* root = frontEndState().guiRoot;
        // Equality makes this a single click. When the title menu is not the root's first child at
        // that tick nothing is clicked, opened stays false and the run goes on to kLastFrame.
        if (frames_ == kClickFrame && root != nullptr) {
            if (auto* menu = dynamic_cast<WMainMenu*>(root->firstChild())) {
                if (menu->campaignEditorButton() != nullptr)
                    clickEditorScreenPoint(editorWidgetCentre(*menu->campaignEditorButton()));
            }
        }
        if (editor_ == nullptr && root != nullptr) {
            for (WWindow* w = root->firstChild(); w != nullptr; w = w->next())
                if (auto* found = dynamic_cast<WCampaignMain*>(w)) editor_ = found;
            if (editor_ != nullptr) {
                opened = true;
                // The first step measures its wait from the tick on which the editor was found,
                // not from the click.
                stepFrame_ = frames_;
            }
        } else if (editor_ != nullptr) {
            step();
        }
        if (done_ || frames_ == kLastFrame) quitApplicationOf(this);
    }

    FittedShot editorShot, campaignShot;
    bool opened = false, tookEditor = false, loaded = false, tookCampaign = false, leftToTitle = false;
    /// How far the steps came: 1 the File list asked for, 2 Open clicked, 3 a name given, 4 left.
    int reachedStage = 0;
    // Only feeds the failure message: the dialog's folder and its rows, and after a timeout in
    // stage 3 also the top window's text, the editor's path and the name box.
    std::string dialogFolder;
    std::uint32_t panelFace = 0;
    std::vector<Rect> menuButtons, modeBoxes;
    Rect panelStrip;
    /// Where a tile's pixel shows in program coordinates, and its colour.
    Point tilePoint;
    std::uint32_t tileColour = 0;

private:
    // A small state machine: stage_ names the step and since counts the ticks spent in it. A stage
    // returns until its condition holds, acts once and calls next(). Stages 1 to 3 set done_ when
    // they wait too long, which leaves the later flags false.
    void step() {
        const int since = frames_ - stepFrame_;
        WWindowManager* manager = windowManager();
        switch (stage_) {
            case 0:
                // Gives the editor eight ticks to appear on the screen before the picture is
                // taken. The picture must come before the click on File, or the open list would
                // cover part of what the test samples.
                if (since < 8) return;
                tookEditor = editorShot.take();
                noteEditor();
                clickEditorScreenPoint(Point(35, 12));  // File
                next();
                return;
            case 1:
                // The click travels through the X server, so the list opens some ticks later;
                // openMenu() is asked again on every tick until then.
                if (WPullDown* list = editor_->openMenu()) {
                    for (WWindow* child = list->firstChild(); child != nullptr; child = child->next()) {
                        auto* item = dynamic_cast<WPullDownItem*>(child);
                        if (item != nullptr && item->itemText() == String("Open")) {
                            clickEditorScreenPoint(editorWidgetCentre(*item));
                            next();
                            return;
                        }
                    }
                }
                if (since > 100) done_ = true;
                return;
            case 2:
                // The file dialog runs its own loop; this window still ticks in it.
                if (auto* dialog = manager != nullptr ? dynamic_cast<WFileDialog*>(manager->topModal()) : nullptr) {
                    // The four ticks let the dialog settle before its name box is filled and its
                    // button clicked.
                    if (since < 4) return;
                    // The dialog opens in the campaigns folder of the data, which lies outside drive C.
                    dialog->nameBox()->setText(String("qel.cam"));
                    dialogFolder = std::string(dialog->currentFolder().c_str());
                    for (WListItem* item : dialog->listBox()->items())
                        if (auto* row = dynamic_cast<WStdItem*>(item))
                            dialogFolder += std::string(" [") + row->itemText().c_str() + "]";
                    // The name is set directly but confirmed with a real click, so the dialog's
                    // loop ends by the path a player's click takes.
                    clickEditorScreenPoint(editorWidgetCentre(*dialog->enterButton()));
                    next();
                } else if (since > 100) {
                    done_ = true;
                }
                return;
            case 3:
                // Waits for a grid of twelve, the size the starter campaign is expected to have,
                // and for more than eight ticks, so the tiles have had time to be drawn. noteTile
                // needs the loaded grid, as it reads grid[1][0].
                if (theCampaign != nullptr && theCampaign->grid.size() == 12 && since > 8) {
                    loaded = std::string(editor_->path.c_str()).find("campaigns/qel.cam") != std::string::npos;
                    // The order matters: the tile's screen point depends on the view's scroll
                    // position, so it is worked out in the same tick as the picture, and both must
                    // be finished before the editor is closed.
                    noteTile();
                    tookCampaign = campaignShot.take();
                    editor_->tryClose(16);
                    next();
                } else if (since > 200) {
                    WWindow* top = manager != nullptr ? manager->topModal() : nullptr;
                    dialogFolder += std::string(" top ") + (top != nullptr ? top->text().c_str() : "none") + " path " +
                                    editor_->path.c_str() + " name " +
                                    (top != nullptr && dynamic_cast<WFileDialog*>(top) != nullptr
                                         ? dynamic_cast<WFileDialog*>(top)->nameBox()->text().c_str()
                                         : "");
                    done_ = true;
                }
                return;
            default:
                // The editor has been asked to close by now, so editor_ must not be followed here;
                // tick() merely compares it with null to keep calling step().
                if (since < 4) return;
                leftToTitle = dynamic_cast<WMainMenu*>(frontEndState().guiRoot->firstChild()) != nullptr;
                done_ = true;
                return;
        }
    }
    // Resetting stepFrame_ restarts since at zero for the new stage. reachedStage mirrors stage_
    // so that the test can report where the steps stopped.
    void next() {
        reachedStage = ++stage_;
        stepFrame_ = frames_;
    }
    // Collects positions in program coordinates while the editor is open, because the test
    // compares them with the picture only after the run.
    void noteEditor() {
        if (Style* drawStyle = editor_->style()) panelFace = panelFaceWord(drawStyle->color_panelFace);
        const Point origin = editor_->screenOrigin();
        for (WWindow* w = editor_->firstChild(); w != nullptr; w = w->next()) {
            const Rect& r = w->rect();
            // The menu buttons are recognised by their top edge at 2 within the editor. Their
            // rectangles are relative to it, hence the added origin; a changed layout shows up as
            // a wrong count in the test.
            if (dynamic_cast<WButton*>(w) != nullptr && r.top == 2)
                menuButtons.push_back(
                    Rect(origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom));
        }
        for (std::int32_t mode = 0; mode < WCampaignMain::kModeCount; ++mode) {
            const WCheckBox* box = editor_->modeCheck(mode);
            const Point at = box->screenOrigin();
            modeBoxes.push_back(Rect(at.x, at.y, at.x + box->width(), at.y + box->height()));
        }
        const Point strip = editor_->posPanel()->screenOrigin();
        panelStrip =
            Rect(strip.x, strip.y, strip.x + editor_->posPanel()->width(), strip.y + editor_->posPanel()->height());
    }
    void noteTile() {
        // Inside the cell (1, 0), away from the squad and the story locations.
        const Point map(112, 37);
        const Point view = editor_->worldView()->screenOrigin();
        // A map point shows at the view's origin plus the point minus the scroll: with the view at
        // (10, 40) and no scroll, (112, 37) shows at (122, 77).
        tilePoint = Point(view.x + map.x - static_cast<std::int32_t>(theCampaign->viewX),
                          view.y + map.y - static_cast<std::int32_t>(theCampaign->viewY));
        // The expected colour comes from the tile's own picture, not from a constant. The cell
        // begins 75 pixels along the map, so map point (112, 37) is pixel (37, 37) of the picture.
        const Color c = theCampaign->grid[1][0].image->getPixel(Point(map.x - 75, map.y));
        tileColour = static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
    }

    int frames_ = 0;
    // The value of frames_ when the current stage began.
    int stepFrame_ = 0;
    int stage_ = 0;
    bool done_ = false;
    // Found among the root's children and not owned; after tryClose it serves only as a sign that
    // the editor was once found.
    WCampaignMain* editor_ = nullptr;
};

class CampaignEditorSmokeTest : public apptest::AppFixture {};

TEST_F(CampaignEditorSmokeTest, theTitleButtonShowsTheEditorAndTheStarterCampaignShowsItsTiles) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    // Gives the run a known starting position for the pointer, near the bottom right corner.
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool opened = false, tookEditor = false, loaded = false, tookCampaign = false, leftToTitle = false;
    int reachedStage = 0;
    std::string dialogFolder;
    FittedShot editorShot, campaignShot;
    std::uint32_t panelFace = 0, tileColour = 0;
    std::vector<Rect> menuButtons, modeBoxes;
    Rect panelStrip;
    Point tilePoint;
    // The callback copies the results into locals, since the checks below run after the program
    // has ended. It captures by reference, so those locals have to be declared before run().
    programrun::frontEndWith<CampaignEditorScreenGrab>([&](CampaignEditorScreenGrab& grab) {
        opened = grab.opened;
        tookEditor = grab.tookEditor;
        loaded = grab.loaded;
        tookCampaign = grab.tookCampaign;
        leftToTitle = grab.leftToTitle;
        reachedStage = grab.reachedStage;
        dialogFolder = grab.dialogFolder;
        editorShot = grab.editorShot;
        campaignShot = grab.campaignShot;
        panelFace = grab.panelFace;
        menuButtons = grab.menuButtons;
        modeBoxes = grab.modeBoxes;
        panelStrip = grab.panelStrip;
        tilePoint = grab.tilePoint;
        tileColour = grab.tileColour;
    });
    programrun::run(programrun::starterData());

    ASSERT_TRUE(opened) << "the button opened no campaign editor";
    ASSERT_TRUE(tookEditor);
    // The panel face shows through the transparent Pos panel.
    int face = 0, strip = 0;
    // Samples every seventh pixel, ten pixels in from the edges to keep clear of the border: a
    // strip 100 wide gives the offsets 10, 17 and so on to 87, twelve per row.
    for (int y = panelStrip.top + 10; y < panelStrip.bottom - 10; y += 7) {
        for (int x = panelStrip.left + 10; x < panelStrip.right - 10; x += 7) {
            face += editorShotDistance(editorShot.at(x, y), panelFace) <= 12 ? 1 : 0;
            ++strip;
        }
    }
    // More than nine tenths must match, which leaves room for the text on the panel: of 100
    // samples at least 91. An empty strip fails too, as 0 is not greater than 0.
    EXPECT_GT(face, strip * 9 / 10) << "the panel face";
    ASSERT_EQ(menuButtons.size(), 4u) << "File, Edit, View and Tools";
    ASSERT_EQ(modeBoxes.size(), 5u);
    std::vector<Rect> drawn = menuButtons;
    drawn.insert(drawn.end(), modeBoxes.begin(), modeBoxes.end());
    for (const Rect& r : drawn) {
        int other = 0;
        // Leaves out the one-pixel rim and counts the pixels that differ clearly from the panel
        // face, so a widget that exists but was never drawn fails.
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                other += editorShotDistance(editorShot.at(x, y), panelFace) > 12;
        EXPECT_GT(other, 20) << "something drawn at " << r.left << ", " << r.top;
    }

    // Checked before the tile, because without the load tilePoint and tileColour were never set.
    ASSERT_TRUE(loaded) << "File, Open did not open the starter campaign (stage " << reachedStage << ", dialog folder "
                        << dialogFolder << ")";
    ASSERT_TRUE(tookCampaign);
    EXPECT_LE(editorShotDistance(campaignShot.at(tilePoint.x, tilePoint.y), tileColour), screenprobe::kPictureTolerance)
        << "the starter's tile at " << tilePoint.x << ", " << tilePoint.y;
    EXPECT_TRUE(leftToTitle) << "leaving the clean editor brings the title menu";
}

}  // namespace
