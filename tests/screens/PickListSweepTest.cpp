// The pick lists a member's character window opens when the member has perks
// to take, at each screen size over the starter skirmish: the perk list, the
// tag list of its "tag" perk and the trait lists of its "mutate" perk, each
// reached by clicking its row and Done as a person does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/WQELListBox.h"
#include "engine/gui/WListBox.h"
#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/CharacterPickLists.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/pick/WPickList.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "main/tests/SkirmishFolder.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// The pick list running over the game, if one is.
template <class List>
List* openList(WWindow& root) {
    return dynamic_cast<List*>(&guicheck::inputScope(root));
}

/// Waits for the list of the kind, checks it, then picks the row of the key
/// (the first row when the key is empty): the wheel turned over the list
/// until the row shows, the row clicked, then the list's Done.
template <class List>
void pickFrom(ScriptWindow& script, ScreenDriver& driver, Findings& findings, WWindow& root, const std::string& screen,
              const std::string& key) {
    script.waitFor(screen, [&root] { return openList<List>(root) != nullptr; });
    script.settle(5);
    script.then([&findings, &root, screen] { findings.check(screen, root); });
    script.waitFor(
        screen + ": the row " + (key.empty() ? std::string("first") : key) + " clicked",
        [&driver, &root, key, turns = std::make_shared<int>(0)] {
            List* list = openList<List>(root);
            if (list == nullptr) return false;
            for (WListItem* row : list->choices->items()) {
                if (!key.empty() && std::string(row->name.c_str()) != key) continue;
                if (guicheck::windowTakingClickAt(root, guidrive::centreOnScreen(*row)) == row) {
                    driver.click(*row);
                    return true;
                }
                break;
            }
            if (++*turns % 3 == 0) driver.turnWheel(guidrive::centreOnScreen(*list->choices), -1);
            return false;
        },
        200);
    script.settle(3);
    script.then([&driver, &findings, &root, screen, key] {
        List* list = openList<List>(root);
        if (list == nullptr) return;
        if (!key.empty() && std::string(list->selectedKey().c_str()) != key)
            findings.missed(screen, "a click on the row " + key + " did not select it");
        WWindow* done = guidrive::findControl(*list, "Done");
        if (done == nullptr || !driver.click(*done)) findings.missed(screen, "its Done takes no click");
    });
    // The next list may open in the frame this one closes: the one after is waited for instead.
    script.settle(5);
}

class PickListSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(PickListSweep, thePerkTagAndTraitListsOfAMemberWithPerksToTakePassTheLayoutCheck) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    bool tagged = false;
    bool sheetShown = false;
    const std::filesystem::path folder = drive.path() / "skirmish";
    ASSERT_TRUE(smokemission::writeSkirmish(folder));
    const std::string failure = sweep::runProgram(
        size,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheSquad(script, 2000);
            script.settle(10);
            script.then([&driver] { driver.pressKey('1'); });
            script.waitFor("a selected fighter", [] {
                WGameMain* main = WGameMain::current();
                return main != nullptr && !main->worldView->firstSelectedUnit().isNull();
            });
            // Levelled past the two perks' level with two to take, as a fight's experience leaves a member.
            script.then([] {
                auto* member = dynamic_cast<Actor*>(liveEntity(WGameMain::current()->worldView->firstSelectedUnit()));
                if (member == nullptr) return;
                Attributes base = member->getBaseAttributes();
                base.traits[Traits::Experience] = experienceForLevel(12);
                base.traits[Traits::PerksToTake] = 2;
                const std::vector<int> allowed = allowedOptionalTraits(member->itemType);
                if (!allowed.empty()) base.optionalTraits.flags[static_cast<std::size_t>(allowed.back())] = 1;
                member->setAttributes(base);
            });
            script.then([&driver] { driver.pressKey('Z'); });
            pickFrom<WPickPerk>(script, driver, findings, root, "perk list" + at, "tag");
            pickFrom<WPickTag>(script, driver, findings, root, "tag list" + at, "");
            pickFrom<WPickPerk>(script, driver, findings, root, "second perk list" + at, "mutate");
            pickFrom<WPickTrait>(script, driver, findings, root, "trait to gain list" + at, "");
            // The member holds an optional trait: it is asked which one goes.
            pickFrom<WPickTrait>(script, driver, findings, root, "trait to lose list" + at, "");
            script.waitFor("the character window", [&root, &sheetShown, &tagged] {
                auto* sheet = guidrive::findWindow<WCharacter>(root);
                if (sheet == nullptr || openList<WPickList>(root) != nullptr) return false;
                sheetShown = true;
                tagged = sheet->sheet.base.traits[Traits::PerksToTake] == 0;
                return true;
            });
            script.settle(5);
            script.then([&findings, &root, at] { findings.check("character window after its perks" + at, root); });
        },
        {"-mission", "missions/skirmish.mis"}, (folder / "").string() + ";" + QEL_STARTER_DATA);
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(sheetShown) << "the character window after the lists";
    EXPECT_TRUE(tagged) << "both perks taken";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PickListSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace
