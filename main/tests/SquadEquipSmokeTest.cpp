// The squad equipment screen as a user sees it in a tutorial mission on a
// private X server: the INV button opens it at the left of the 800-pixel
// column over its picture, with the green statistics sheet and the
// character's figure; a stack of three dropped on open ground then shows the
// count keypad with its round keys.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/gui/ControlSupport.h"
#include "engine/map/MapEntity.h"
#include "engine/time/TimeManager.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

// Starts from the screen origin, so a window nested in others, such as the figure in the sheet,
// can be looked up directly in a screenshot. Right and bottom lie one past the last pixel, as the
// loops in countIn() expect.
Rect onScreenRect(const WWindow* w) {
    const Point o = w->screenOrigin();
    return Rect(o.x, o.y, o.x + w->width(), o.y + w->height());
}

// The low byte of a screenshot word is blue, and Color takes blue first: 0x102030 gives b 0x30, g
// 0x20 and r 0x10.
Color shotColour(const screenprobe::FittedShot& shot, int x, int y) {
    const std::uint32_t p = shot.at(x, y);
    return Color(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16),
                 255);
}

/// Pixels (every other one) of the region whose colour passes the test.
template <typename Test>
int countIn(const screenprobe::FittedShot& shot, const Rect& r, Test test) {
    // Stepping by two both ways takes about a quarter of the pixels, so a limit of 10 samples
    // stands for roughly 40 pixels. A region 20 by 14 gives 70 samples.
    int found = 0;
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2) found += test(shotColour(shot, x, y)) ? 1 : 0;
    return found;
}

/// Runs its step every 50 ms while it lives.
class PadCloser : public EventHandler {
public:
    // The timer starts with the object, so whatever the step refers to must be ready before a
    // PadCloser is made.
    explicit PadCloser(std::function<void()> step)
        : step_(std::move(step)), timer_(EventCallback(this, &PadCloser::onTick)) {
        controls::restartTimer(timer_, 50, true);
    }
    // Stopping the timer here keeps the step from running after the locals it captured by
    // reference are gone.
    ~PadCloser() override { controls::stopTimer(timer_); }
    void onTick(TimerTickEvent*) { step_(); }

private:
    // Declared before the timer, so it is destroyed after it.
    std::function<void()> step_;
    RepeatTimer timer_;
};

// Green must be strong and also stand well clear of red and blue: (20, 200, 20) passes, while
// white and (100, 170, 100) do not.
bool consoleGreen(const Color& c) { return c.g > 150 && c.g > c.r + 80 && c.g > c.b + 80; }

class SquadEquipSmokeTest : public apptest::AppFixture {};

