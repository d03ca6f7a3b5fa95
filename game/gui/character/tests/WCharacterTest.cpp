// The character window outside a game as its callers open it: which widgets
// each mode shows, the World's pause, done with the creation checks, the
// embedded and multiplayer done, cancel and the write-back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/gui/WPicture.h"
#include "engine/image/Image.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/character/tests/CharacterWindowFixture.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/net/Client.h"
#include "game/world/World.h"

namespace {

using charactertest::CharacterWindowTest;

// Treats a widget the mode never made like one that is hidden, so callers need no null check of
// their own.
bool shown(const WWindow* widget) { return widget != nullptr && widget->isVisible(); }

TEST_F(CharacterWindowTest, eachCallersFlagsGiveTheirWidgetsSizeAndBackground) {
    struct Case {
        CharacterWindowFlags flags;
        std::int32_t height;
        bool createBackground;
        bool saveButton;
        bool cancelButton;
        bool fillers;
    };
    // The columns follow the flag bits. The odd values, such as 17 = 16 + 1, get the creation
    // background. Those with 64 or 128 in them are 600 high and have no save button: 81 = 64 + 16
    // + 1, 96 = 64 + 32. Only 128 lacks cancel, and only 128 and 96 have fillers, so 64 alone does
    // not bring them.
    const Case cases[] = {
        {2, 472, false, true, true, false},     // the in-game character screen
        {17, 472, true, true, true, false},     // new-campaign creation
        {128, 600, false, false, false, true},  // the recruit screen
        {81, 600, true, false, true, false},    // a new multiplayer character
        {96, 600, false, false, true, true},    // an existing multiplayer character
        {9, 472, true, true, true, false},      // the entity editor's five
        {13, 472, true, true, true, false},    {8, 472, false, true, true, false},
        {12, 472, false, true, true, false},   {32, 472, false, true, true, false},
    };
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const Case& c : cases) {
        Actor* actor = makeActor();
        ASSERT_NE(actor, nullptr);
        auto* window = new WCharacter(&board, actor->getHandle(), c.flags);
        // An int prints as a number in the failure messages, whatever type the flags have.
        const int flags = c.flags;
        EXPECT_EQ(window->width(), 800) << flags;
        EXPECT_EQ(window->height(), c.height) << flags;
        EXPECT_EQ(window->creating, c.createBackground) << flags;
        ASSERT_NE(window->background, nullptr);
        ASSERT_NE(window->background->image(), nullptr) << flags;
        const Color expected = c.createBackground ? charactertest::kCreateColour : charactertest::kReviewColour;
        {
            // The pixel is read under a lock that ends with this block, so the image is unlocked
            // again before the window closes. One pixel is enough, as the fixture's two pictures
            // are told apart by colour.
            ImageLock lock(*window->background->image());
            EXPECT_EQ(window->background->image()->getPixel(Point(400, 200)), expected) << flags;
        }
        EXPECT_EQ(window->saveButton != nullptr, c.saveButton) << flags;
        // The button may exist and still be hidden, so its presence and its visibility are checked
        // separately.
        EXPECT_FALSE(shown(window->saveButton)) << flags << ": a character not made here cannot be saved";
        EXPECT_NE(window->doneButton, nullptr) << flags;
        EXPECT_EQ(window->cancelButton != nullptr, c.cancelButton) << flags;
        EXPECT_EQ(window->filler != nullptr, c.fillers) << flags;
        EXPECT_EQ(window->rightFiller != nullptr, c.fillers) << flags;
        EXPECT_EQ(window->portraitStrip, nullptr) << flags << ": no strip outside a game";
        window->close(0);
        // A window closed by its own button leaves the later steps unrun.
        loop.script.clear();
        manager.flushDeletes();
    }
}

// The starter backgrounds' wells hold the texts and counters laid over them:
// none runs across a well's edge onto the steel or a frame, in either mode.
TEST_F(CharacterWindowTest, everyTextAndCounterLiesInsideAWellOfTheStarterBackground) {
    // Puts the real starter pictures into the fixture's files under the window's own paths, so the
    // layout is measured against the real artwork and not a plain test picture. This has to happen
    // before a window is opened.
    for (const char* name : {"CharCreate", "CharReview"}) {
        std::ifstream in(std::string(QEL_STARTER_DATA) + "/gui/back/" + name + ".zar", std::ios::binary);
        ASSERT_TRUE(in) << name;
        files.set(std::string("gui/back/") + name + ".zar",
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const CharacterWindowFlags flags : {CharacterWindowFlags{17}, CharacterWindowFlags{2}}) {
        Actor* actor = makeActor();
        ASSERT_NE(actor, nullptr);
        auto* window = new WCharacter(&board, actor->getHandle(), flags);
        Image* back = window->background->image();
        ASSERT_NE(back, nullptr);
        int checked = 0;
        {
            ImageLock lock(*back);
            // The skills well's ink is every well's.
            const Color well = back->getPixel(Point(400, 100));
            // If the frame had the same colour as the wells, every corner check below would pass
            // without proving anything.
            ASSERT_NE(well, back->getPixel(Point(1, 1)));
            for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
                const bool text = dynamic_cast<WQELText*>(child) != nullptr;
                // Only visible texts and spinners count. Buttons, lists and pictures may cross the
                // steel, and a hidden control draws nothing over it.
                if ((!text && dynamic_cast<WQELSpinner*>(child) == nullptr) || !child->isVisible()) continue;
                const Rect r = child->rect();
                // The identity strip stands on the frame above the wells, by design.
                if (r.top < 10 || r.right <= r.left || r.bottom <= r.top) continue;
                ++checked;
                // Right and bottom are exclusive, so a control from 10 to 30 has its last column
                // at 29. The control's coordinates are used directly as picture coordinates, which
                // holds as long as the background starts at the window's origin. Only the four
                // corners are sampled.
                for (const Point corner : {Point(r.left, r.top), Point(r.right - 1, r.top), Point(r.left, r.bottom - 1),
                                           Point(r.right - 1, r.bottom - 1)}) {
                    EXPECT_EQ(back->getPixel(corner), well)
                        << int{flags} << ": the control at (" << r.left << ", " << r.top << ")-(" << r.right << ", "
                        << r.bottom << ") crosses a well's edge at (" << corner.x << ", " << corner.y << ")";
                }
            }
        }
        // Guards the loop itself: if the filters above dropped nearly every control, the test
        // would otherwise pass with hardly anything checked.
        EXPECT_GT(checked, 40) << int{flags};
        window->close(0);
        loop.script.clear();
        manager.flushDeletes();
    }
}

TEST_F(CharacterWindowTest, onlyACharacterMadeInTheWindowShowsTheSaveButtonAboveTheBackground) {
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const bool madeHere : {true, false}) {
        Actor* actor = makeActor();
        ASSERT_NE(actor, nullptr);
        if (madeHere) {
            // Setting a race through a record is what marks the actor as made in the window. The
            // scratch sheet only takes the values that setRace applies; just the record is handed
            // to the actor.
            CharacterSheet scratch;
            CharacterData record;
            ASSERT_TRUE(record.setRace(scratch, String("QEL"), true));
            actor->setCharacterData(record);
        }
        auto* window = new WCharacter(&board, actor->getHandle(), 2);
        ASSERT_NE(window->saveButton, nullptr);
        EXPECT_EQ(window->saveButton->isVisible(), madeHere);
        EXPECT_EQ(window->firstChild(), window->background) << "the background lies under every widget";
        if (madeHere) {
            bool saveScreen = false;
            // The steps are queued before execute(), because that call does not return until the
            // window is closed. They run in order from inside its loop, so the later ones see what
            // the press has opened.
            then([&] { press(window->saveButton); });
            then([&] {
                saveScreen = dynamic_cast<WSaveCharScreen*>(manager.topModal()) != nullptr;
                // Escape is sent only when the save screen is on top. Otherwise it could reach the
                // character window, which takes it as cancel and would end the run early.
                if (saveScreen) key(WSaveCharScreen::kEscapeKey);
            });
            then([&] { window->close(0); });
            window->execute();
            EXPECT_TRUE(saveScreen) << "the save button opens the character save screen";
            loop.script.clear();
        } else {
            // Nothing is pressed in this case, so the window is closed directly and never enters
            // its loop.
            window->close(0);
        }
        manager.flushDeletes();
    }
}

TEST_F(CharacterWindowTest, inAGameTheSaveButtonTakesItsClickBesideThePortraitStrip) {
    Client client;
    // The client counts as started before the game window is built on it, which sets up the
    // in-game case this test needs.
    client.started = true;
    auto* game = new WGameMain(&manager, client);
    Actor* actor = makeActor();
    ASSERT_NE(actor, nullptr);
    CharacterSheet scratch;
    CharacterData record;
    ASSERT_TRUE(record.setRace(scratch, String("QEL"), true));
    actor->setCharacterData(record);
    auto* window = new WCharacter(game, actor->getHandle(), 2);
    ASSERT_NE(window->portraitStrip, nullptr) << "a game window gives the character window its portrait strip";
    ASSERT_TRUE(shown(window->saveButton));
    // The overlap is the point of the test: where the two rectangles share pixels, the strip could
    // take the click meant for the button. Without an overlap the press below would prove nothing
    // about which one lies on top.
    EXPECT_FALSE(window->portraitStrip->rect().intersected(window->saveButton->rect()).isEmpty())
        << "the strip spans the button";
    bool saveScreen = false;
    then([&] { press(window->saveButton); });
    then([&] {
        saveScreen = dynamic_cast<WSaveCharScreen*>(manager.topModal()) != nullptr;
        if (saveScreen) key(WSaveCharScreen::kEscapeKey);
    });
    then([&] { window->close(0); });
    window->execute();
    EXPECT_TRUE(saveScreen) << "a click on Save opens the character save screen";
    loop.script.clear();
    // The closed character window is a child of the game window, so its pending delete is carried
    // out while the parent still exists. The game window is then deleted by hand, before the
    // client it was given goes out of scope.
    manager.flushDeletes();
    delete game;
}

TEST_F(CharacterWindowTest, theWorldIsPausedWhileTheWindowIsOpenExceptInTheFirstTutorial) {
    const struct {
        // Only the first tutorial's speech file keeps the world running. An empty path, as when no
        // speech file is set, pauses like an ordinary mission.
        const char* speechFile;
        bool paused;
    } cases[] = {{"locale/missions/tutorial1/tutorial1.txt", false},
                 {"locale/missions/tutorial2/tutorial2.txt", true},
                 {"", true}};
    WWindow board(&manager, Rect(0, 0, 800, 600));
    Actor* actor = makeActor();
    ASSERT_NE(actor, nullptr);
    for (const auto& c : cases) {
        world->mplayerHeader.speechFilePath = String(c.speechFile);
        auto* window = new WCharacter(&board, actor->getHandle(), 2);
        // The pause is a count, not a flag, so a window that paused twice would show up here as 2.
        EXPECT_EQ(world->pauseCount, c.paused ? 1 : 0) << c.speechFile;
        window->close(0);
        // A window closed by its own button leaves the later steps unrun.
        loop.script.clear();
        manager.flushDeletes();
        // Closing must undo exactly what opening did: 0 to 1 and back to 0 where the world was
        // paused, and 0 throughout in the first tutorial. A window that released a pause it never
        // took would end at -1.
        EXPECT_EQ(world->pauseCount, 0) << c.speechFile;
    }
}

TEST_F(CharacterWindowTest, doneOnACreatedCharacterChecksNameTagsAndStatsThenWritesItBack) {
    struct Case {
        const char* name;
        bool named;
        int tags;
        int statPointsLeft;
        bool outOfRange;
        const char* message;
    };
    // Each row but the last breaks one requirement and meets the others, so the message shown
    // names the check that stopped done. An empty message means that done must go through.
    const Case cases[] = {{"no name", false, 3, 0, false, "shown:char_nameerror"},
                          {"tags left", true, 2, 0, false, "shown:char_tagsused"},
                          {"stat points left", true, 3, 1, false, "shown:char_statsused"},
                          {"a stat past the race's limit", true, 3, 0, true, "shown:char_statsrange"},
                          {"all used", true, 3, 0, false, ""}};
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const Case& c : cases) {
        Actor* actor = makeActor("Brakka");
        ASSERT_NE(actor, nullptr);
        auto* window = new WCharacter(&board, actor->getHandle(), 17);
        // What the identity, skill and statistics panels record.
        if (c.named) {
            actor->customName = String("Ash");
            ASSERT_TRUE(window->changes.setName(window->sheet, String("Ash"), true));
        }
        for (int skill = 0; skill < c.tags; ++skill)
            ASSERT_TRUE(window->changes.toggleTagSkill(window->sheet, skill, true, true));
        // The statistics panel spends the points one by one and keeps the count of those left.
        Stats stats = window->sheet.base.stats;
        // Five points are to be spent. With one left, Strength rises by 4 and StatsAvailable is
        // set to 1; with none left it rises by 5 and the count is 0. The count is set by hand
        // below because the panel, which normally keeps it, is not used here.
        stats[Stats::Strength] += 5 - c.statPointsLeft;
        ASSERT_TRUE(window->changes.setStats(window->sheet, stats, true)) << c.name;
        window->sheet.base.traits[Traits::StatsAvailable] = c.statPointsLeft;
        // Written straight into the sheet after setStats has accepted the legal values, so the
        // recorded change stays valid and it is left to done to notice the range.
        if (c.outOfRange) window->sheet.base.stats[Stats::Strength] = 30;
        window->updateSheet();

        std::string message;
        then([&] { press(window->doneButton); });
        then([&] {
            message = topMessage();
            // Dismisses the message box. With no box up, the key would go to the character window
            // instead.
            if (!message.empty()) key(10);
        });
        // 99 marks a window that was still open when this step ran. If done has already closed it,
        // the step never runs and execute() returns done's own result.
        then([&] { window->close(99); });
        const std::int32_t result = window->execute();
        EXPECT_EQ(message, c.message) << c.name;
        if (*c.message == '\0') {
            EXPECT_EQ(result, WCharacter::kAcceptedResult) << c.name;
            EXPECT_EQ(actor->getBaseAttributes().stats.values, stats.values) << c.name;
            // The three tags toggled above use up the three available. In the refused cases the
            // actor still has 3, even where all were toggled, because the changes stay in the
            // window's sheet until done writes them.
            EXPECT_EQ(actor->getBaseAttributes().traits[Traits::TagsAvailable], 0) << c.name;
            EXPECT_STREQ(actor->getRaceType().c_str(), "Brakka") << c.name;
        } else {
            EXPECT_EQ(result, 99) << c.name << ": stays open";
            EXPECT_EQ(actor->getBaseAttributes().traits[Traits::TagsAvailable], 3) << c.name << ": nothing written";
        }
        // A window closed by its own button leaves the later steps unrun.
        loop.script.clear();
        manager.flushDeletes();
    }
}

