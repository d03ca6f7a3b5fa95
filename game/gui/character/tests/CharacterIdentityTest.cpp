// The character window's identity panel in a new campaign's creation: the
// portrait arrows wrap through the race's list, a race without a list and a
// change of sex choose the portrait as a new campaign does, typed ages keep
// to the rules' range, refused names say why, a chosen colour reaches the
// character and its preview, and the tough-guy box drives the campaign's flag.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "common/WPullDownColorList.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "common/colours/ColourTables.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/gui/screens/WPortrait.h"

namespace {

using charactertest::CharacterWindowTest;

// The tests open a real window over an actor, drive its identity panel mostly by calling the
// handlers, and check the actor, the sheet, the recorded changes and the widgets. The fixture
// lends its own campaign to theCampaign and supplies the arrow images and texts the panel needs.
// Boxes that would wait for a player are answered in two ways: runInputBox is replaced for typed
// text, and a step handed to then beforehand deals with message boxes and pick lists. Where a
// widget reports through an event, the event manager is flushed before the result is checked.
constexpr CharacterWindowFlags kNewCampaignCreation = charflags::kCreating | charflags::kNewCampaign;

class CharacterIdentityTest : public CharacterWindowTest {
protected:
    // campaign is declared before previousCampaign_, so it is already constructed when this
    // initialiser publishes its address.
    CharacterIdentityTest() : previousCampaign_(std::exchange(theCampaign, &campaign)) {
        for (const char* arrow : {"arrowL_up", "arrowL_dn", "arrowR_up", "arrowR_dn"})
            files.set(std::string("gui/btn/") + arrow + ".zar",
                      widgettest::solidZar(Point(28, 28), Color(90, 90, 90, 255)));
        // Each text is its own key with a prefix, so a test can tell which message was shown by
        // comparing strings.
        for (const char* key : {"char_name_invalid_long", "char_name_invalid_null", "char_noname", "option_toughGuy"})
            Language::interfaceTexts.insert(String(key), String("shown:") + key);
    }
    // The old pointer goes back before the member campaign is destroyed, so theCampaign never
    // points at a dead fixture.
    ~CharacterIdentityTest() override { theCampaign = previousCampaign_; }

    WCharacter* openCreation(Actor* actor, CharacterWindowFlags flags = kNewCampaignCreation) {
        // Each call replaces the window pointer, and panel and portraitName follow it. A test that
        // opens several windows closes each and flushes the deletes before the next.
        window = new WCharacter(&manager, actor->getHandle(), flags);
        return window;
    }
    CharacterIdentityPanel& panel() { return *window->identity; }
    /// Gives the panel its lists and looks the portrait up again.
    void useLists(std::vector<String> male, std::vector<String> female) {
        // List 0 is the male one and list 1 the female one, matching the value of the Sex trait
        // after onSex.
        panel().portraitLists[0] = std::move(male);
        panel().portraitLists[1] = std::move(female);
        panel().portraitIndex = -1;
        panel().refreshIdentity();
    }
    /// The next text box is answered with the text and OK.
    void typeInNextBox(const char* text) {
        // The lambda keeps only the pointer, so the text must outlive the box; the string literals
        // used here do. The answer stays installed until another one replaces it.
        panel().runInputBox = [text](WQELInputBox& box) {
            box.editBox->setText(String(text));
            // Answered as a run does: the box closes, and with it the typing it holds.
            box.close(CharacterIdentityPanel::kBoxOk);
            return CharacterIdentityPanel::kBoxOk;
        };
    }
    // Reads the name from the edited entity, not from the panel, so it proves that a choice has
    // reached the character. A stale handle gives an empty string.
    std::string portraitName() {
        Entity* edited = window->entity();
        return edited != nullptr ? edited->displayName.c_str() : "";
    }

    Campaign campaign;
    WCharacter* window = nullptr;

private:
    Campaign* previousCampaign_;
};

TEST_F(CharacterIdentityTest, thePortraitArrowsWrapThroughAListOfFive) {
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    useLists({"p1", "p2", "p3", "p4", "p5"}, {"f1"});
    EXPECT_EQ(portraitName(), "p1") << "a name not in the list starts at its first entry";
    struct Step {
        bool next;
        const char* shown;
    };
    // The first step goes back from p1 and must wrap to p5, the second goes forward and must wrap
    // to p1. The last two are plain steps in each direction.
    const Step steps[] = {{false, "p5"}, {true, "p1"}, {true, "p2"}, {false, "p1"}};
    for (const Step& step : steps) {
        if (step.next) {
            panel().onPortraitNext(nullptr);
        } else {
            panel().onPortraitPrev(nullptr);
        }
        EXPECT_EQ(portraitName(), step.shown);
        EXPECT_EQ(std::string(panel().portrait->imageName().c_str()), std::string("gui/char/") + step.shown);
    }
    EXPECT_EQ(std::string(window->changes.displayName.c_str()), "p1") << "the choice is recorded";
}

TEST_F(CharacterIdentityTest, aRaceWithoutAListGivesAnEmptyPortraitName) {
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    // The name is set beforehand so that the empty string expected below shows it was cleared, not
    // merely never filled.
    actor->displayName = "someone";
    openCreation(actor);
    // Only the pending race changes; the index of -1 then makes the refresh look the portrait up
    // for it.
    window->pendingRace = "Villager";
    panel().portraitIndex = -1;
    panel().refreshIdentity();
    EXPECT_EQ(portraitName(), "");
    panel().onPortraitNext(nullptr);
    EXPECT_EQ(portraitName(), "") << "no list, nothing to step through";
}

TEST_F(CharacterIdentityTest, aChangeOfSexTakesTheOtherListAtTheSameNameOrItsFirstEntry) {
    struct Case {
        const char* name;
        const char* race;
        std::vector<String> female;
        const char* shown;
    };
    // Each case starts from p2, second in the male list. Keeping the bare index would give f2
    // where f1 is expected, and always taking the first entry would give f1 where p2 is expected.
    const Case cases[] = {
        {"the name is in the other list", "QEL", {"f1", "p2", "f3"}, "p2"},
        {"the name is not", "QEL", {"f1", "f2"}, "f1"},
        {"a human, as a new campaign's premade is", "Human", {"f1", "f2"}, "f1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* actor = makeActor(c.race);
        ASSERT_NE(actor, nullptr);
        openCreation(actor);
        useLists({"p1", "p2", "p3"}, c.female);
        panel().onPortraitNext(nullptr);
        ASSERT_EQ(portraitName(), "p2");
        panel().onSex(nullptr);
        EXPECT_EQ(window->sheet.base.traits[Traits::Sex], 1);
        // The actor itself is checked while the window is still open, as the preview draws from it
        // before done is pressed.
        EXPECT_EQ(actor->getBaseAttributes().traits[Traits::Sex], 1) << "the character shows the new sex at once";
        EXPECT_EQ(portraitName(), c.shown);
        EXPECT_EQ(std::string(panel().portrait->imageName().c_str()), std::string("gui/char/") + c.shown)
            << "the face shown follows";
        window->close(16);
        manager.flushDeletes();
    }
}

TEST_F(CharacterIdentityTest, aTypedAgeIsKeptWithinTheRulesRange) {
    struct Case {
        const char* typed;
        std::int32_t stored;
    };
    // The range is 16 to 65. Text without a number counts as too low, and "30 years" keeps its
    // leading number. One window serves all cases, so "abc" giving 16 after a stored 65 shows that
    // the old age is not simply kept.
    const Case cases[] = {{"70", 65}, {"abc", 16}, {"30 years", 30}, {"-5", 16}, {"16", 16}};
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    for (const Case& c : cases) {
        typeInNextBox(c.typed);
        panel().onAge(nullptr);
        EXPECT_EQ(window->sheet.base.traits[Traits::Age], c.stored) << c.typed;
    }
}

TEST_F(CharacterIdentityTest, aRefusedNameSaysWhetherItWasEmptyOrNot) {
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {{"Bartholomew the Third", "shown:char_name_invalid_long"},
                          {"", "shown:char_name_invalid_null"}};
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    // An accepted name is set first, so that the refusals below have something they must leave
    // unchanged.
    typeInNextBox("Vex");
    panel().onName(nullptr);
    EXPECT_EQ(std::string(actor->customName.c_str()), "Vex");
    for (const Case& c : cases) {
        std::string shownMessage;
        // This must be handed over before onName is called, because the message box opens and
        // waits inside that call. It notes the text and then closes the box so that onName can
        // return.
        then([&] {
            shownMessage = topMessage();
            if (WWindow* box = manager.topModal()) box->tryClose(4);
        });
        typeInNextBox(c.typed);
        panel().onName(nullptr);
        EXPECT_EQ(shownMessage, c.message) << c.typed;
        EXPECT_EQ(std::string(actor->customName.c_str()), "Vex") << "a refused name changes nothing";
    }
}

TEST_F(CharacterIdentityTest, aRefusedNameIsOfferedAgainByTheNextNameBox) {
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    typeInNextBox("Vex");
    panel().onName(nullptr);
    then([&] {
        if (WWindow* box = manager.topModal()) box->tryClose(4);
    });
    typeInNextBox("Bartholomew the Third");
    panel().onName(nullptr);
    std::vector<std::string> offered;
    // From here the box is answered with cancel, result 16, after noting what it offered. Nothing
    // is typed, so both calls below show only what the panel itself filled in.
    panel().runInputBox = [&offered](WQELInputBox& box) {
        offered.emplace_back(box.editBox->getText().c_str());
        box.close(16);
        return std::int32_t{16};
    };
    panel().onName(nullptr);
    panel().onName(nullptr);
    // The first box offers the eleven characters that fit. Cancelling it drops the refused name,
    // so the second offers Vex again.
    EXPECT_EQ(offered, (std::vector<std::string>{"Bartholomew", "Vex"}))
        << "the refused name once, as much as the box holds, to be mended; then the character's own";
    EXPECT_EQ(std::string(actor->customName.c_str()), "Vex");
}

TEST_F(CharacterIdentityTest, theSixthHairColourReachesTheCharacterAndItsPreviewRedraws) {
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    ASSERT_NE(panel().colourChoosers[0], nullptr);
    ASSERT_NE(panel().spriteView, nullptr);
    // Drawing once first settles the redraws caused by opening the window, so the dirty region
    // checked at the end comes from the colour change.
    manager.refresh();
    // Entries count from 0, so 5 is the sixth. Chooser 0 is the hair, and the same 0 tells
    // applyColour which one to read.
    panel().colourChoosers[0]->setSelected(5);
    panel().applyColour(0);
    EXPECT_EQ(actor->tints[BaseEntity::Hair], Tables::hairColourTable[5]);
    EXPECT_EQ(window->changes.hairColour, Tables::hairColourTable[5]);
    // The dirty region is compared in screen coordinates, so the preview's rectangle is built from
    // its screen origin and size.
    const Point origin = panel().spriteView->screenOrigin();
    const Rect onScreen(origin.x, origin.y, origin.x + panel().spriteView->width(),
                        origin.y + panel().spriteView->height());
    EXPECT_TRUE(manager.dirtyRegion().intersectsRect(onScreen));
}

TEST_F(CharacterIdentityTest, theToughGuyBoxStartsClearedAndTickingItSetsTheCampaignsFlag) {
    // Set before the window opens, since a flag that was already false could not show that
    // building the box clears it.
    campaign.toughGuy = true;
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    ASSERT_NE(panel().toughGuyBox, nullptr);
    EXPECT_FALSE(campaign.toughGuy) << "making the box clears the flag";
    panel().toughGuyBox->setChecked(true, true);
    // Ticking the box only queues its event; the campaign's flag changes when the queue is
    // flushed.
    eventManager()._flushEvents();
    EXPECT_TRUE(campaign.toughGuy);
    panel().toughGuyBox->setChecked(false, true);
    eventManager()._flushEvents();
    EXPECT_FALSE(campaign.toughGuy);
}

TEST_F(CharacterIdentityTest, whichWidgetsEachModeBuilds) {
    struct Case {
        CharacterWindowFlags flags;
        bool portrait;
        bool colours;
        bool toughGuy;
    };
    // The tough-guy box needs a new campaign's creation without points mode. Following the
    // selection leaves just the name button of the widgets checked here, and an embedded window
    // has the portrait and preview but neither colours nor arrows.
    const Case cases[] = {
        {kNewCampaignCreation, true, true, true},
        {charflags::kCreating, true, true, false},
        {charflags::kCreating | charflags::kNewCampaign | charflags::kPointsMode, true, true, false},
        {charflags::kFollowSelection, false, false, false},
        {charflags::kEmbedded, true, false, false},
    };
    for (const Case& c : cases) {
        // The flags are an 8-bit type that a stream would print as a character, so they are
        // widened to give a readable number on failure.
        const int flags = c.flags;
        Actor* actor = makeActor("QEL");
        ASSERT_NE(actor, nullptr);
        openCreation(actor, c.flags);
        EXPECT_NE(panel().nameButton, nullptr) << flags;
        EXPECT_EQ(panel().portrait != nullptr, c.portrait) << flags;
        EXPECT_EQ(panel().spriteView != nullptr, c.portrait) << flags;
        EXPECT_EQ(panel().colourChoosers[2] != nullptr, c.colours) << flags;
        EXPECT_EQ(panel().previousPortraitButton != nullptr, c.colours) << flags;
        EXPECT_EQ(panel().toughGuyBox != nullptr, c.toughGuy) << flags;
        window->close(16);
        manager.flushDeletes();
    }
}

TEST_F(CharacterIdentityTest, aNewRaceStartsTheRecordAgainKeepingNameAgeColoursAndPortrait) {
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor, charflags::kCreating | charflags::kAnyRace);
    typeInNextBox("Vex");
    panel().onName(nullptr);
    typeInNextBox("40");
    panel().onAge(nullptr);
    panel().colourChoosers[0]->setSelected(3);
    panel().applyColour(0);
    // The race list opens inside onRace, so the choice has to be arranged before the call.
    then([&] { EXPECT_TRUE(choose("Sereth")); });
    panel().onRace(nullptr);
    EXPECT_EQ(std::string(window->pendingRace.c_str()), "Sereth");
    EXPECT_EQ(std::string(actor->itemType.c_str()), "Sereth") << "the preview follows the race";
    EXPECT_EQ(std::string(window->changes.raceName.c_str()), "Sereth");
    ASSERT_FALSE(window->changes.changes.empty());
    // The race change must come first, as the record starts again from it and the kept values
    // follow. The check for an empty list above protects this access to front.
    EXPECT_EQ(changeKind(window->changes.changes.front()), ChangeRace);
    EXPECT_EQ(std::string(window->changes.name.c_str()), "Vex");
    EXPECT_EQ(window->sheet.base.traits[Traits::Age], 40);
    EXPECT_EQ(window->changes.hairColour, Tables::hairColourTable[3]);
}

TEST_F(CharacterIdentityTest, theTurnArrowsStepThePreviewFromItsThirdFacing) {
    Actor* actor = makeActor("QEL");
    ASSERT_NE(actor, nullptr);
    openCreation(actor);
    ASSERT_NE(panel().spriteView, nullptr);
    EXPECT_EQ(panel().spriteView->frame, 3);
    EXPECT_EQ(panel().spriteView->entity, actor->getHandle());
    // This goes through the real button and so needs a flush, while the calls to onTurnRight below
    // act at once. The frame runs 3, 4, 3, 2.
    click(panel().turnLeftButton);
    eventManager()._flushEvents();
    EXPECT_EQ(panel().spriteView->frame, 4);
    panel().onTurnRight(nullptr);
    panel().onTurnRight(nullptr);
    EXPECT_EQ(panel().spriteView->frame, 2);
}

TEST_F(CharacterIdentityTest, whereACharacterIsBoughtWithPointsItsPortraitShowsThePrice) {
    // Combining two flags with | gives an int, so the cast is needed for both list elements to
    // have one type.
    for (const CharacterWindowFlags flags :
         {charflags::kEmbedded, CharacterWindowFlags(charflags::kAllowLevelRaise | charflags::kPointsMode)}) {
        Actor* actor = makeActor("QEL");
        ASSERT_NE(actor, nullptr);
        openCreation(actor, flags);
        WPortrait* portrait = panel().portrait;
        ASSERT_NE(portrait, nullptr);
        EXPECT_TRUE(portrait->showPoints()) << int(flags);
        const std::int32_t price = Tables::valueToPoints(window->sheet.current.getRecruitValue());
        // A price above zero makes the next comparison meaningful, since a portrait that was never
        // given its points could otherwise match by showing 0.
        EXPECT_GT(price, 0);
        EXPECT_EQ(portrait->points(), price) << int(flags);
        window->close(16);
        manager.flushDeletes();
    }
}

}  // namespace