TEST_F(SquadEquipSmokeTest, theInvButtonOpensTheScreenWithTheGreenSheetAndTheKeypadDrawsOverIt) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // Ticks of the game in the order of the steps: select, open, take the screen 28 ticks later
    // once it has been drawn, then drop. kPadTicks counts runs of the 50 ms timer instead, so the
    // keypad stands for about 400 ms.
    constexpr std::int32_t kSelectTick = 10, kOpenTick = 12, kShotTick = 40, kPadTick = 42, kPadTicks = 8;
    screenprobe::FittedShot screenShot, padShot;
    Rect screenRect, sheetRect, figureRect, padRect;
    bool sheetShown = false;
    bool dropped = false;
    int padTicks = 0;
    std::int32_t padMaximum = 0;
    // Set by the frame hook and watched by waitFor() to end the run, hence atomic.
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        // Early frames may come before the world or its main window exists; once the drop is done,
        // the hook has nothing left to do.
        if (theWorld == nullptr || done || main == nullptr || main->gameBar == nullptr) return;
        watchedrun::closeHint();
        Player* viewer = main->worldView->getPlayer();
        const std::int32_t tick = theWorld->tickCount;
        if (tick == kSelectTick && viewer != nullptr) {
            watchedrun::selectOnlyFirstMember(*viewer);
        }
        // What the INV button does.
        if (tick == kOpenTick) main->toggleInventory(main->worldView->firstSelectedUnit());
        // The rectangles are taken together with the picture, since the windows they belong to are
        // not there to ask after the run.
        if (tick == kShotTick && main->squadEquip != nullptr) {
            screenShot.take();
            screenRect = onScreenRect(main->squadEquip);
            sheetRect = onScreenRect(main->squadEquip->statDisplay);
            figureRect = onScreenRect(main->squadEquip->statDisplay->figure);
            sheetShown = main->squadEquip->statDisplay->isVisible();
        }
        // The flag is set before any step that can fail, so the drop is tried once. An early
        // return leaves done false, which the first check after the run reports. It also bars a
        // second drop should the hook be called again while the keypad is open.
        if (tick >= kPadTick && !dropped && main->squadEquip != nullptr) {
            dropped = true;
            Entity* member = liveEntity(main->squadEquip->actor);
            Entity* rounds = liveEntity(createEntityFromFile(String("entities/items/ammo/rounds9mm.ent"), -1));
            if (member == nullptr || rounds == nullptr) return;
            rounds->setCount(3);
            if (member->addToInventory(rounds->getHandle(), 3, 0).code != 0) return;
            // With no entity under the pointer the drop counts as one on open ground.
            main->worldView->hoveredEntity = EntityHandle();
            // A drag needs a cell it came from; this one only carries the stack's handle, so both
            // its callbacks are empty.
            auto* cell = new WIIBase(main->squadEquip, Rect(0, 0, 10, 10), EventCallback(), EventCallback());
            cell->item = rounds->getHandle();
            // The keypad's modal loop runs the timers: this one looks at it and closes it.
            PadCloser closer([&, main] {
                auto* pad = dynamic_cast<WMoveStackInput*>(main->windowManager()->topModal());
                // Ticks with another window or none on top do not count. Only the eighth tick that
                // finds the keypad goes on, when it has had time to be drawn.
                if (pad == nullptr || ++padTicks != kPadTicks) return;
                padShot.take();
                padRect = onScreenRect(pad);
                padMaximum = pad->maximum;
                // Closing comes last, as the picture, the rectangle and the maximum all need the
                // open keypad.
                pad->tryClose(WNumberPad::kCancel);
            });
            IIDragDropEvent drop(cell, main->worldView, 5, 5);
            // Control stays in this call while the keypad is open, so the closer has to exist
            // before it; otherwise nothing here would end the keypad's loop.
            main->squadEquip->onItemDrop(&drop);
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "campaigns/missions/tutorials/tut1.mis", "20000",
                            watchedrun::waitFor(done));

    ASSERT_TRUE(done) << "the run did not reach the drop";
    ASSERT_EQ(screenShot.width, screenprobe::kWidth);
    EXPECT_EQ(screenRect.left, 0) << "the left half of the column";
    EXPECT_EQ(screenRect.top, 0);
    ASSERT_TRUE(sheetShown);
    EXPECT_GT(
        countIn(screenShot, Rect(sheetRect.left, sheetRect.top, sheetRect.right, sheetRect.top + 14), consoleGreen), 10)
        << "the name and its rule in console green";
    EXPECT_GT(countIn(screenShot, Rect(sheetRect.left + 95, sheetRect.top + 24, sheetRect.right, sheetRect.top + 94),
                      consoleGreen),
              20)
        << "the statistics";
    // A looser test than consoleGreen(), for the darker shades of a recoloured picture: (40, 70,
    // 40) passes here but not there.
    EXPECT_GT(countIn(screenShot, figureRect, [](const Color& c) { return c.g > 60 && c.g > c.r + 20; }), 20)
        << "the figure recoloured green";

    const screenprobe::PictureSample background("gui/back/lequip.zar");
    ASSERT_TRUE(background.image);
    // Compares by the largest difference in one channel: (10, 20, 30) and (12, 20, 25) are 5
    // apart.
    const auto near = [](const Color& a, const Color& b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <=
               screenprobe::kPictureTolerance;
    };
    // The picture's frame shows along the screen's right edge.
    int frame = 0;
    // Samples 50 rows of column 399, the last of the screen's 400; at least 41 must match, so a
    // few covered or differing points do no harm.
    for (int y = 100; y < 300; y += 4)
        frame += near(shotColour(screenShot, screenRect.left + 399, y), background.at(399, y)) ? 1 : 0;
    EXPECT_GT(frame, 40);

    // The keypad: its picture's frame and its round keys.
    ASSERT_GE(padTicks, kPadTicks) << "the drop asked no count";
    EXPECT_EQ(padMaximum, 3);
    // The rectangle stays empty when the keypad was never measured, and the samples below would
    // then be taken from the wrong place.
    ASSERT_GT(padRect.width(), 0);
    const screenprobe::PictureSample keypad("gui/back/multi-take.zar");
    const screenprobe::PictureSample key("gui/btn/roundsm_up.zar");
    ASSERT_TRUE(keypad.image);
    ASSERT_TRUE(key.image);
    int padFrame = 0;
    // Takes 73 points along the picture's second row, from x 10 to 298, and asks for at least 61
    // matches.
    for (int x = 10; x < 300; x += 4)
        padFrame += near(shotColour(padShot, padRect.left + x, padRect.top + 1), keypad.at(x, 1)) ? 1 : 0;
    EXPECT_GT(padFrame, 60);
    // A point on the key's own picture. The 7 key stands at (180, 97) in the keypad, so the same
    // point is looked up at (186, 111) from the keypad's corner.
    const Color keyFace = key.at(6, 14);
    EXPECT_TRUE(near(shotColour(padShot, padRect.left + 180 + 6, padRect.top + 97 + 14), keyFace)) << "the 7 key";
}

}  // namespace
