// The aimed-shot picker and the developer's actor profile at each screen size
// over the generated skirmish, the developer's keys on. A right click on the
// aim toggle of the selected fighter's hand slot opens the picker for a
// standing aim, left by a pick of a body location; with aimed shots on and
// the fighter walked up to a raider, a click on the raider opens it against
// the raider with a chance on every row, left by Escape; opened again, it is
// left by its close button. Then the developer's possess click on a raider and
// Alt+A show the profile of that raider's brain, as it opens and with its
// weights listed, left by its Close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/gui/screens/WTarget.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// The command-line switch that turns the developer's keys on.
constexpr const char* kDeveloperKeys = "-ovioynmbbic";
/// The skirmish's computer side.
constexpr std::size_t kRaiders = 2;

/// The one fighter the view has selected, or null.
Entity* selectedFighter() {
    WGameMain* main = WGameMain::current();
    return main != nullptr ? liveEntity(main->worldView->singleSelectedUnit()) : nullptr;
}

/// How far short of a raider the fighter stops, world units.
constexpr float kStopShort = 12.0f;
/// The chance against a target at which every body location shows its own (the eyes cost the most).
constexpr std::int32_t kEveryRowAimable = 30;

/// The living raiders.
std::vector<Entity*> raiders() {
    std::vector<Entity*> living;
    if (theWorld == nullptr || theWorld->players.size() <= kRaiders) return living;
    for (EntityHandle member : theWorld->players[kRaiders].squad) {
        Entity* raider = liveEntity(member);
        if (raider != nullptr && raider->isAlive()) living.push_back(raider);
    }
    return living;
}

/// The first living raider, or null.
Entity* firstRaider() {
    const std::vector<Entity*> living = raiders();
    return living.empty() ? nullptr : living.front();
}

/// The chance the selected fighter has against the raider now, as the picker shows it.
std::int32_t chanceAt(Entity& raider) {
    WGameMain* main = WGameMain::current();
    Entity* fighter = selectedFighter();
    if (main == nullptr || fighter == nullptr) return 0;
    return main->worldView->hitChanceQuery(fighter->getHandle(), raider.getHandle()).chance;
}

/// The raider the selected fighter has the best chance against, or null.
Entity* likeliestTarget() {
    Entity* best = nullptr;
    for (Entity* raider : raiders())
        if (best == nullptr || chanceAt(*raider) > chanceAt(*best)) best = raider;
    return best;
}

/// The hand slot's aim toggle for the weapon in the first hand, while it shows.
WWindow* aimToggle() {
    WGameMain* main = WGameMain::current();
    WIIHand* hand = main != nullptr && main->gameBar != nullptr ? main->gameBar->leftHand : nullptr;
    return hand != nullptr && hand->targetToggle->isVisible() ? hand->targetToggle : nullptr;
}

WWindow* pickerCloseButton() {
    WTarget* picker = WTarget::current;
    if (picker == nullptr) return nullptr;
    for (WWindow* child = picker->firstChild(); child != nullptr; child = child->next())
        if (dynamic_cast<WQELButton*>(child) != nullptr) return child;
    return nullptr;
}

class AimedShotSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {
protected:
    ~AimedShotSweep() override { developerClickModes().profiledActor = EntityHandle(); }
};