TEST_F(CharacterWindowTest, embeddedAndMultiplayerDoneCloseWithoutWritingAndCancelRestoresTheRace) {
    struct Case {
        const char* name;
        CharacterWindowFlags flags;
        bool multiplayer;
        bool cancel;
        std::int32_t result;
    };
    // Embedded done reports the cancelled result although the done button was pressed, so a caller
    // cannot take that value as proof of a cancel. Multiplayer done reports accepted, yet it
    // writes nothing either.
    const Case cases[] = {{"embedded done", 128, false, false, WCharacter::kCancelledResult},
                          {"multiplayer done without a game window", 96, true, false, WCharacter::kAcceptedResult},
                          {"creation cancelled", 17, false, true, WCharacter::kCancelledResult}};
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const Case& c : cases) {
        world->multiplayer = c.multiplayer ? 1 : 0;
        Actor* actor = makeActor("Sereth");
        ASSERT_NE(actor, nullptr);
        // Copied before the window opens, so anything written to the actor afterwards shows up as
        // a difference.
        const Attributes before = actor->getBaseAttributes();
        auto* window = new WCharacter(&board, actor->getHandle(), c.flags);
        // A change that would show if anything were written: another race previewed, a tag recorded.
        if (window->creating) {
            // Unlike the other changes, a race preview reaches the actor itself as soon as
            // updateSheet() runs. Cancel therefore has to put "Sereth" back actively; just
            // dropping the sheet would leave "Brakka" on the actor.
            window->pendingRace = String("Brakka");
            ASSERT_TRUE(window->changes.setRace(window->sheet, window->pendingRace, true));
            window->updateSheet();
            EXPECT_STREQ(actor->getRaceType().c_str(), "Brakka") << c.name << ": previewed on the entity";
        }
        // Makes the sheet differ from the actor in every case, including those that preview no
        // race, so an unwanted write-back cannot go unnoticed.
        window->sheet.base.traits[Traits::SkillPoints] += 7;
        then([&] { press(c.cancel ? window->cancelButton : window->doneButton); });
        then([&] { window->close(99); });
        EXPECT_EQ(window->execute(), c.result) << c.name;
        EXPECT_EQ(actor->getBaseAttributes(), before) << c.name;
        EXPECT_STREQ(actor->getRaceType().c_str(), "Sereth") << c.name;
        // A window closed by its own button leaves the later steps unrun.
        loop.script.clear();
        manager.flushDeletes();
    }
    // The world outlives the loop, so the flag from the last case is reset here.
    world->multiplayer = 0;
}

