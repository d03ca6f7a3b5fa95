// The character selection of a new campaign on a memory screen, over the
// starter data's premade characters: paging wraps both ways, an empty list
// shows the null entity, modify and new character go through the character
// window (cancel puts the names back, or removes the new character, as a
// quit while it is open does; done starts the campaign at once), the derived
// rows show at most three tags and two traits, back and a close request lead
// to their menus, and the started campaign carries the chosen character with
// its kit and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/CommandLine.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "data/generators/entities/StarterTemplates.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image.h"
#include "engine/stream/BIStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "main_menu/StartingKit.h"
#include "main_menu/WCharacterSelection.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/WSingleMain.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

// Runs the character selection screen inside a real menu manager and checks its state through the
// screen's own fields and handlers. The fixture points process-wide state (file opener, campaign,
// screen factories) at its own objects and puts the old values back afterwards. Starting a
// campaign ends in the campaignWindow factory, which the fixture replaces: recordCampaign there
// reads the first carried entity back from its stream into atWorldMap. Modal windows are answered
// either by setting runCharacterWindow or by a callback handed to then() before the call that
// opens the window. Clicks need an event flush to take effect, and closed windows a delete flush
// to go.
constexpr const char* kSelectionSecondPrefab = "entities/characters/Sereth.ent";

/// What the campaign held when its world map was to show.
struct CampaignAtWorldMap {
    // Counts the calls of recordCampaign, so 0 proves that no campaign was started and 1 that it
    // was started once.
    int shown = 0;
    // Taken before the entity is read, so it is right even when reading fails and the fields below
    // keep their empty values.
    std::size_t carried = 0;
    std::string carriedName;
    // Keyed by the item's template path and summed over hands, worn slots and pack, so several
    // stacks of one template give one total.
    std::map<std::string, std::int32_t> carriedItems;
    // Rounds inside weapons, kept apart from carriedItems, which counts a gun as one item and sees
    // only the loose rounds.
    std::int32_t loadedRounds = 0;
    std::int32_t squadPosition = 0;
};

class CharacterSelectionTest : public dialogtest::DialogTest {
protected:
    // setFileOpener hands back the opener it replaces; that one is kept for the destructor. The
    // replacement sends Dictionary's reads through the file manager, so they follow the search
    // path set below.
    CharacterSelectionTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        display->setMode(800, 600, 0);
        manager.setSize(Point(800, 600));
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().resetForTests();
        imageFormatManager().create();
        imageFormatManager().addStandardDevices();
        registerEntityClasses();
        // Comes after the search path and the entity classes are set up, because the data is
        // looked up in the starter folder.
        gameData().load();
        // A game before this one may have left its outcome or a load behind.
        missionOutcome() = MissionOutcome();
        resetStartStateForTests();
        Language::resetForTests();
        // The tables were just reset, so these two names are the only game texts a test starts
        // with; other keys have no text unless the test adds it.
        Language::gameTexts.parse("name_Human = \"Human\"\nname_Sereth = \"Sereth\"\n", String("test"));
        // The global now points at the fixture's member. The destructor must put the old pointer
        // back before that member dies.
        previousCampaign_ = std::exchange(theCampaign, &campaign);
        // The campaign loop reaches the record through these, as the application installs them.
        CampaignWorldServices::install(true);
        previousCampaignPath_ = campaignFilePath;
        savedFactories_ = clientScreenFactories();
        // The lambda stands in for the world map: it records the campaign and returns at once, so
        // startCampaign comes back to the test without a window to answer. It holds this, so the
        // factories must be restored before the fixture goes.
        clientScreenFactories().campaignWindow = [this](Client&, Server*) {
            recordCampaign();
            return std::int32_t{16};
        };
        menus = new WMenuManager(&manager);
        // The title menu empties the campaign: the prefabs come after it.
        campaign.prefabs = {String(startertemplates::kHumanCharacter), String(kSelectionSecondPrefab),
                            String(startertemplates::kHumanCharacter)};
    }
    // The windows go first, while the campaign, the game data and the files they may use still
    // stand. The globals follow, and the file opener is put back last, after the users of the file
    // manager were reset.
    ~CharacterSelectionTest() override {
        clientScreenFactories() = savedFactories_;
        for (WWindow* child = manager.firstChild(); child != nullptr;) {
            // The next sibling is read before close, so the walk does not depend on a child that
            // has been told to go.
            WWindow* next = child->next();
            child->close(0);
            child = next;
        }
        manager.flushDeletes();
        frontEndState() = FrontEndState();
        missionOutcome() = MissionOutcome();
        resetStartStateForTests();
        campaign.clear();
        CampaignWorldServices::install(false);
        theCampaign = previousCampaign_;
        campaignFilePath = previousCampaignPath_;
        Language::resetForTests();
        gameData().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    // The new screen is not kept by the test: it registers with the menu manager and is fetched
    // from there. The result is null when the manager shows something else, which is why callers
    // assert on it first.
    WCharacterSelection* openSelection() {
        new WCharacterSelection(menus);
        return selection();
    }
    WCharacterSelection* selection() const { return dynamic_cast<WCharacterSelection*>(menus->screen()); }
    template <typename Screen>
    bool shows() const {
        return dynamic_cast<Screen*>(menus->screen()) != nullptr;
    }
    // A missing window reads as an empty text, so a comparison with an expected label fails
    // instead of crashing.
    static std::string textOf(WWindow* window) { return window != nullptr ? window->text().c_str() : ""; }

    // Rebuilds the first carried entity from its saved bytes, as the candidates themselves may be
    // gone by then. It notes name, squad position and items, then removes the rebuilt entity
    // again.
    void recordCampaign() {
        ++atWorldMap.shown;
        atWorldMap.carried = campaign.carriedEntities.size();
        if (campaign.carriedEntities.empty()) return;
        const Ref<File>& data = campaign.carriedEntities.front();
        // The position is wherever the last user of the file left it, so reading starts from the
        // beginning explicitly.
        data->seek(0);
        BIStream in(true, data.get());
        Entity* read = readEntityFromStream(in, false).resolve();
        // Reading can fail in two ways, an unresolved handle or the World's null entity. In both
        // carriedName stays empty, and a test that expects a name fails there.
        if (read == nullptr || read == theWorld->getNullEntity()) return;
        atWorldMap.carriedName = read->displayName.c_str();
        atWorldMap.squadPosition = read->getSquadPosition();
        auto* actor = dynamic_cast<Actor*>(read);
        if (actor != nullptr) {
            const auto count = [&](EntityHandle handle) {
                Entity* item = liveEntity(handle);
                if (item == nullptr) return;
                // An item that reports a count of 0 still counts as one: 0 adds 1, 1 adds 1 and a
                // stack of 24 adds 24.
                atWorldMap.carriedItems[item->entPath.c_str()] += std::max(item->getCount(), 1);
                if (item->isWeapon()) atWorldMap.loadedRounds += item->getAmmoCount();
            };
            // Equipped items and pack items come from two lists and are simply added up, so an
            // item standing in both would count twice and break the comparison with the kit.
            for (EntityHandle slot : actor->equipment.get()) count(slot);
            for (EntityHandle item : actor->getInventory(true)) count(item);
        }
        // The entity was made in the live World only to be looked at; left there, it would stay
        // behind as an extra character.
        read->remove();
    }

    // Declared before the campaign, so it is made earlier and destroyed later: the campaign never
    // outlives the World.
    worldtest::ScopedWorld world;
    Campaign campaign;
    WMenuManager* menus = nullptr;
    CampaignAtWorldMap atWorldMap;

private:
    Dictionary::FileOpener previousOpener_;
    Campaign* previousCampaign_ = nullptr;
    String previousCampaignPath_;
    ClientScreenFactories savedFactories_;
};

TEST_F(CharacterSelectionTest, pagingPastEitherEndWraps) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->candidates.size(), 3u);
    struct Step {
        bool next;
        std::int32_t index;
        const char* name;
    };
    // With three candidates the index runs 0, 1, 2, 0 forwards and then 2, 1, 0 backwards. The
    // first and the last are both "Human", so the name alone could not tell a wrap from a
    // standstill; index and handle are compared too.
    const Step steps[] = {{true, 1, "Sereth"}, {true, 2, "Human"},   {true, 0, "Human"},
                          {false, 2, "Human"}, {false, 1, "Sereth"}, {false, 0, "Human"}};
    for (const Step& step : steps) {
        if (step.next) {
            screen->onNext(nullptr);
        } else {
            screen->onPrevious(nullptr);
        }
        EXPECT_EQ(screen->index, step.index);
        EXPECT_EQ(screen->currentCharacter, screen->candidates[static_cast<std::size_t>(step.index)]);
        EXPECT_EQ(textOf(screen->nameText), step.name);
    }
}