TEST_P(AimedShotSweep, thePickerAndTheProfileOfARaiderPassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure = sweep::runOnTheSkirmish(
        size, drive.path() / "skirmish",
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::Reach reach{script, driver, findings, root, at};
            const auto check = [&](const std::string& screen) {
                script.then([&findings, &root, screen] { findings.check(screen, root); });
            };
            reach.clickFound("the squad bar" + at, "the first member's slot", [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && main->gameBar != nullptr ? main->gameBar->memberSlots[0] : nullptr;
            });
            script.waitFor("one selected fighter", [] { return selectedFighter() != nullptr; });
            script.waitFor("the aim toggle of the fighter's rifle", [] { return aimToggle() != nullptr; });

            // The picker for a standing aim: a right click on the toggle.
            const std::string standing = "aimed-shot picker, a standing aim" + at;
            const auto openForAStandingAim = [&] {
                script.then([&driver, &findings, standing] {
                    WWindow* toggle = aimToggle();
                    if (toggle == nullptr)
                        findings.missed(standing, "the hand slot shows no aim toggle");
                    else
                        driver.clickAt(guidrive::centreOnScreen(*toggle), 2);
                });
                script.waitFor(standing + " to open", [] { return WTarget::current != nullptr; });
                script.settle(10);
            };
            openForAStandingAim();
            check(standing);
            guidrive::leaveScreen(
                script, standing,
                [&driver] {
                    WTarget* picker = WTarget::current;
                    return picker != nullptr && driver.click(*picker->texts[1]);
                },
                [] { return WTarget::current == nullptr; });
            script.settle(5);

            // The picker against a raider, aimed shots on: a click on the raider.
            const std::string aimed = "aimed-shot picker, at a raider" + at;
            // The picker at its fullest shows a chance on every row: the
            // fighter walks up to a raider until even the eyes can be aimed at.
            const std::string closer = "the fighter walking up to a raider" + at;
            script.then([] {
                WGameMain* main = WGameMain::current();
                if (Entity* raider = firstRaider()) main->worldView->glideToEntity(raider->getHandle());
            });
            script.waitFor("the view over a raider", [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && !main->worldView->isGliding();
            });
            script.settle(5);
            script.then([&driver, &findings, closer] {
                WGameMain* main = WGameMain::current();
                Entity* fighter = selectedFighter();
                Entity* raider = firstRaider();
                if (fighter == nullptr || raider == nullptr) {
                    findings.missed(closer, "no fighter or no raider");
                    return;
                }
                // A little short of the raider, on the fighter's side.
                const Vector3 from = raider->worldPosition();
                Vector3 towards = fighter->worldPosition() - from;
                towards.y = 0.0f;
                const Vector3 stop = from + towards.normalised() * kStopShort;
                driver.clickAt(sweep::onScreen(*main->worldView, stop));
            });
            script.waitFor(
                closer,
                [] {
                    Entity* raider = likeliestTarget();
                    return raider != nullptr && chanceAt(*raider) >= kEveryRowAimable;
                },
                3000);
            sweep::clickEntity(reach, "raider closest to a hit", likeliestTarget, 1,
                               [] { return WTarget::current != nullptr; });
            script.waitFor(aimed + " to open",
                           [] { return WTarget::current != nullptr && WTarget::current->hasTarget(); });
            script.settle(10);
            check(aimed);
            guidrive::leaveScreen(
                script, aimed,
                [&driver] {
                    driver.pressKey(platform::vk::kEscape);
                    return true;
                },
                [] { return WTarget::current == nullptr; });
            script.settle(5);
            // Opened again, it is left by its close button.
            openForAStandingAim();
            guidrive::leaveScreen(
                script, standing + ", opened again",
                [&driver] {
                    WWindow* close = pickerCloseButton();
                    return close != nullptr && driver.click(*close);
                },
                [] { return WTarget::current == nullptr; });
            script.settle(5);

            // The developer possesses a raider, then shows the profile of its brain.
            const std::string profile = "actor profile of a raider" + at;
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'A'); });
            script.settle(3);
            sweep::clickEntity(reach, "raider to possess", firstRaider, 1,
                               [] { return !developerClickModes().profiledActor.isNull(); });
            script.waitFor("the raider possessed", [] { return !developerClickModes().profiledActor.isNull(); });
            script.settle(5);
            script.then([&driver] { driver.pressChord(platform::vk::kMenu, 'A'); });
            script.waitFor(profile + " to open", [&root] { return findWindow<WActorProfile>(root) != nullptr; });
            script.settle(2);
            check(profile + ", as it opens");
            script.waitFor(profile + " to list its weights", [&root] {
                auto* shown = findWindow<WActorProfile>(root);
                return shown != nullptr && !shown->list->items().empty();
            });
            script.settle(5);
            check(profile + ", its weights listed");
            guidrive::leaveScreen(
                script, profile,
                [&driver, &root] {
                    auto* shown = findWindow<WActorProfile>(root);
                    WWindow* close = shown != nullptr ? guidrive::findControl(*shown, "Close") : nullptr;
                    return close != nullptr && driver.click(*close);
                },
                [&root] { return findWindow<WActorProfile>(root) == nullptr; });
        },
        {kDeveloperKeys});
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AimedShotSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