TEST_F(CharacterWindowTest, returnIsDoneAndEscapeCancelUnlessTheWindowHasNoCancel) {
    const struct {
        const char* name;
        CharacterWindowFlags flags;
        std::uint8_t key;
        bool taken;
        // The two outcomes go together: a key that is taken closes the window with its own result,
        // while one that is not leaves it open until the next step closes it with 99. Escape is
        // refused when embedded, where there is no cancel button.
        std::int32_t result;
    } cases[] = {{"return in review", 2, WCharacter::kReturnKey, true, WCharacter::kAcceptedResult},
                 {"escape in review", 2, WCharacter::kEscapeKey, true, WCharacter::kCancelledResult},
                 {"escape embedded", 128, WCharacter::kEscapeKey, false, 99},
                 {"another key", 2, 'a', false, 99}};
    WWindow board(&manager, Rect(0, 0, 800, 600));
    for (const auto& c : cases) {
        Actor* actor = makeActor();
        ASSERT_NE(actor, nullptr);
        auto* window = new WCharacter(&board, actor->getHandle(), c.flags);
        bool taken = false;
        // Calls the handler directly rather than sending a key event, because its return value is
        // part of what is tested.
        then([&] { taken = window->onKeyPress(c.key, 0, 0); });
        then([&] { window->close(99); });
        EXPECT_EQ(window->execute(), c.result) << c.name;
        EXPECT_EQ(taken, c.taken) << c.name;
        loop.script.clear();
        manager.flushDeletes();
    }
}

TEST_F(CharacterWindowTest, doneInReviewWritesTheSheetAndStatusAndClearsTheLevelFlag) {
    WWindow board(&manager, Rect(0, 0, 800, 600));
    Actor* actor = makeActor();
    ASSERT_NE(actor, nullptr);
    // Raised before the window opens, so finding it at 0 afterwards shows that done cleared it.
    actor->status.goneUpLevel = 1;
    Attributes base = actor->getBaseAttributes();
    // Gives the actor points to spend, since setSkillPoints below must be accepted under the
    // rules.
    base.traits[Traits::SkillPoints] = 10;
    actor->setAttributes(base);
    auto* window = new WCharacter(&board, actor->getHandle(), 2);
    ASSERT_TRUE(window->changes.setSkillPoints(window->sheet, 0, 2, true));
    // Read from the sheet before done is pressed, so the later check compares the actor with what
    // the window held and does not need the window any more.
    const std::int32_t skill = window->sheet.base.skills[0];
    then([&] { press(window->doneButton); });
    then([&] { window->close(99); });
    EXPECT_EQ(window->execute(), WCharacter::kAcceptedResult);
    EXPECT_EQ(actor->getBaseAttributes().skills[0], skill);
    // Asks only that points were spent. The exact cost depends on the skill rules, which this test
    // does not pin down.
    EXPECT_LT(actor->getBaseAttributes().traits[Traits::SkillPoints], 10);
    EXPECT_EQ(actor->status.goneUpLevel, 0);
    EXPECT_EQ(actor->status.hitPoints, 10);
    manager.flushDeletes();
}

TEST_F(CharacterWindowTest, pointsModeDoneRefusedByTheRulesShowsInvalidAndLeavesNoScratchActor) {
    WWindow board(&manager, Rect(0, 0, 800, 600));
    Actor* actor = makeActor();
    ASSERT_NE(actor, nullptr);
    // A record the rules refuse on replay: a perk taken with none to take.
    CharacterSheet scratchSheet;
    CharacterData record;
    ASSERT_TRUE(record.setRace(scratchSheet, String("QEL"), true));
    ASSERT_TRUE(record.setName(scratchSheet, String("Ash"), true));
    // The last argument is false here, where the calls above pass true, and the record accepts a
    // perk that was never earned. That makes a record which can be built but fails when done
    // replays it.
    ASSERT_TRUE(record.takePerk(scratchSheet, 56, false));
    actor->setCharacterData(record);
    // The name is set on the actor as well as in the record, so a missing name cannot be what
    // stops done.
    actor->customName = String("Ash");
    auto* window = new WCharacter(&board, actor->getHandle(), 96);
    // Counted after the window is open, so whatever opening it adds to the world is already
    // included and only entities made by done can change the number.
    const std::int32_t entitiesBefore = world->countEntities();
    std::string message;
    std::int32_t entitiesWhileShown = 0;
    then([&] { press(window->doneButton); });
    then([&] {
        message = topMessage();
        // Entities waiting to be deleted are removed first, so a scratch actor that done has
        // already given up is not counted as left behind. The count is taken while the message is
        // still up.
        world->flushDeletedEntities();
        entitiesWhileShown = world->countEntities();
        if (!message.empty()) key(10);
    });
    then([&] { window->close(99); });
    EXPECT_EQ(window->execute(), 99) << "stays open";
    EXPECT_EQ(message, "char_invalid");
    EXPECT_EQ(entitiesWhileShown, entitiesBefore) << "the scratch actor is gone";
    manager.flushDeletes();
}

}  // namespace