TEST_F(CharacterSelectionTest, theNameAndStatisticsAreWrittenBesideThePortraitNotOverIt) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    WPicture* picture = screen->characterPicture;
    Image* portrait = picture->image();
    ASSERT_NE(portrait, nullptr) << "the first premade's big picture";
    // Uses the size of the image and not that of the picture window, since the window may be
    // larger or smaller than what is painted.
    const Rect shown(picture->rect().left, picture->rect().top, picture->rect().left + portrait->width(),
                     picture->rect().top + portrait->height());
    int texts = 0;
    for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next()) {
        // Empty labels draw nothing and the title is not part of this check; counting them would
        // let the final count pass without real statistics.
        if (dynamic_cast<WQELText*>(child) == nullptr || child == screen->titleText || child->text().empty()) continue;
        ++texts;
        // Both rectangles are in the screen's coordinates, so they can be intersected directly.
        // Subtracting the picture's corner below turns a point into a pixel of the image. Pixels
        // with alpha 0 do not count, so a label may reach into the transparent margin.
        const Rect over = child->rect().intersected(shown);
        int painted = 0;
        for (std::int32_t y = over.top; y < over.bottom; ++y)
            for (std::int32_t x = over.left; x < over.right; ++x)
                painted += portrait->getPixel(Point(x - shown.left, y - shown.top)).a != 0 ? 1 : 0;
        EXPECT_EQ(painted, 0) << "\"" << child->text().c_str() << "\" is written over the portrait";
    }
    // Guards against a loop that found nothing to check: all the statistics rows plus the name
    // make at least one more than kStatRows.
    EXPECT_GT(texts, WCharacterSelection::kStatRows) << "the name and the statistics";
}

TEST_F(CharacterSelectionTest, withoutCandidatesTheNullEntityShowsAndNextKeepsZeroPreviousGivesMinusOne) {
    // The screen builds its candidates when it is made, so the list must be replaced before
    // openSelection. This path yields no candidate.
    campaign.prefabs = {String("entities/characters/none.ent")};
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->candidates.empty());
    EXPECT_TRUE(screen->currentCharacter.isNull());
    screen->onNext(nullptr);
    // With no candidates the two directions differ: next leaves 0 at 0, while previous goes from 0
    // to -1 with no last entry to wrap to. The handle must then stay null, as -1 is no place in
    // the list.
    EXPECT_EQ(screen->index, 0);
    screen->onPrevious(nullptr);
    EXPECT_EQ(screen->index, -1);
    EXPECT_TRUE(screen->currentCharacter.isNull());
    // Nobody to play with: Select starts nothing.
    screen->startCampaign(nullptr);
    // The index is still -1 here, so this also shows that startCampaign does not look up a
    // candidate by it.
    EXPECT_EQ(atWorldMap.shown, 0);
    EXPECT_EQ(selection(), screen);
}

