// The character window's record tabs in review: the perks, status and kills
// lists, their centred headers, and the tab presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WTabGroup.h"
#include "engine/event/EventManager.h"
#include "game/gui/character/WStatusItem.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"
#include "game/gui/pick/WKavDesc.h"

namespace {

using charactertest::CharacterWindowTest;

// The fixture opens a character window on an actor, presses its tabs and reads the record list
// back as plain strings, so a whole tab can be compared in one expectation.
class CharacterTabsTest : public CharacterWindowTest {
protected:
    // Registers each key as the text of its own "name_" entry, so "name_rank" reads "rank" and the
    // expected rows below can be written with the bare keys.
    CharacterTabsTest() {
        for (const char* key : {"sttraits", "stperks", "staddict", "rank", "reputation"})
            Language::gameTexts.insert(String((std::string("name_") + key).c_str()), String(key));
    }

    WCharacter* open(Actor* actor) { return new WCharacter(&board, actor->getHandle(), 0); }

    // Handles the press without running the window's modal loop. Flushing repeats until nothing is
    // reported handled, so events raised by the handlers themselves are also done before the
    // caller looks at the window.
    void pressNow(WWindow* widget) {
        press(widget);
        while (eventManager()._flushEvents()) {
        }
    }

    /// The rows' texts, headers marked with a leading '#'.
    static std::vector<std::string> rows(const WCharacter* window) {
        std::vector<std::string> out;
        for (WListItem* item : window->recordList->items()) {
            auto* row = dynamic_cast<WStatusItem*>(item);
            // A row of another type becomes a marker text instead of being skipped, so the
            // comparison fails with a readable difference rather than hiding the row.
            if (row == nullptr) {
                out.emplace_back("not a status row");
                continue;
            }
            out.push_back((row->underline() ? "#" : "") + std::string(row->itemText().c_str()));
        }
        return out;
    }

    // Parent of the windows opened here. It needs the manager inherited from the base fixture,
    // which is built before this member and destroyed after it.
    WWindow board{&manager, Rect(0, 0, 800, 600)};
};

TEST_F(CharacterTabsTest, thePerksListShowsTheFirstOptionalTraitsAndTheRankedPerks) {
    const std::string trait0 = OTraits::names[0];
    const std::string trait5 = OTraits::names[5];
    const std::string perkA = Perks::perkTable[0].key;
    const std::string perkB = Perks::perkTable[2].key;
    for (const std::string& key : {trait0, trait5, perkA, perkB})
        Language::gameTexts.insert(String(("name_" + key).c_str()), String(("N" + key).c_str()));
    // The leading '#' comes from rows(); the spaces on both sides are part of the row's text, so
    // the centring is compared exactly.
    const std::string traitsHeader = "#             sttraits                   ";
    const std::string perksHeader = "#             stperks                   ";

    struct Case {
        const char* what;
        std::vector<int> traits;
        std::vector<std::pair<int, std::int32_t>> perks;
        std::vector<std::string> expected;
    };
    // Flags 27 and 30 give no row and no header either, as index 26 is the last trait listed.
    // Traits come out in index order, so {5, 0} lists 0 first. A perk at rank 1 shows its bare
    // name, while rank 3 adds " (3)". The blank row follows the traits even when no perks come
    // after it.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"only a trait past the first 27", {27, 30}, {}, {}},
        {"two traits", {5, 0}, {}, {traitsHeader, "N" + trait0, "N" + trait5, ""}},
        {"ranks 1 and 3", {}, {{2, 3}, {0, 1}}, {perksHeader, "N" + perkA, "N" + perkB + " (3)"}},
        {"both", {0}, {{0, 1}}, {traitsHeader, "N" + trait0, "", perksHeader, "N" + perkA}},
    };
    for (const Case& c : cases) {
        Actor* actor = makeActor();
        Attributes base = actor->getBaseAttributes();
        for (int trait : c.traits) base.optionalTraits.flags[static_cast<std::size_t>(trait)] = 1;
        for (const auto& [perk, rank] : c.perks) base.perks[perk] = rank;
        actor->setAttributes(base);
        WCharacter* window = open(actor);
        ASSERT_NE(window->recordList, nullptr);
        // No tab is pressed first, so this also holds the window to opening on the perks list.
        EXPECT_EQ(rows(window), c.expected) << c.what;
        window->close(0);
    }
}

