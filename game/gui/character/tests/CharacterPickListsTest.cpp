// The pick lists the character window opens and its perk loop, as the
// player meets them: which keys each list offers, how often the perk list
// comes, and what the follow-up picks of "mutate" and "tag" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/WQELButton.h"
#include "game/gui/character/CharacterPickLists.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"

namespace {

using charactertest::CharacterWindowTest;

// Walks the rows until itemAt answers null, so the keys come back in row order and a list without
// rows gives an empty vector.
std::vector<std::string> offered(const WPickList& list) {
    std::vector<std::string> keys;
    for (std::int32_t i = 0; list.choices->itemAt(i) != nullptr; ++i)
        keys.emplace_back(list.choices->itemAt(i)->name.c_str());
    return keys;
}

std::vector<std::string> plain(const std::vector<String>& keys) {
    std::vector<std::string> out;
    for (const String& k : keys) out.emplace_back(k.c_str());
    return out;
}

// Reduces each recorded word to its kind and keeps the order, so a comparison checks how many
// changes were recorded and in what sequence, but not which perk, trait or tag they name.
std::vector<std::uint32_t> kindsOf(const CharacterData& record) {
    std::vector<std::uint32_t> kinds;
    for (std::uint32_t word : record.changes) kinds.push_back(changeKind(word));
    return kinds;
}

TEST_F(CharacterWindowTest, theRaceListOffersTheWholeTableInKeyOrderOrTheUsableRacesInTheirOrder) {
    WWindow board(&manager, Rect(0, 0, 800, 600));
    std::vector<std::string> everyRace = plain(gameData().raceNames);
    // Guards the cases below: an empty table would match an empty list, and front() must not be
    // called on an empty vector.
    ASSERT_GT(everyRace.size(), 20u);
    std::sort(everyRace.begin(), everyRace.end());
    const struct {
        bool anyRace;
        std::vector<std::string> keys;
    } cases[] = {{true, everyRace}, {false, {"QEL", "Sereth", "Brakka", "Gearframe"}}};
    for (const auto& c : cases) {
        String chosen;
        auto* list = new WPickRace(&board, &chosen, c.anyRace);
        EXPECT_EQ(offered(*list), c.keys) << c.anyRace;
        // The key is queued first because execute() does not return until the list is answered. No
        // row is picked before Return, so the result shows which row was selected at opening.
        then([&] { key(WPickList::kReturnKey); });
        EXPECT_EQ(list->execute(), WPickList::kOkResult);
        EXPECT_EQ(std::string(chosen.c_str()), c.keys.front()) << "the first row is selected";
        manager.flushDeletes();
    }
}

TEST_F(CharacterWindowTest, twoPerksToTakeShowThePerkListTwiceAndACancelLeavesBothWithThePerksButton) {
    WWindow board(&manager, Rect(0, 0, 800, 600));
    const struct {
        const char* name;
        bool cancelFirst;
        int lists;
        int perksLeft;
        bool declined;
    } cases[] = {{"both taken", false, 2, 0, false}, {"first cancelled", true, 1, 2, true}};
    for (const auto& c : cases) {
        Actor* actor = makeActor();
        ASSERT_NE(actor, nullptr);
        raise(actor, 3, 2);
        int lists = 0;
        // Two steps are queued in both cases, but a step counts and answers only when a perk list
        // is on top. Return twice takes both perks, 2 - 2 = 0 left; one Escape ends the loop, so
        // lists stays 1 and both perks remain.
        for (int i = 0; i < 2; ++i) {
            then([&] {
                if (dynamic_cast<WPickPerk*>(manager.topModal()) == nullptr) return;
                ++lists;
                key(c.cancelFirst ? WPickList::kEscapeKey : WPickList::kReturnKey);
            });
        }
        // The perk loop runs inside the constructor, so its steps must be queued before this line
        // and the count is final after it.
        auto* window = new WCharacter(&board, actor->getHandle(), 2);
        EXPECT_EQ(lists, c.lists) << c.name;
        EXPECT_EQ(window->sheet.base.traits[Traits::PerksToTake], c.perksLeft) << c.name;
        EXPECT_EQ(window->perkPickDeclined, c.declined) << c.name;
        EXPECT_EQ(window->perksButton->isVisible(), c.declined) << c.name;
        window->close(0);
        manager.flushDeletes();
    }
}

TEST_F(CharacterWindowTest, withNoPerkAvailableNoListOpensAndTheLoopAnswersTrue) {
    WWindow board(&manager, Rect(0, 0, 800, 600));
    Actor* actor = makeActor();
    ASSERT_NE(actor, nullptr);
    // At level 1 the instant level is the only perk open; taken, none is left.
    raise(actor, 1, 1);
    Attributes base = actor->getBaseAttributes();
    base.perks.ranks[56] = 1;
    actor->setAttributes(base);
    // Checks the premise before the window is built: with another perk open at level 1, the
    // constructor would show a list that nobody answers.
    ASSERT_TRUE(WPickPerk::perkKeys(actor->getAttributes(), 1, false).empty());
    // A list opened here would run without a script and count as an abandoned loop.
    auto* window = new WCharacter(&board, actor->getHandle(), 2);
    // One perk is still to be taken, yet the loop answers true and records nothing, so true does
    // not mean that the perks were used up.
    EXPECT_TRUE(window->checkPerks());
    EXPECT_FALSE(window->perkPickDeclined);
    EXPECT_TRUE(window->changes.changes.empty());
    window->close(0);
    manager.flushDeletes();
}

TEST_F(CharacterWindowTest, theFollowUpsOfMutateAndTagRecordOnlyWhatWasPicked) {
    struct Case {
        const char* name;
        const char* race;
        std::vector<int> traitsHeld;
        std::vector<const char*> picks;  // row keys in the lists as they come; "" cancels
        std::vector<std::uint32_t> kinds;
        // Indexes into optionalTraits.flags, as is lost; -1 skips the check.
        int gained;
        int lost;
    };
    // Gearframe may hold traits 1-9 and 23-26: holding none of them leaves nothing to lose.
    const Case cases[] = {
        {"mutate with nothing to lose", "QEL", {}, {"mutate", "gunSlinger"}, {ChangePerk, ChangeOptionalTrait}, 3, -1},
        {"mutate swapping",
         "QEL",
         {0},
         {"mutate", "gunSlinger", "racingPulse"},
         {ChangePerk, ChangeOptionalTrait, ChangeOptionalTrait},
         3,
         0},
        {"mutate swapping with two held",
         "QEL",
         {0, 1},
         {"mutate", "gunSlinger", "racingPulse"},
         {ChangePerk, ChangeOptionalTrait, ChangeOptionalTrait},
         3,
         0},
        {"gain cancelled", "QEL", {}, {"mutate", "", ""}, {}, -1, -1},
        {"tag", "QEL", {}, {"tag", "meleeWeapons"}, {ChangePerk, ChangeTag}, -1, -1},
    };
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const Case& c : cases) {
        Actor* actor = makeActor(c.race);
        ASSERT_NE(actor, nullptr);
        // With one perk to take, a completed pick and its follow-ups end the loop, which fixes the
        // number of lists a case has to answer.
        raise(actor, 12, 1);
        Attributes base = actor->getBaseAttributes();
        for (int trait : c.traitsHeld) base.optionalTraits.flags[static_cast<std::size_t>(trait)] = 1;
        actor->setAttributes(base);
        std::vector<std::string> titles;
        for (const char* pick : c.picks) {
            // pick is captured by value because it ends with each turn of this loop, while the
            // steps run later, inside the constructor; c and titles outlive them.
            then([&, pick] {
                // Without a modal window the step adds no title, so the size check below reports a
                // list that never came. The cancelled gain expects three titles: after Escape on
                // the trait list another window comes and needs its own Escape.
                if (manager.topModal() == nullptr) return;
                titles.emplace_back(typeid(*manager.topModal()).name());
                if (*pick == '\0') {
                    key(WPickList::kEscapeKey);
                } else {
                    EXPECT_TRUE(choose(pick)) << c.name << ": " << pick << " offered";
                }
            });
        }
        auto* window = new WCharacter(&board, actor->getHandle(), 2);
        EXPECT_EQ(titles.size(), c.picks.size()) << c.name;
        EXPECT_EQ(kindsOf(window->changes), c.kinds) << c.name;
        if (c.gained >= 0) {
            EXPECT_EQ(window->sheet.base.optionalTraits.flags[static_cast<std::size_t>(c.gained)], 1) << c.name;
        }
        if (c.lost >= 0) {
            EXPECT_EQ(window->sheet.base.optionalTraits.flags[static_cast<std::size_t>(c.lost)], 0) << c.name;
        }
        int heldAfter = 0;
        for (int t = 0; t < OTraits::kSelectableCount; ++t)
            heldAfter += window->sheet.base.optionalTraits.has(t) ? 1 : 0;
        // 1 only for a gain with no loss. Holding none and gaining trait 3 gives 0 + 1 = 1;
        // holding 0 and 1, gaining 3 and losing 0 gives 2 + 0 = 2.
        const int swapped = c.gained >= 0 && c.lost < 0 ? 1 : 0;
        EXPECT_EQ(heldAfter, static_cast<int>(c.traitsHeld.size()) + swapped) << c.name << ": a swap keeps the count";
        window->close(0);
        manager.flushDeletes();
    }
}

}  // namespace