TEST_F(CharacterSelectionTest, theDerivedRowsShowAtMostThreeTagsAndTwoTraits) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    Entity* shown = liveEntity(screen->currentCharacter);
    ASSERT_NE(shown, nullptr);
    // A copy of the base attributes, changed here and written back with setAttributes. The tags
    // are cleared first, so that the premade's own choices do not take up the three rows.
    Attributes base = shown->getBaseAttributes();
    base.skills.tags.fill(0);
    for (const char* skill : {"smallGuns", "sneak", "traps", "science"})
        base.skills.tags[static_cast<std::size_t>(Skills::findIndex(String(skill)))] = 1;
    base.optionalTraits.flags.fill(0);
    // One trait more than there are rows for: 0 and 2 fill rows 8 and 9, and 5 is left out.
    // Likewise science is the fourth tag and gets no row after 5, 6 and 7.
    for (int trait : {0, 2, 5}) base.optionalTraits.flags[static_cast<std::size_t>(trait)] = 1;
    shown->setAttributes(base);
    Language::gameTexts.parse(
        "name_smallGuns = \"Small Guns\"\nname_sneak = \"Sneak\"\nname_traps = \"Traps\"\nname_science = "
        "\"Science\"\n",
        String("test"));
    Language::gameTexts.insert(String("name_") + OTraits::names[0], String("first trait"));
    Language::gameTexts.insert(String("name_") + OTraits::names[2], String("second trait"));
    Language::gameTexts.insert(String("name_") + OTraits::names[5], String("third trait"));
    // The labels are rewritten by refresh, so it must follow both the new attributes and the new
    // texts.
    screen->refresh();
    const auto label = [&](int row) { return textOf(screen->derivedLabels[static_cast<std::size_t>(row)]); };
    EXPECT_EQ(label(5), "Small Guns");
    EXPECT_EQ(label(6), "Sneak");
    EXPECT_EQ(label(7), "Traps");
    EXPECT_EQ(label(8), "first trait");
    EXPECT_EQ(label(9), "second trait");
    EXPECT_EQ(textOf(screen->derivedValues[9]), "");
    // Index 8 is the place of sneak in the skill table, written out here; a change to that table's
    // order must change it too. The row shows the value from getAttributes, not the base value
    // edited above.
    const std::int32_t sneakValue = shown->getAttributes().skills.values[8];
    EXPECT_EQ(textOf(screen->derivedValues[6]), std::to_string(sneakValue) + "%");

    // Without tags or chosen traits the rows are empty: the racial and state
    // flags at the end of the trait table are no choice.
    base.skills.tags.fill(0);
    base.optionalTraits.flags.fill(0);
    base.optionalTraits.flags[27] = 1;
    base.optionalTraits.flags[33] = 1;
    shown->setAttributes(base);
    screen->refresh();
    // Starts at row 4, one above the first tag row, so that the rows around the tags and traits
    // are covered along with them.
    for (int row = 4; row < WCharacterSelection::kDerivedRows; ++row) EXPECT_EQ(label(row), "") << row;
}

TEST_F(CharacterSelectionTest, cancellingModifyRestoresTheNamesAndDoneStartsTheCampaignAtOnce) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    Entity* shown = liveEntity(screen->currentCharacter);
    ASSERT_NE(shown, nullptr);
    const std::string displayName = shown->displayName.c_str();
    std::string customNameInWindow;
    bool coveredWhileOpen = false;
    // Takes the place of the modal character window and runs inside onModify, so what it sees is
    // the screen's state while the window would be open.
    screen->runCharacterWindow = [&](WCharacterSelection&, EntityHandle character) {
        Entity* edited = liveEntity(character);
        if (edited == nullptr) return WCharacter::kCancelledResult;
        customNameInWindow = edited->customName.c_str();
        // Looks for a background child over the bottom strip, y 472 to 600 across the full 800,
        // and notes whether it takes its tile from the window.
        for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next()) {
            auto* cover = dynamic_cast<WBackground*>(child);
            if (cover != nullptr && cover->rect() == Rect(0, 472, 800, 600)) coveredWhileOpen = cover->tileFromWindow;
        }
        // Both names are changed, because cancel must bring back each of them separately.
        edited->setCustomName(String("Vex"));
        edited->displayName = "Vex portrait";
        return WCharacter::kCancelledResult;
    };
    screen->onModify(nullptr);
    EXPECT_EQ(customNameInWindow, "Human") << "the window starts from the shown name";
    EXPECT_TRUE(coveredWhileOpen) << "the buttons are covered while the window is open";
    // Closing only marks a window for deletion until the next flush, so the cover may still be in
    // the child list here; it must then carry the pending state.
    for (WWindow* child = screen->firstChild(); child != nullptr; child = child->next())
        EXPECT_TRUE(dynamic_cast<WBackground*>(child) == nullptr || child->hasState(WWindow::kDeletePending))
            << "and uncovered after";
    EXPECT_EQ(std::string(shown->displayName.c_str()), displayName);
    // The custom name was empty before onModify filled in "Human" for the window, and cancel must
    // return it to empty, not to "Human".
    EXPECT_EQ(std::string(shown->customName.c_str()), "");
    EXPECT_EQ(atWorldMap.shown, 0);
    ASSERT_EQ(selection(), screen);

    screen->runCharacterWindow = [](WCharacterSelection&, EntityHandle character) {
        if (Entity* edited = liveEntity(character)) edited->setCustomName(String("Vex"));
        return WCharacter::kAcceptedResult;
    };
    // Accepting runs the whole campaign inside this call and shows another menu after it, so
    // screen is not used from here on.
    screen->onModify(nullptr);
    EXPECT_EQ(atWorldMap.shown, 1) << "done starts the campaign";
    EXPECT_TRUE(shows<WSingleMain>()) << "after the campaign the single-player menu";
}

