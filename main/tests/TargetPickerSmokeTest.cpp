// The aimed-shot picker and the developer's actor profile as a user sees
// them over the generated skirmish, on a private X server: a right click on
// the aim toggle of a hand slot holding the starter rifle shows the picker
// over the view with the body's silhouette and its eight rows, and Alt+A
// shows the profile dialog with its graph. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/gui/WCheckBox.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WTarget.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/SkirmishFolder.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// The display's 800 x 600 as full screen shows it on the server's 1024 x 768.
Point pickerOnServer(const Point& p) { return Point(p.x * 128 / 100, p.y * 128 / 100); }

Rect displayRect(const WWindow& window) {
    const Point origin = window.screenOrigin();
    return Rect(origin.x, origin.y, origin.x + window.width(), origin.y + window.height());
}

EntityHandle firstFighterOf(std::size_t player) {
    for (EntityHandle member : theWorld->players[player].squad) {
        Entity* entity = liveEntity(member);
        if (entity != nullptr && entity->isAlive()) return member;
    }
    return EntityHandle();
}

/// Pixels of a display rectangle on the shot that pass the test.
template <typename Matches>
int countPixels(const screenprobe::FittedShot& shot, const Rect& r, Matches matches) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t c = shot.at(x, y);
            n += matches(static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF))
                     ? 1
                     : 0;
        }
    return n;
}

class TargetPickerSmokeTest : public apptest::AppFixture {
protected:
    /// Runs the generated skirmish with the frame hook while the user thread acts.
    void run(const HeadlessFrameHook& hook, const std::function<void()>& user) {
        const std::filesystem::path folder = drive.path() / "picker";
        ASSERT_TRUE(smokemission::writeSkirmish(folder));
        setWatchedFrameHookForTests(hook);
        watchedrun::playMission(folder.string() + ";" + QEL_STARTER_DATA, "missions/skirmish.mis", "100000",
                                [&](const std::atomic<bool>&) { user(); });
    }
    static bool await(const std::atomic<bool>& flag) {
        for (int wait = 0; wait < 600 && !flag; ++wait) platform::sleepMs(100);
        return flag;
    }
};

TEST_F(TargetPickerSmokeTest, aRightClickOnTheAimToggleOfTheStarterRifleShowsTheSilhouetteAndEightRows) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // The picker holds the World as long as the user chooses: the run waits, then goes on.
    constexpr int kFramesHeld = 40;
    std::atomic<bool> placed{false}, shot{false}, resumed{false};
    std::int32_t heldTick = -1;
    std::atomic<int> toggleX{0}, toggleY{0};
    bool rifleInHand = false, toggleShown = false;
    int framesOpen = 0;
    screenprobe::FittedShot screen;
    Rect pickerRect, silhouetteRect;
    std::vector<Rect> rowRects;
    std::vector<std::string> rowTexts;
    run(
        [&](Client& client) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr || main->worldView == nullptr || resumed) return;
            if (theWorld->tickCount < 10) return;
            if (heldTick >= 0) {
                resumed = theWorld->tickCount > heldTick + 5;
                return;
            }
            if (!placed) {
                const EntityHandle fighter = firstFighterOf(1);
                Entity* own = liveEntity(fighter);
                if (own == nullptr) return;
                // The fighter takes up the starter rifle.
                own->unequipItem(0, 0);
                const EntityHandle rifle = createEntityFromFile(String("entities/items/weapons/rifle.ent"), 0);
                own->equipItem(rifle, 0, 0);
                rifleInHand = !rifle.isNull() && own->getHandItem(0) == rifle;
                auto* hand = new WIIHand(main, &client, Rect(20, 20, 160, 92), {}, {}, 0);
                hand->setActor(fighter);
                hand->tick();
                toggleShown = hand->targetToggle->isVisible();
                const Rect toggle = displayRect(*hand->targetToggle);
                const Point at =
                    pickerOnServer(Point((toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2));
                toggleX = at.x;
                toggleY = at.y;
                placed = true;
                return;
            }
            WTarget* picker = WTarget::current;
            if (picker == nullptr) return;
            ++framesOpen;
            if (framesOpen == kFramesHeld) {
                heldTick = theWorld->tickCount;
                picker->tryClose(16);
            }
            // The World is paused: a few frames drawn with the picker, then the screen.
            if (framesOpen != 3) return;
            pickerRect = displayRect(*picker);
            silhouetteRect = displayRect(*picker->firstChild());
            for (std::size_t i = 0; i < picker->texts.size(); ++i) {
                rowRects.push_back(displayRect(*picker->spinners[i]));
                rowTexts.emplace_back(picker->texts[i]->text().c_str());
            }
            shot = screen.take();
        },
        [&] {
            if (!await(placed)) return;
            for (int attempt = 0; attempt < 20 && !shot; ++attempt) {
                platform::xtest::movePointer(toggleX, toggleY);
                platform::sleepMs(150);
                platform::xtest::clickButton(3);
                platform::sleepMs(600);
            }
            await(resumed);
        });

    ASSERT_TRUE(placed) << "the skirmish never reached tick 10";
    EXPECT_TRUE(rifleInHand);
    EXPECT_TRUE(toggleShown) << "the starter rifle allows aimed shots";
    ASSERT_TRUE(shot) << "the right click did not open the picker";
    EXPECT_GE(framesOpen, kFramesHeld) << "the run ended while the picker held the World";
    EXPECT_TRUE(resumed) << "the World did not go on after the picker closed";
    // Centred over the view, which lies above the 128 rows of the game bar.
    EXPECT_EQ(pickerRect.right - pickerRect.left, 500);
    EXPECT_EQ(pickerRect.left, (800 - 500) / 2);
    EXPECT_EQ(pickerRect.top, (600 - 128 - 290) / 2);
    // The silhouette's body colour, (96, 128, 84), in the middle of the picker.
    const int body = countPixels(screen, silhouetteRect, [](int r, int g, int b) {
        return std::abs(r - 96) < 20 && std::abs(g - 128) < 20 && std::abs(b - 84) < 20;
    });
    EXPECT_GT(body, 2000) << "no silhouette";
    // Eight rows, each named and with its chance drawn in its well.
    ASSERT_EQ(rowTexts.size(), 8u);
    for (std::size_t i = 0; i < rowTexts.size(); ++i) {
        EXPECT_FALSE(rowTexts[i].empty()) << "row " << i;
        const int ink = countPixels(screen, rowRects[i], [](int r, int g, int b) { return r + g + b > 300; });
        EXPECT_GT(ink, 3) << "row " << i << " shows no number";
    }
}

