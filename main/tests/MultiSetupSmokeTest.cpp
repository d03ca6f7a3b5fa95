// F2 on the title menu in the program's real window on a private X server,
// over the starter data: the multiplayer entry screen shows its background
// and its column headings in the console green, a click on Host opens the
// host dialog over it, and Back brings the title menu again with no entry
// screen left. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/FrontEndState.h"
#include "common/WQELButton.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/gui/setup/WHostBoxes.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/multi/WMultiSetup.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/EnvironmentScope.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;
using testsupport::EnvironmentScope;

WCreateServerBox* hostDialogOf(WWindow* screen) {
    for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next())
        if (auto* box = dynamic_cast<WCreateServerBox*>(child)) return box;
    return nullptr;
}

/// Presses F2, takes the entry screen, clicks Host, takes the host dialog,
/// cancels it, presses Back and waits for the title menu.
class MultiSetupScreenGrab : public WWindow {
public:
    static constexpr int kF2Frame = 25;
    static constexpr int kLastFrame = 600;

    explicit MultiSetupScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (menus == nullptr) return;
        if (frames_ == kF2Frame) platform::xtest::pressKey(0xFFBF);  // F2
        auto* entry = dynamic_cast<WMultiSetup*>(menus->screen());
        if (entry != nullptr && !tookEntry && ++entryFrames_ == 4) {
            tookEntry = entryShot.take();
            entryOrigin = entry->screenOrigin();
            green = Style::toColor(entry->style()->color_consoleGreen);
            // The Host button's middle, in the 1024 x 768 screen.
            const Rect host = entry->hostButton->rect();
            const Point middle(entryOrigin.x + (host.left + host.right) / 2,
                               entryOrigin.y + (host.top + host.bottom) / 2);
            platform::xtest::movePointer(middle.x * 128 / 100, middle.y * 128 / 100);
            platform::xtest::clickButton(1);
        }
        WCreateServerBox* dialog = entry != nullptr ? hostDialogOf(entry) : nullptr;
        if (dialog != nullptr && !tookHost && ++hostFrames_ == 4) {
            tookHost = hostShot.take();
            hostOrigin = dialog->screenOrigin();
            dialog->close(16);
        }
        if (tookHost && dialog == nullptr && entry != nullptr && !pressedBack) {
            pressedBack = true;
            entry->onBack(nullptr);
        }
        if (pressedBack && entry == nullptr && dynamic_cast<WMainMenu*>(menus->screen()) != nullptr) {
            titleAgain = true;
            quitApplicationOf(this);
        }
        if (frames_ == kLastFrame) quitApplicationOf(this);
    }

    FittedShot entryShot, hostShot;
    Point entryOrigin, hostOrigin;
    Color green;
    bool tookEntry = false, tookHost = false, pressedBack = false, titleAgain = false;

private:
    int frames_ = 0;
    int entryFrames_ = 0;
    int hostFrames_ = 0;
};

class MultiSetupSmokeTest : public apptest::AppFixture {};

TEST_F(MultiSetupSmokeTest, f2ShowsTheEntryScreenAndHostOpensTheHostDialogOverIt) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    // The search for games stays on this machine.
    EnvironmentScope bind("QEL_NET_BIND", "127.0.0.1");
    EnvironmentScope port("QEL_NET_PORT", "0");
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false;
    bool tookEntry = false, tookHost = false, titleAgain = false;
    int places = 0, entryMatches = 0, hostPlaces = 0, hostMatches = 0, headingGreen = 0, covered = 0;
    programrun::frontEndWith<MultiSetupScreenGrab>([&](MultiSetupScreenGrab& grab) {
        frontEndRan = true;
        tookEntry = grab.tookEntry;
        tookHost = grab.tookHost;
        titleAgain = grab.titleAgain;
        const FittedShot entry = grab.entryShot, host = grab.hostShot;
        const Point entryAt = grab.entryOrigin, hostAt = grab.hostOrigin;
        const Color green = grab.green;
        if (!tookEntry || !tookHost) return;
        PictureSample multi("gui/back/multi.zar"), dialog("gui/back/createServer.zar");
        if (!multi.image || !dialog.image) return;
        // Left of the list, above the buttons: the background's plate and wells.
        for (int y = 130; y < 300; y += 10) {
            for (int x = 330; x < 380; x += 5) {
                ++places;
                entryMatches +=
                    channelDistance(entry.at(entryAt.x + x, entryAt.y + y), multi.at(x, y)) <= kPictureTolerance;
            }
        }
        // The two column headings' letters.
        for (int y = 95; y < 110; ++y)
            for (int x = 401; x < 700; ++x)
                headingGreen += channelDistance(entry.at(entryAt.x + x, entryAt.y + y), green) <= kPictureTolerance;
        // Over the entry screen: its wells, texts and buttons where the screen showed none.
        for (int y = 0; y < 320; y += 2)
            for (int x = 0; x < 330; x += 2) {
                const std::uint32_t before = entry.at(hostAt.x + x, hostAt.y + y);
                const std::uint32_t after = host.at(hostAt.x + x, hostAt.y + y);
                covered += channelDistance(after, Color(static_cast<std::uint8_t>(before & 0xFF),
                                                        static_cast<std::uint8_t>(before >> 8 & 0xFF),
                                                        static_cast<std::uint8_t>(before >> 16 & 0xFF), 255)) > 30;
            }
        // The dialog's plate along its top edge, above its title.
        for (int y = 2; y < 20; y += 2) {
            for (int x = 4; x < 326; x += 6) {
                ++hostPlaces;
                hostMatches +=
                    channelDistance(host.at(hostAt.x + x, hostAt.y + y), dialog.at(x, y)) <= kPictureTolerance;
            }
        }
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    ASSERT_TRUE(tookEntry) << "F2 opens the multiplayer entry screen";
    ASSERT_TRUE(tookHost) << "Host opens the host dialog";
    EXPECT_TRUE(titleAgain) << "Back brings the title menu with no entry screen left";
    ASSERT_GT(places, 0) << "the pictures of the data could not be read";
    EXPECT_GT(entryMatches, places * 9 / 10) << "the entry screen's background";
    EXPECT_GT(headingGreen, 20) << "the column headings in console green";
    EXPECT_GT(hostMatches, hostPlaces * 3 / 4) << "the host dialog's background";
    EXPECT_GT(covered, 1500) << "the host dialog over the entry screen";
}

}  // namespace