TEST_F(CharacterSelectionTest, aCancelledNewCharacterLeavesTheWorldAndTheShownCandidateReturns) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    // Moves to index 1 first, so that a return to the shown candidate differs from a fall back to
    // index 0: "Sereth" against "Human".
    screen->onNext(nullptr);
    EntityHandle made;
    std::string madeRace;
    screen->runCharacterWindow = [&](WCharacterSelection&, EntityHandle character) {
        // The handle outlives the entity, but the race must be read here, while the character
        // still exists.
        made = character;
        if (Entity* entity = liveEntity(character)) madeRace = entity->getRaceType().c_str();
        return WCharacter::kCancelledResult;
    };
    screen->onNewCharacter(nullptr);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(madeRace, "QEL") << "the first race a player may build";
    EXPECT_EQ(liveEntity(made), nullptr) << "the unused character is removed";
    EXPECT_EQ(screen->currentCharacter, screen->candidates[1]);
    EXPECT_EQ(textOf(screen->nameText), "Sereth");
}

TEST_F(CharacterSelectionTest, theCreationWindowOpensOverTheScreenWithTheNewCampaignFlags) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    bool sawWindow = false;
    // The callback must be handed over before onNewCharacter, which returns only once the window
    // has closed.
    then([&] {
        auto* window = dynamic_cast<WCharacter*>(manager.topModal());
        ASSERT_NE(window, nullptr);
        sawWindow = window->creating && window->newCampaign && !window->pointsMode;
        // The screen's title stays whole below the window, not cut by its foot.
        ASSERT_NE(screen->titleText, nullptr);
        // The title and the window have different parents, so their own rectangles cannot be
        // compared; screen origins put both in the same coordinates.
        const Point titleAt = screen->titleText->screenOrigin();
        const Rect title(titleAt.x, titleAt.y, titleAt.x + screen->titleText->width(),
                         titleAt.y + screen->titleText->height());
        const Point windowAt = window->screenOrigin();
        EXPECT_GE(title.top, windowAt.y + window->height()) << "the title starts below the creation window";
        EXPECT_LE(title.bottom, screen->screenOrigin().y + screen->height()) << "and ends on the screen";
        for (WWindow* button : {static_cast<WWindow*>(screen->newButton), static_cast<WWindow*>(screen->backButton)}) {
            const Point at = button->screenOrigin();
            // Two rectangles overlap only if all four comparisons hold. They are strict, so a
            // button whose edge just touches the title passes.
            EXPECT_FALSE(at.y < title.bottom && at.y + button->height() > title.top && at.x < title.right &&
                         at.x + button->width() > title.left)
                << "no button lies over the title";
        }
        // Ends the modal window; without it the call to onNewCharacter would not come back.
        window->onCancel(nullptr);
    });
    screen->onNewCharacter(nullptr);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(selection(), screen);
}