TEST_F(TargetPickerSmokeTest, altAShowsTheActorProfileWithTheCharactersWeightsAndItsGraph) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::atomic<bool> running{false}, shot{false};
    int framesOpen = 0;
    std::size_t rows = 0;
    std::string title;
    screenprobe::FittedShot screen;
    Rect dialogRect, graphRect;
    run(
        [&](Client&) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr || shot || theWorld->tickCount < 10) return;
            // The developer watches a computer fighter: it has a brain.
            developerClickModes().profiledActor = firstFighterOf(2);
            running = true;
            WActorProfile* profile = nullptr;
            for (WWindow* child = main->firstChild(); child != nullptr; child = child->next())
                if (auto* found = dynamic_cast<WActorProfile*>(child)) profile = found;
            if (profile == nullptr || profile->column < 2) return;
            if (++framesOpen < 3) return;
            dialogRect = displayRect(*profile);
            const Point origin = profile->screenOrigin();
            graphRect = Rect(origin.x + profile->graphRect.left, origin.y + profile->graphRect.top,
                             origin.x + profile->graphRect.right, origin.y + profile->graphRect.bottom);
            rows = profile->list->items().size();
            title = profile->text().c_str();
            shot = screen.take();
        },
        [&] {
            if (!await(running)) return;
            constexpr unsigned long kAltLeft = 0xFFE9, kLetterA = 0x61;
            platform::xtest::pressChord({kAltLeft}, kLetterA);
            await(shot);
        });
    developerClickModes().profiledActor = EntityHandle();

    ASSERT_TRUE(shot) << "Alt+A did not show the profile";
    EXPECT_EQ(dialogRect.right - dialogRect.left, 430);
    EXPECT_EQ(dialogRect.bottom - dialogRect.top, 160);
    EXPECT_GT(rows, 0u) << "the fighter's brain weighs nothing";
    EXPECT_EQ(title.back(), ']');
    // The graph's paper is as dark as its ink: only the cursor's columns are white.
    const int light = countPixels(screen, graphRect, [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; });
    const int area = (graphRect.right - graphRect.left) * (graphRect.bottom - graphRect.top);
    EXPECT_GT(light, 0) << "no cursor";
    EXPECT_LT(light, area / 10) << "a white pane beside the columns drawn";
}

}  // namespace
