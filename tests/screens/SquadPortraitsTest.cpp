// The network game's squad selection as the screen shows it: the ready-made
// beasts (the dog, the wolves) show a beast's head, with its amber eyes, and
// the people a face, with the whites of its eyes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/gui/WListBox.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WRecruit.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/gui/LayoutCheck.h"

// Named apart: the sweep's files are built as one unit.
namespace squadportraits {
namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

struct Portrait {
    const char* name;
    bool beast;
};

// A person first, as the check's own proof that it tells the two apart.
constexpr Portrait kPortraits[] = {
    {"Hale", false},
    {"Rook", true},
    {"Fang", true},
    {"Ash", true},
};

/// What a portrait on the screen holds: a person's eyes have whites
/// (236, 236, 228), a beast's are amber (150, 110, 30), each as the row's tint
/// draws it.
struct Looks {
    bool seen = false;
    int eyeWhites = 0;  ///< pixels near white
    int amberEyes = 0;  ///< pixels of a beast's amber eye
};

bool near(std::uint32_t pixel, int r, int g, int b, int tolerance) {
    return std::abs(static_cast<int>(pixel >> 16 & 0xFF) - r) <= tolerance &&
           std::abs(static_cast<int>(pixel >> 8 & 0xFF) - g) <= tolerance &&
           std::abs(static_cast<int>(pixel & 0xFF) - b) <= tolerance;
}

/// The source colour as the portrait draws it: its picture is scaled by the row's tint.
struct Ink {
    int r, g, b;
};
Ink tinted(const ColorVector& tint, int r, int g, int b) {
    return Ink{static_cast<int>(static_cast<float>(r) * tint.r), static_cast<int>(static_cast<float>(g) * tint.g),
               static_cast<int>(static_cast<float>(b) * tint.b)};
}

Looks looksOf(WWindowManager& windows, WPortrait& portrait) {
    Looks looks;
    const platform::HeadlessWindow* native = guidrive::headlessWindowOf(windows);
    if (native == nullptr) return looks;
    const Point origin = portrait.screenOrigin();
    const ColorVector tint = portrait.tint();
    const Ink white = tinted(tint, 236, 236, 228);
    const Ink amber = tinted(tint, 150, 110, 30);
    const int width = native->screenWidth();
    for (int y = origin.y; y < origin.y + portrait.height(); ++y) {
        for (int x = origin.x; x < origin.x + portrait.width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x);
            if (x < 0 || y < 0 || x >= width || i >= native->screen().size()) continue;
            const std::uint32_t pixel = native->screen()[i];
            if (near(pixel, white.r, white.g, white.b, 8)) ++looks.eyeWhites;
            if (near(pixel, amber.r, amber.g, amber.b, 8)) ++looks.amberEyes;
        }
    }
    looks.seen = true;
    return looks;
}

/// The squad selection's row of the character of that name, or null.
WRecruitItem* rowOf(WMultiRecruit& screen, const std::string& name) {
    for (WListItem* item : screen.list->items()) {
        auto* row = dynamic_cast<WRecruitItem*>(item);
        Entity* shown = row != nullptr ? liveEntity(row->portrait->getEntity()) : nullptr;
        if (shown != nullptr && std::string(shown->getDisplayName().c_str()) == name) return row;
    }
    return nullptr;
}

class SquadPortraits : public sweep::SweepFixture {
protected:
    // The loopback only, on ports the system picks: parallel runs never meet.
    testsupport::EnvironmentScope bind_{"QEL_NET_BIND", "127.0.0.1"};
    testsupport::EnvironmentScope port_{"QEL_NET_PORT", "0"};
    testsupport::EnvironmentScope discovery_{"QEL_NET_DISCOVERY_PORT", "0"};
};

TEST_F(SquadPortraits, theReadyMadeBeastsShowABeastsHeadAndThePeopleAFace) {
    sweep::NetPeers guests(drive.path() / "guests");
    const std::string goFile = (drive.path() / "guests" / "go").string();
    sweep::Findings findings;
    Client* session = nullptr;
    std::map<std::string, Looks> seen;
    const std::string failure =
        sweep::runProgram({800, 600}, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::Reach reach{script, driver, findings, root, " at 800x600"};
            sweep::hostAGame(reach, "Ada", session, false);
            sweep::startWithGuests(reach, session, 1, [&](const std::string& address) {
                return guests.startGuest(address, "Bo", goFile);
            });
            script.waitFor(
                "the squad selection", [&root] { return findWindow<WMultiRecruit>(root) != nullptr; },
                sweep::kNetworkWait);
            script.settle(10);
            for (const Portrait& portrait : kPortraits) {
                const std::string name = portrait.name;
                // Scrolled with the wheel until the row stands whole in the list, then looked at.
                script.waitFor("the row of " + name + " in view", [&root, &driver, &windows, &seen, name] {
                    auto* screen = findWindow<WMultiRecruit>(root);
                    WRecruitItem* row = screen != nullptr ? rowOf(*screen, name) : nullptr;
                    if (row == nullptr) return false;
                    const Point top = row->screenOrigin();
                    const Point bottom(top.x + row->width() / 2, top.y + row->height() - 1);
                    const auto inRow = [&root, row](const Point& at) {
                        WWindow* hit = guicheck::windowTakingClickAt(root, at);
                        return hit != nullptr && (hit == row || hit->isDescendantOf(row));
                    };
                    if (inRow(Point(top.x + row->width() / 2, top.y)) && inRow(bottom)) {
                        seen[name] = looksOf(windows, *row->portrait);
                        return true;
                    }
                    const Point listTop = screen->list->screenOrigin();
                    driver.turnWheel(guidrive::centreOnScreen(*screen->list), top.y < listTop.y ? 1 : -1);
                    return false;
                }, 600);
                script.settle(2);
            }
            script.then([&goFile] { std::ofstream(goFile) << "go\n"; });
        });
    EXPECT_EQ(failure, "") << "the guest heard: " << guests.heard(0);
    EXPECT_EQ(findings.misses, "");
    for (const Portrait& portrait : kPortraits) {
        SCOPED_TRACE(portrait.name);
        const Looks& looks = seen[portrait.name];
        ASSERT_TRUE(looks.seen);
        if (portrait.beast) {
            EXPECT_GT(looks.amberEyes, 4) << "a beast's amber eyes";
            EXPECT_EQ(looks.eyeWhites, 0) << "no whites of a person's eyes";
        } else {
            EXPECT_GT(looks.eyeWhites, 4) << "the whites of a person's eyes";
            EXPECT_EQ(looks.amberEyes, 0) << "no beast's eyes";
        }
    }
}

}  // namespace
}  // namespace squadportraits