TEST_F(CharacterSelectionTest, selectCarriesTheCharacterWithItsKitAndLeavesNoCandidate) {
    WCharacterSelection* screen = openSelection();
    ASSERT_NE(screen, nullptr);
    Entity* chosen = liveEntity(screen->currentCharacter);
    ASSERT_NE(chosen, nullptr);
    Attributes base = chosen->getBaseAttributes();
    // With every tag cleared and sneak alone set, the expected kit no longer depends on what the
    // premade was tagged with.
    base.skills.tags.fill(0);
    const int sneak = Skills::findIndex(String("sneak"));
    base.skills.tags[static_cast<std::size_t>(sneak)] = 1;
    chosen->setAttributes(base);
    // Copied because the screen and its list may be gone after startCampaign, while the handles
    // are still needed to show that the entities are.
    const std::vector<EntityHandle> candidates = screen->candidates;
    screen->startCampaign(nullptr);
    ASSERT_EQ(atWorldMap.shown, 1);
    EXPECT_EQ(atWorldMap.carried, 1u);
    EXPECT_EQ(atWorldMap.carriedName, "Human");
    EXPECT_EQ(atWorldMap.squadPosition, 1);
    std::map<std::string, std::int32_t> kit;
    // Group 0 goes to everybody and skill n has group n + 1, so sneak, at index 8, takes group 9.
    // Rows that share a template add up under one key, as they do in carriedItems.
    for (std::size_t group : {std::size_t{0}, static_cast<std::size_t>(sneak) + 1})
        for (const startingkit::KitRow& row : startingkit::group(group)) kit[row.templatePath] += row.count;
    // The pistol in hand carries its magazine from the kit's rounds.
    EXPECT_GT(atWorldMap.loadedRounds, 0) << "a loaded gun";
    // Loaded rounds come out of the loose ones, which are row 3 of the first group. If that row
    // gave 24 and the gun held 10, 14 would be left in the pack. The row is found by its position,
    // so reordering the group breaks this line.
    kit[startingkit::group(0)[3].templatePath] -= atWorldMap.loadedRounds;
    EXPECT_EQ(atWorldMap.carriedItems, kit) << "the first group and the sneak row, nothing more";
    for (EntityHandle candidate : candidates) EXPECT_EQ(liveEntity(candidate), nullptr);
    EXPECT_TRUE(campaign.isEmpty()) << "leaving the world map ends the campaign";
    EXPECT_TRUE(shows<WSingleMain>());
}

// Either way out takes the candidates with it: none is left in the World to
// be reported as a leak when the World is made again.
TEST_F(CharacterSelectionTest, backLeadsToTheSinglePlayerMenuAndACloseRequestToTheTitleMenu) {
    struct Case {
        const char* name;
        bool back;
    };
    // The order matters: the close request ends in the title menu, which empties the campaign, so
    // a pass after it would find no candidates.
    for (const Case& c : {Case{"back", true}, Case{"close request", false}}) {
        SCOPED_TRACE(c.name);
        WCharacterSelection* screen = openSelection();
        ASSERT_NE(screen, nullptr);
        ASSERT_FALSE(screen->candidates.empty());
        // Starts before the screen is left, because the way to the title menu can itself replace
        // the World and report leaks then.
        testsupport::WarningCapture warnings;
        if (c.back) {
            click(screen->backButton);
            // The click only queues its event; the button's handler runs in this flush. The close
            // request in the other branch needs none.
            eventManager()._flushEvents();
        } else {
            menus->tryClose(16);
        }
        manager.flushDeletes();
        if (c.back) {
            EXPECT_TRUE(shows<WSingleMain>());
        } else {
            EXPECT_TRUE(shows<WMainMenu>());
        }
        // Dropping the World makes it report whatever is still in it, so the flush above must have
        // deleted the screen first.
        World::recreate();
        EXPECT_FALSE(warnings.contains("Leak:"));
    }
}

// A quit while the creation window is open closes the selection under it and
// the title menu makes a fresh World: the new character goes with the
// candidates before that, whatever the window answered, or it is reported
// as a leak.
TEST_F(CharacterSelectionTest, aCloseRequestWhileTheNewCharacterWindowIsOpenLeavesNoCharacterInTheWorld) {
    // Both answers are tried because an accepted character would normally start the campaign;
    // after the quit neither may.
    for (const std::int32_t answer : {WCharacter::kCancelledResult, WCharacter::kAcceptedResult}) {
        SCOPED_TRACE(answer);
        WCharacterSelection* screen = openSelection();
        ASSERT_NE(screen, nullptr);
        const std::vector<EntityHandle> candidates = screen->candidates;
        EntityHandle made;
        screen->runCharacterWindow = [&](WCharacterSelection&, EntityHandle character) {
            made = character;
            // Closes the selection while its own onNewCharacter is still running. The screen
            // object has to last until that call returns, and goes in the flushDeletes after it.
            menus->tryClose(16);
            return answer;
        };
        testsupport::WarningCapture warnings;
        screen->onNewCharacter(nullptr);
        manager.flushDeletes();
        ASSERT_FALSE(made.isNull());
        EXPECT_EQ(liveEntity(made), nullptr) << "the new character is removed";
        for (EntityHandle candidate : candidates) EXPECT_EQ(liveEntity(candidate), nullptr);
        EXPECT_EQ(atWorldMap.shown, 0) << "no campaign starts after the quit";
        EXPECT_TRUE(shows<WMainMenu>());
        World::recreate();
        EXPECT_FALSE(warnings.contains("Leak:"));
    }
}