TEST_F(CharacterTabsTest, theStatusListShowsRankReputationAndOnlyTheAddictions) {
    const std::string chem0 = Chems::names[0];
    Language::gameTexts.insert(String(("name_" + chem0).c_str()), String("Nchem0"));
    const std::string addictHeader = "#          staddict                  ";
    struct Case {
        const char* what;
        std::vector<int> chems;
        std::vector<std::string> addictions;
    };
    // Any chem that is set brings the header, but 8 and 9 never get a row: {8, 9} gives the header
    // alone, and {0, 9} the header and chem 0. With no chem set, the list ends after the blank
    // row.
    const Case cases[] = {
        {"clean", {}, {}},
        {"withdrawal and drunkenness only", {8, 9}, {addictHeader}},
        {"an addiction", {0, 9}, {addictHeader, "Nchem0"}},
    };
    for (const Case& c : cases) {
        Actor* actor = makeActor();
        Attributes base = actor->getBaseAttributes();
        for (int chem : c.chems) base.chems.values[static_cast<std::size_t>(chem)] = 1;
        actor->setAttributes(base);
        WCharacter* window = open(actor);
        pressNow(window->tabs[1]);
        EXPECT_EQ(window->currentTab, "status") << c.what;
        // The titles are asked of the actor and looked up under "name_", so the expectation
        // follows whatever rank and reputation the fixture's actor has.
        const std::string rankTitle = std::string("name_") + actor->getRankName().c_str();
        const std::string reputation = std::string("name_") + actor->getReputationTitle().c_str();
        std::vector<std::string> expected = {
            "rank: " + std::to_string(actor->getRank()) + " ( " +
                Language::gameTexts.Find(String(rankTitle.c_str())).c_str() + " )",
            "reputation: " + std::string(Language::gameTexts.Find(String(reputation.c_str())).c_str()), ""};
        expected.insert(expected.end(), c.addictions.begin(), c.addictions.end());
        EXPECT_EQ(rows(window), expected) << c.what;
        // A click on a row describes its key.
        pressNow(window->recordList->itemAt(0));
        EXPECT_EQ(window->description->currentKey(), "rank") << c.what;
        window->close(0);
    }
}

TEST_F(CharacterTabsTest, theKillsListHasARowPerRaceKilledAndTheOpenTabIsOnlyDescribed) {
    Actor* actor = makeActor();
    // Counts are indexed by race. Races 0 and 2 have none and must get no row, which leaves race 1
    // with 3 kills and race 3 with 1.
    actor->killCounts = {0, 3, 0, 1};
    // A perk, so the open list has rows a rebuild would replace.
    Attributes base = actor->getBaseAttributes();
    base.perks[0] = 1;
    actor->setAttributes(base);
    const std::string race1 = gameData().getRaceType(1).c_str();
    const std::string race3 = gameData().getRaceType(3).c_str();
    Language::gameTexts.insert(String(("name_" + race1).c_str()), String("R1"));
    Language::gameTexts.insert(String(("name_" + race3).c_str()), String("R3"));
    WCharacter* window = open(actor);
    for (WTab* tab : window->tabs) {
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->checkSound, "sound/game/BUTN_Tab.wav");
    }

    // The open tab: described, the list left as it was.
    const std::vector<WListItem*> before = window->recordList->items();
    // With an empty list the comparison below would pass even after a rebuild.
    ASSERT_FALSE(before.empty());
    pressNow(window->tabs[0]);
    EXPECT_EQ(window->description->currentKey(), "perks");
    // Compares the item pointers, not the texts, because a rebuilt list would show the same texts.
    EXPECT_EQ(window->recordList->items(), before);

    pressNow(window->tabs[2]);
    EXPECT_EQ(window->description->currentKey(), "kills");
    EXPECT_EQ(rows(window), (std::vector<std::string>{"R1 : 3", "R3 : 1"}));
    window->close(0);

    auto* creation = new WCharacter(&board, makeActor()->getHandle(), charflags::kCreating);
    EXPECT_EQ(creation->tabGroup, nullptr) << "creation shows the optional traits there instead";
    EXPECT_EQ(creation->recordList, nullptr);
}

}  // namespace