TEST_F(CharacterSelectionTest, newCampaignFromTheSinglePlayerMenuReachesTheWorldMapCarryingTheFirstPrefab) {
    bool worldMapShown = false;
    // Replaces the fixture's factory with one that builds the real world map. It refers to locals
    // of this test, which is sound because the destructor restores the factories before it closes
    // any window.
    clientScreenFactories().campaignWindow = [&](Client& client, Server* server) {
        recordCampaign();
        // The world map screen is built for the campaign; the player leaves it at once.
        auto* map = new WCampaignWindow(frontEndState().guiRoot, client, server);
        worldMapShown = map->worldView() != nullptr;
        // Closing and returning the same result gives the caller what it would get from a player
        // leaving the map.
        map->close(WCampaignWindow::kLeave);
        return WCampaignWindow::kLeave;
    };
    auto* single = new WSingleMain(menus);
    click(single->newCampaignButton());
    eventManager()._flushEvents();
    manager.flushDeletes();
    WCharacterSelection* screen = selection();
    ASSERT_NE(screen, nullptr) << "the New Campaign row loads the standard campaign and the selection shows";
    // The two come from the loaded campaign file, which has replaced the fixture's list of three.
    EXPECT_EQ(screen->candidates.size(), 2u);
    EXPECT_FALSE(campaign.coreMissions.empty());
    // Each premade is a character of its own: a name that is not its race's,
    // its story, its picture here and its portrait on the game bar.
    ASSERT_TRUE(Language::characterTexts.Load(String("locale/game/characters.txt")));
    for (EntityHandle candidate : screen->candidates) {
        Entity* premade = liveEntity(candidate);
        ASSERT_NE(premade, nullptr);
        const String name = premade->getDisplayName();
        SCOPED_TRACE(name.c_str());
        EXPECT_NE(name, premade->itemType) << "named after its race";
        EXPECT_FALSE(Language::characterTexts.Find(String("desc_") + name).empty()) << "its story";
        // Both file names are built from the displayed name, so renaming a premade means renaming
        // its two pictures and its story key as well.
        EXPECT_TRUE(fileManager().exists(String("gui/char/big/") + name + ".zar")) << "its picture";
        EXPECT_TRUE(fileManager().exists(String("gui/char/") + name + ".zar")) << "its portrait";
    }
    // The starter campaign opens on its first story location, whose mission
    // the campaign run tests play; this run starts on the map.
    campaign.currentMissionFile = String();
    screen->startCampaign(nullptr);
    EXPECT_TRUE(worldMapShown);
    EXPECT_EQ(atWorldMap.carried, 1u);
    // Nobody paged, so this is the candidate at index 0, the campaign's first prefab.
    EXPECT_EQ(atWorldMap.carriedName, "Wren");
    EXPECT_FALSE(atWorldMap.carriedItems.empty());
    EXPECT_TRUE(shows<WSingleMain>());
}

TEST_F(CharacterSelectionTest, withoutTheStandardCampaignNewCampaignSaysSoAndTheMenuStays) {
    const testsupport::TempDrive emptyData;
    // Set after the fixture has loaded its game data, so only what is looked up from now on is
    // missing, the standard campaign among it.
    fileManager().setSearchPath(String(emptyData.path().string().c_str()));
    auto* single = new WSingleMain(menus);
    std::string message;
    then([&] {
        auto* box = dynamic_cast<WQELMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
            if (auto* list = dynamic_cast<WTextList*>(child))
                for (const MarkupLine& line : list->markup().lines()) message += line.text.c_str();
        }
        box->tryClose(4);
    });
    single->onNewCampaign(nullptr);
    manager.flushDeletes();
    EXPECT_EQ(menus->screen(), single);
    // The box is searched for the text's key, since the fixture loads no text for it.
    EXPECT_NE(message.find("campaign_nostandard"), std::string::npos) << message;
    EXPECT_TRUE(campaign.isEmpty());
}

TEST_F(CharacterSelectionTest, aCustomCampaignChosenInTheFileDialogShowsTheSelectionAndAnUnreadableOneSaysSo) {
    const testsupport::TempDrive data;
    data.write("campaigns/broken.cam", "not a campaign");
    // A campaign of its own beside it: the starter campaign under another name.
    std::ifstream starter(std::filesystem::path(QEL_STARTER_DATA) / "campaigns/qel.cam", std::ios::binary);
    data.write("campaigns/custom.cam",
               std::string(std::istreambuf_iterator<char>(starter), std::istreambuf_iterator<char>()));
    // One more outside the data folders, on another drive.
    const testsupport::TempDrive otherDrive('D');
    // Opened a second time because the first stream has been read to its end.
    std::ifstream starterAgain(std::filesystem::path(QEL_STARTER_DATA) / "campaigns/qel.cam", std::ios::binary);
    otherDrive.write("mycamp.cam",
                     std::string(std::istreambuf_iterator<char>(starterAgain), std::istreambuf_iterator<char>()));
    // And one in the data folders whose name the campaign editor would not store.
    data.write("campaigns/mycamp.txt", data.read("campaigns/custom.cam"));
    // The test's own folder stands before the starter data: the campaigns are found in the first,
    // and the characters they name in the second.
    fileManager().setSearchPath(String((data.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    struct Case {
        const char* chosen;
        bool loads;
        const char* said;
    };
    for (const Case& c :
         {Case{"broken.cam", false, "campaign_failedcustom"}, Case{"/d:/mycamp.cam", false, "campaign_outsidedata"},
          Case{"mycamp.txt", false, "campaign_notcam"}, Case{"custom.cam", true, ""}}) {
        SCOPED_TRACE(c.chosen);
        auto* single = new WSingleMain(menus);
        std::string message;
        then([&] {
            auto* dialog = dynamic_cast<WFileDialog*>(manager.topModal());
            ASSERT_NE(dialog, nullptr) << "the file dialog";
            dialog->nameBox()->setText(String(c.chosen));
            click(dialog->enterButton());
        });
        // A second callback is handed over only where a message box is expected; the campaign that
        // loads opens none, so nothing would be there to answer.
        if (!c.loads) {
            then([&] {
                auto* box = dynamic_cast<WQELMessageBox*>(manager.topModal());
                ASSERT_NE(box, nullptr);
                for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
                    if (auto* list = dynamic_cast<WTextList*>(child))
                        for (const MarkupLine& line : list->markup().lines()) message += line.text.c_str();
                }
                box->tryClose(4);
            });
        }
        click(single->customCampaignButton());
        eventManager()._flushEvents();
        manager.flushDeletes();
        if (c.loads) {
            ASSERT_NE(selection(), nullptr);
            // The stored path is relative to the data folders and has the campaigns folder in
            // front, though only the file name was typed.
            EXPECT_EQ(std::string(campaignFilePath.c_str()), "campaigns/custom.cam");
            EXPECT_EQ(selection()->candidates.size(), 2u);
        } else {
            EXPECT_EQ(menus->screen(), single);
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
            // The other two failing cases both use a file called mycamp, so "mycamp." with its dot
            // matches the .cam and the .txt alike.
            if (std::string(c.said) != "campaign_failedcustom") {
                EXPECT_NE(message.find("mycamp."), std::string::npos) << "the box names the file";
            }
            if (std::string(c.said) == "campaign_notcam") {
                // This file does lie in a data folder, so its ending is the one thing to complain
                // about.
                EXPECT_EQ(message.find("campaign_outsidedata"), std::string::npos) << "the real reason only";
            }
        }
    }
}

}  // namespace
