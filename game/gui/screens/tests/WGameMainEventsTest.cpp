// What the World reports that becomes screens, texts, sounds and music in the
// game window: where the view goes, dialogue, the campaign's briefings, the
// recruit screen, entity messages, text pop-ups, the viewer's sounds and the
// threat levels behind the battle music.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/MissionOutcome.h"
#include "common/Options.h"
#include "common/TriggerActionState.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BOStream.h"
#include "engine/window/KeyState.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/GameMessages.h"
#include "game/save_header/SaveHeader.h"
#include "game/viewer/WKavdex.h"
#include "game/world/AmbientSound.h"
#include "game/world/MissionFile.h"
#include "game/world/MissionMusic.h"
#include "platform/sound/Sound.h"
#include "tests/support/TempDrive.h"

namespace {

using gamemaintest::GameMainTest;

/// A brain that fights, or not, and looks at a target the test names.
class ThreatTestBrain : public Entity {
public:
    bool isInCombat() override { return fighting; }
    EntityHandle getLookTarget() override { return target; }
    // Fighting is the default, so a test has to switch it off to describe a brain at peace.
    bool fighting = true;
    EntityHandle target;
};

/// A squad member whose sex the test sets.
class SexedTestUnit : public worldtest::TestUnit {
public:
    bool isMale() override { return male; }
    bool male = true;
};

// Adds to the base fixture a second unit that belongs to player 2. Player 1 is the viewer, so unit
// stands for the viewer's own entities and other for somebody else's.
class GameMainEventsTest : public GameMainTest {
protected:
    GameMainEventsTest() {
        other = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 40.0f));
        worldtest::give(*world, other, 2);
    }
    // The open tutor and the remembered wrist computer state are reached through static functions
    // and would carry over into the next test.
    ~GameMainEventsTest() override {
        if (WTutor* tutor = WTutor::openTutor()) delete tutor;
        WKavdex::resetForTests();
    }
    /// The game bar's message lines, without their line ends.
    std::vector<std::string> barLines() const { return gamemaintest::barEntries(*main); }
    /// The player's first member; a handle that no longer resolves for none.
    EntityHandle memberOf(Player* player) {
        if (player == &world->players[1]) return unit->getHandle();
        if (player == &world->players[2]) return other->getHandle();
        // Same index but the next serial, so the handle points at a used slot and fails to match
        // its occupant. The sum is computed as int and cast back to 16 bits, where 65535 wraps
        // round to 0.
        return EntityHandle{unit->getHandle().index, static_cast<std::uint16_t>(unit->getHandle().serial + 1)};
    }
    worldtest::TestUnit* other = nullptr;
};

// Two decisions are tested apart. The call has an effect only in a hosted game and for the
// viewer's player. If it has one, the map's view height is set in each case, but the camera moves
// only if no saved position is to be kept. A saved core mission therefore stays at (300, 300)
// while the height becomes 6. A vehicle site or a campaign that carries its clock moves the camera
// even in a saved game.
TEST_F(GameMainEventsTest, theWorldPlacesTheViewOnlyInAHostedGameAndASavedGameKeepsItsCamera) {
    Campaign campaign;
    // The campaign pointer and the save mode are globals, and campaign is a local object, so both
    // are put back before the test returns.
    Campaign* previousCampaign = theCampaign;
    const bool previousSaveMode = saveGameMode;
    const Vector3 saved(300.0f, 2.0f, 300.0f);
    const Vector3 asked(450.0f, 6.0f, 400.0f);
    struct CentreCase {
        const char* label;
        bool hosted;
        int which;  // 0 the viewer, 1 another player, 2 none
        bool savedGame;
        bool campaignRuns;
        std::int32_t kind;
        bool carryClock;
        bool movesToAsked;
    };
    for (const CentreCase& c : std::vector<CentreCase>{
             {"a fresh hosted game", true, 0, false, false, 0, false, true},
             {"a joined network game", false, 0, false, false, 0, false, false},
             {"another player", true, 1, false, false, 0, false, false},
             {"no player", true, 2, false, false, 0, false, false},
             {"a saved mission", true, 0, true, false, 0, false, false},
             {"a saved campaign mission", true, 0, true, true, MissionKindCore, false, false},
             {"a saved vehicle site", true, 0, true, true, MissionKindVehicleSite, false, true},
             {"a saved game with the campaign's clock", true, 0, true, true, MissionKindCore, true, true}}) {
        SCOPED_TRACE(c.label);
        client.localGame = c.hosted;
        saveGameMode = c.savedGame;
        theCampaign = c.campaignRuns ? &campaign : nullptr;
        campaign.missionKind = c.kind;
        campaign.carryClock = c.carryClock;
        // Every case starts from a known camera, and from a height of -1 that shows whether the
        // call wrote one.
        main->worldView->centreOn(saved);
        world->map.setViewHeight(-1.0f);
        Player* player = c.which == 0 ? &world->players[1] : c.which == 1 ? &world->players[2] : nullptr;
        main->centreViewOn(player, asked);
        const Vector3 now = main->worldView->viewCentre();
        const Vector3 expected = c.movesToAsked ? asked : saved;
        EXPECT_NEAR(now.x, expected.x, 1e-3f);
        EXPECT_NEAR(now.z, expected.z, 1e-3f);
        // Narrower than movesToAsked: it leaves the saved game out of account, because the height
        // follows the request even where the camera stays.
        const bool acts = c.hosted && c.which == 0;
        EXPECT_EQ(world->map.getViewHeight(), acts ? expected.y : -1.0f) << "the listener's height";
        EXPECT_FALSE(main->worldView->isGliding()) << "centred at once";
    }
    theCampaign = previousCampaign;
    saveGameMode = previousSaveMode;
    client.localGame = false;
}

// The view starts far away at (900, 900), so a glide is needed. The target is checked rather than
// the view's centre, since the glide is still under way when the call returns.
TEST_F(GameMainEventsTest, aJoinedNetworkGamesLeaderIsWhereTheClientGlidesTheView) {
    client.localGame = false;
    select(true);
    main->worldView->centreOn(Vector3(900.0f, 0.0f, 900.0f));
    client.centreOnLeader();
    EXPECT_TRUE(main->worldView->isGliding());
    EXPECT_NEAR(main->worldView->glideTarget().x, unit->worldPosition().x, 1e-3f);
    EXPECT_NEAR(main->worldView->glideTarget().z, unit->worldPosition().z, 1e-3f);
}

// A dialogue marks its partner as selected only if the partner was not selected already, and
// remembers whether it did. Closing the speech then takes back just that mark, so a partner the
// player had selected stays selected. In multiplayer no window opens and no partner is passed to
// the client.
TEST_F(GameMainEventsTest, dialogueOpensTheSpeechWindowAndMarksAnUnselectedPartnerUntilItCloses) {
    world->tickCount = 41;
    struct DialogueCase {
        const char* label;
        bool multiplayer;
        bool partnerSelected;
        bool opens;
        bool marked;
    };
    for (const DialogueCase& c : std::vector<DialogueCase>{{"multiplayer", true, false, false, false},
                                                           {"an unselected partner", false, false, true, true},
                                                           {"a selected partner", false, true, true, false}}) {
        SCOPED_TRACE(c.label);
        // Starts each case from the game view, so that a speech window left by the case before
        // cannot count as opened.
        main->openWindow(InGameWindow::kGameView);
        world->multiplayer = c.multiplayer ? 1 : 0;
        other->mapFlags = c.partnerSelected ? MapObject::kMarked : 0;
        // Cleared so that a stamp found later must come from this dialogue. Marking stamps the
        // partner with the tick after the current one, 41 + 1 = 42, and a partner already marked
        // keeps 0.
        other->changeStamp = 0;
        main->openDialogue(unit->getHandle(), other->getHandle(), String("Halt!"));
        EXPECT_EQ(main->currentWindowId(), c.opens ? InGameWindow::kSpeech : InGameWindow::kGameView);
        if (!c.opens) {
            EXPECT_TRUE(client.pendingSpeechPartner().empty());
            continue;
        }
        ASSERT_NE(main->speech, nullptr);
        EXPECT_EQ(main->speech->talker, unit->getHandle());
        EXPECT_EQ(main->speech->partner, other->getHandle());
        EXPECT_STREQ(main->speech->text.c_str(), "Halt!");
        // The partner reaches the tick in the client's next frame.
        EXPECT_EQ(client.pendingSpeechPartner(), gamemessages::speechPartnerBlock(1, other->getHandle()));
        EXPECT_NE(other->mapFlags & MapObject::kMarked, 0) << "selected while spoken to";
        EXPECT_EQ(other->changeStamp, c.marked ? 42 : 0);
        EXPECT_EQ(main->markedSpeechPartner, c.marked ? other->getHandle() : EntityHandle());

        main->openWindow(InGameWindow::kGameView);
        // Closing sends a second block, with an empty handle in the partner's place, so the end of
        // the speech is reported as well as its start.
        EXPECT_EQ(client.pendingSpeechPartner(), gamemessages::speechPartnerBlock(1, EntityHandle()))
            << "the speech is over";
        EXPECT_EQ(other->mapFlags & MapObject::kMarked, c.partnerSelected ? MapObject::kMarked : 0)
            << "only the mark the dialogue made goes";
    }
    world->multiplayer = 0;
}

// Exactly one revealed mission shows its entry, while none or several show the list. The row
// selected is the first journal mission that is not completed: with a, b and c in the journal and
// a done, that is row 1. If all are done it is the last row, and an empty journal gives -1. In
// multiplayer the screen stays shut and the revealed missions are kept.
TEST_F(GameMainEventsTest, theGeneralsRevealShowsOneBriefingOrTheListAtTheFirstOpenMission) {
    Campaign campaign;
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    // An encounter's wrist computer lists the campaign's briefings, so the entry chosen stays its selection.
    campaign.missionKind = MissionKindRandomEncounter;
    struct RevealCase {
        const char* label;
        bool multiplayer;
        std::vector<const char*> revealed;
        std::vector<const char*> journal;
        std::vector<const char*> completed;
        std::int32_t listShown;  // -1: the screen does not open
        std::int32_t selected;
    };
    for (const RevealCase& c : std::vector<RevealCase>{
             {"multiplayer", true, {"depot"}, {"a"}, {}, -1, 0},
             {"one new mission: its entry", false, {"depot"}, {"a", "b", "c"}, {"a"}, 0, 1},
             {"two new missions: the list", false, {"depot", "mine"}, {"a", "b", "c"}, {"a", "b"}, 1, 2},
             {"none new: the list", false, {}, {"a", "b"}, {}, 1, 0},
             {"all complete: the last", false, {"depot"}, {"a", "b"}, {"a", "b"}, 0, 1},
             {"an empty journal: no row to show", false, {"depot"}, {}, {}, 0, -1}}) {
        SCOPED_TRACE(c.label);
        main->openWindow(InGameWindow::kGameView);
        WKavdex::resetForTests();
        // A row that none of the cases expects, so a selection that was never written would be
        // noticed.
        WKavdex::remembered().selectedEntry = 9;
        world->multiplayer = c.multiplayer ? 1 : 0;
        campaign.openedMissions.assign(c.revealed.begin(), c.revealed.end());
        campaign.journalMissions.assign(c.journal.begin(), c.journal.end());
        campaign.completedMissions.assign(c.completed.begin(), c.completed.end());
        main->openKavdexCampaign(0, 0);
        if (c.listShown < 0) {
            EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
            EXPECT_EQ(campaign.openedMissions.size(), c.revealed.size()) << "nothing revealed";
            continue;
        }
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kWristComputer);
        EXPECT_TRUE(campaign.openedMissions.empty()) << "every new mission is revealed once";
        EXPECT_EQ(WKavdex::remembered().page, 1) << "the briefings";
        EXPECT_EQ(WKavdex::remembered().showingList, c.listShown);
        EXPECT_EQ(WKavdex::remembered().selectedEntry, c.selected);
    }
    world->multiplayer = 0;
    theCampaign = previous;
}

// Follows one briefing through its files. The opened name mission01 finds the campaign mission
// Mission01 despite the different case, its mission file's header names the speech file, and the
// text there is added to the journal. The journal keeps the spelling from the opened list.
TEST_F(GameMainEventsTest, aRevealedMissionsBriefingJoinsTheJournalAndIsTheEntryShown) {
    testsupport::TempDrive drive;
    fileManager().setSearchPath(String(drive.path().string().c_str()));
    // Dictionaries read through a replaceable opener. It is pointed at the file manager, whose
    // search path is now the temporary drive, and the previous opener is put back at the end.
    const Dictionary::FileOpener previousOpener =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    SaveHeader header;
    header.speechFile = "texts/m1.txt";
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    ASSERT_TRUE(header.write(out));
    // The length is passed explicitly so that a zero byte in the header does not cut the file
    // short.
    drive.write("missions/m1.sav", std::string(file->text().c_str(), file->text().length()));
    drive.write("texts/m1.txt", "MISSION_01_BRIEF = \"Go north.\"\n");

    Campaign campaign;
    Campaign* previous = theCampaign;
    theCampaign = &campaign;
    campaign.coreMissions.resize(1);
    campaign.coreMissions[0].name = "Mission01";
    campaign.coreMissions[0].missionFile = "missions/m1.sav";
    // Missions and briefings are parallel lists, so both start with one entry. That entry is
    // already completed, which makes the new mission in row 1 the first open one.
    campaign.journalMissions = {String("done")};
    campaign.journalBriefings = {String("Old news.")};
    campaign.completedMissions = {String("done")};
    campaign.openedMissions = {String("mission01")};
    campaign.missionKind = MissionKindRandomEncounter;
    main->openKavdexCampaign(0, 0);
    EXPECT_EQ(campaign.journalMissions, (std::vector<String>{String("done"), String("mission01")}));
    EXPECT_EQ(campaign.journalBriefings.back(), String("Go north."));
    EXPECT_EQ(WKavdex::remembered().showingList, 0) << "one new mission: its entry";
    EXPECT_EQ(WKavdex::remembered().selectedEntry, 1) << "the first open mission is the new one";
    theCampaign = previous;
    Dictionary::setFileOpener(previousOpener);
}

// The first living member in squad order decides, not simply the first member. With a dead man
// first and a living woman second the picture is the woman's.
TEST_F(GameMainEventsTest, theEndPictureFollowsTheSexOfTheViewersFirstLivingMember) {
    world->multiplayer = 1;
    auto* first = worldtest::TestUnit::create<SexedTestUnit>(Vector3(14.0f, 0.0f, 10.0f));
    auto* second = worldtest::TestUnit::create<SexedTestUnit>(Vector3(16.0f, 0.0f, 10.0f));
    // Removes the fixture's own unit, which would otherwise stand first in the squad and decide
    // every case.
    world->players[1].squad.clear();
    worldtest::give(*world, first, 1);
    worldtest::give(*world, second, 1);
    struct PictureCase {
        const char* label;
        bool firstMale, firstAlive, secondMale;
        bool malePicture;
    };
    for (const PictureCase& c : std::vector<PictureCase>{{"a man first", true, true, false, true},
                                                         {"a woman first", false, true, true, false},
                                                         {"the first dead, a woman next", true, false, false, false},
                                                         {"the first dead, a man next", false, false, true, true}}) {
        SCOPED_TRACE(c.label);
        // The timer and the outcome outlast a round, so both are reset before onMissionEnd runs
        // again. Otherwise the answer of one case could pass for that of the next.
        controls::stopTimer(main->endGameTimer);
        missionOutcome() = MissionOutcome();
        first->male = c.firstMale;
        first->alive = c.firstAlive;
        second->male = c.secondMale;
        main->onMissionEnd();
        EXPECT_EQ(missionOutcome().leaderIsMale, c.malePicture);
    }
    controls::stopTimer(main->endGameTimer);
    missionOutcome() = MissionOutcome();
    world->multiplayer = 0;
}

// In multiplayer the factory must not even be called, which the still empty handle shows. Outside
// it, the recruiter's handle has to reach the factory unchanged.
TEST_F(GameMainEventsTest, theRecruitScreenOpensForItsRecruiterOutsideMultiplayer) {
    EntityHandle shownFor;
    inGameScreenFactories().recruit = [&](WWindow* parent, Client&, WGameWorld*, EntityHandle recruiter) {
        shownFor = recruiter;
        return new WWindow(parent, Rect(0, 0, 100, 100));
    };
    world->multiplayer = 1;
    main->openRecruit(0, other->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    EXPECT_TRUE(shownFor.isNull());
    world->multiplayer = 0;
    main->openRecruit(0, other->getHandle());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kRecruit);
    EXPECT_EQ(shownFor, other->getHandle());
}

// Three conditions must hold together: the entity is the viewer's, the text is not empty, and the
// kind is not above the message flow. With a flow of 2, kind 2 is shown and kind 3 is dropped.
TEST_F(GameMainEventsTest, entityMessagesOfTheViewersEntitiesWithinTheMessageFlowGoToTheBar) {
    // The options are shared by the whole process, so the old flow is kept here and written back
    // at the end.
    const std::int32_t flow = Options::instance().messageFlow;
    Options::instance().messageFlow = 2;
    struct MessageCase {
        const char* text;
        bool viewersEntity;
        std::int32_t kind;
        bool shown;
    };
    for (const MessageCase& c : std::vector<MessageCase>{{"hit for 5", true, 2, true},
                                                         {"missed", true, 3, false},
                                                         {"their hit", false, 1, false},
                                                         {"", true, 1, false}}) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> before = barLines();
        main->showEntityMessage(c.viewersEntity ? unit->getHandle() : other->getHandle(), String(c.text), c.kind, 5,
                                0xFFFF0000u);
        const std::vector<std::string> after = barLines();
        // Stops here on a wrong count, so that the last line is read only when a line was really
        // added.
        ASSERT_EQ(after.size(), before.size() + (c.shown ? 1 : 0));
        if (c.shown) {
            EXPECT_EQ(after.back(), c.text);
        }
    }
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "no box for a message";
    Options::instance().messageFlow = flow;
}

// A title of *** or an empty one is left out, and any other title stands above the text with a
// blank line between them. textPopupClosed tells the trigger when the player has finished reading:
// it must stay false while the tutor is open and turn true as soon as it closes, before the window
// is deleted.
TEST_F(GameMainEventsTest, textPopupsShowInTheTutorUnderTheirTitleAndAreReadUntilClosed) {
    struct PopupCase {
        const char* title;
        const char* shown;
    };
    for (const PopupCase& c : std::vector<PopupCase>{
             {"***", "The gate is open."}, {"", "The gate is open."}, {"Gate", "Gate\n\nThe gate is open."}}) {
        SCOPED_TRACE(c.title);
        // Cleared by hand, since the flag is still true from the popup closed in the round before.
        textPopupClosed() = false;
        EXPECT_TRUE(main->showTextPopup(String(c.title), String("The gate is open.")));
        ASSERT_NE(WTutor::openTutor(), nullptr);
        EXPECT_STREQ(WTutor::openTutor()->text().c_str(), c.shown);
        EXPECT_FALSE(textPopupClosed()) << "the trigger waits until it is read";
        EXPECT_TRUE(world->dataEntryTitles.empty()) << "the trigger files the entry, not the window";
        // Read before the next: a text that comes while one is open waits its turn.
        WTutor::openTutor()->close(16);
        EXPECT_TRUE(textPopupClosed()) << "closed: read";
        manager.flushDeletes();
    }

    // A held key's repeats do not close it; Return, Escape, Space or the done button do.
    struct CloseCase {
        const char* label;
        std::function<void(WTutor&)> answer;
        bool closes;
    };
    for (const CloseCase& c : std::vector<CloseCase>{
             {"a repeat", [](WTutor& t) { t.onKeyPress(WTutor::kReturnKey, 0, keymod::kAutoRepeat); }, false},
             {"another key", [](WTutor& t) { t.onKeyPress(25, 0, 0); }, false},
             {"return", [](WTutor& t) { t.onKeyPress(WTutor::kReturnKey, 0, 0); }, true},
             {"escape", [](WTutor& t) { t.onKeyPress(WTutor::kEscapeKey, 0, 0); }, true},
             {"space", [](WTutor& t) { t.onKeyPress(WTutor::kSpaceKey, ' ', 0); }, true},
             {"done", [](WTutor& t) { t.onDone(nullptr); }, true}}) {
        SCOPED_TRACE(c.label);
        textPopupClosed() = false;
        main->showTextPopup(String("***"), String("Read me."));
        c.answer(*WTutor::openTutor());
        // openTutor must already answer null here, although the window itself is deleted only by
        // flushDeletes.
        EXPECT_EQ(WTutor::openTutor() == nullptr, c.closes);
        EXPECT_EQ(textPopupClosed(), c.closes);
        // Some answers leave the tutor open on purpose. It is closed here because the next case's
        // text would otherwise wait behind it instead of opening.
        if (WTutor* left = WTutor::openTutor()) left->close(16);
        manager.flushDeletes();
    }
}

// Both calls that must stay silent come before the first check, so one empty search for a voice
// covers them. The viewer's call then has to produce a voice with the same file name that plays
// once, without looping.
TEST_F(GameMainEventsTest, aPlayersSoundPlaysOnlyForTheViewer) {
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    soundCache().clear();
    // Uses the headless sound output and starts from an empty cache, so voices can be inspected
    // without a sound device.
    platform::headlessSound().reset();
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    const String sound("sound/game/BUTN_Text.wav");
    main->playPlayerSound(&world->players[2], sound);
    main->playPlayerSound(nullptr, sound);
    EXPECT_EQ(soundManager().findVoice(-1), nullptr) << "another player's sound, or nobody's";
    main->playPlayerSound(&world->players[1], sound);
    const Voice* voice = soundManager().findVoice(-1);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->fileName, sound);
    EXPECT_FALSE(voice->loop);
    // The sound manager is shared, so it is shut down and its test settings are dropped before
    // other tests use it.
    soundManager().uninit();
    soundManager().resetForTests();
}

// A unit raises a level only if its brain is in combat and looks at one of the viewer's
// characters. Its race then picks the category and the amount: race 25 adds 5 to category 4, while
// 0 and 45 add 1 to category 7. Races -1 and 46 lie just outside the accepted range and must raise
// nothing.
TEST_F(GameMainEventsTest, hostileFightersAimedAtTheViewersCharactersRaiseTheirRacesMusicCategory) {
    auto* brain = Entity::createOfClass<ThreatTestBrain>(Entity::classType(), true);
    // The unit's combat state and look target are taken from the attached brain, so the test
    // steers both through this object.
    other->attached = brain->getHandle();
    struct ThreatCase {
        const char* label;
        std::int32_t race;
        bool fighting;
        bool atTheViewer;
        std::int32_t category;  // -1: nothing rises
        float level;
    };
    for (const ThreatCase& c : std::vector<ThreatCase>{{"race 25 in combat", 25, true, true, 4, 5.0f},
                                                       {"race 0 in combat", 0, true, true, 7, 1.0f},
                                                       {"race 45 in combat", 45, true, true, 7, 1.0f},
                                                       {"race -1", -1, true, true, -1, 0.0f},
                                                       {"race 46", 46, true, true, -1, 0.0f},
                                                       {"not in combat", 25, false, true, -1, 0.0f},
                                                       {"aimed at another player", 25, true, false, -1, 0.0f}}) {
        SCOPED_TRACE(c.label);
        // Starts from levels that are not zero, to prove that an update clears the old values
        // instead of adding to them.
        world->threatLevels.fill(3.0f);
        other->attributes.traits[Traits::Race] = c.race;
        brain->fighting = c.fighting;
        brain->target = c.atTheViewer ? unit->getHandle() : other->getHandle();
        main->updateThreatLevels();
        for (std::size_t category = 0; category < world->threatLevels.size(); ++category) {
            // The index is cast to a signed type so that -1 matches no category. Every level is
            // then expected to be 0.
            const float expected = static_cast<std::int32_t>(category) == c.category ? c.level : 0.0f;
            EXPECT_FLOAT_EQ(world->threatLevels[category], expected) << "category " << category;
        }
    }
}

/// The music the World asks for, recorded; nothing else plays.
class BattleMusicOutput : public AmbientSoundOutput {
public:
    // Installs itself for its own lifetime and puts the previous output back in the destructor, so
    // the object must live as long as the world may ask for music.
    BattleMusicOutput() { previous_ = setAmbientSoundOutput(this); }
    ~BattleMusicOutput() override { setAmbientSoundOutput(previous_); }
    void play(std::int32_t, const String&, bool, std::int32_t) override {}
    bool isPlaying(std::int32_t) override { return false; }
    void playMusic(const String& name, std::int32_t, std::int32_t) override { tracks.emplace_back(name.c_str()); }
    void stopMusic(bool) override {}
    // Music counts as playing from the first request on, and stopMusic does not change that.
    bool isMusicPlaying() override { return !tracks.empty(); }
    std::int32_t getMusicPosition() override { return 0; }
    bool isRandomMp3On() override { return false; }
    bool musicAvailable() override { return true; }
    std::vector<std::string> tracks;

private:
    AmbientSoundOutput* previous_;
};

// The same world is updated twice and only the brain's fighting flag changes in between, so the
// battle track and the change of state from 0 to 1 can be put down to the fight. Category 4 is the
// one that race 25 raises.
TEST_F(GameMainEventsTest, aFighterOfRace25InCombatWithTheViewersCharacterStartsItsCategorysBattleMusic) {
    // The mission music state is global. It is reset here and again at the end, so that neither
    // earlier tests nor this one influence what is played next.
    resetMissionMusicState();
    BattleMusicOutput output;
    auto* brain = Entity::createOfClass<ThreatTestBrain>(Entity::classType(), true);
    other->attached = brain->getHandle();
    other->attributes.traits[Traits::Race] = 25;
    brain->target = unit->getHandle();
    brain->fighting = false;
    const std::string battle = battleMusicLoop(4);
    world->updateMusic();
    // Counts the battle track alone, because the mission may rightly have asked for other music by
    // now.
    EXPECT_EQ(std::count(output.tracks.begin(), output.tracks.end(), battle), 0) << "no fight, no battle music";
    EXPECT_EQ(world->battleMusicState, 0);
    brain->fighting = true;
    world->updateMusic();
    ASSERT_FALSE(output.tracks.empty());
    EXPECT_EQ(output.tracks.back(), battle);
    EXPECT_EQ(world->battleMusicState, 1);
    resetMissionMusicState();
}

// Each operation runs for the viewer, for another player and for none, and its function reports
// whether it had an effect. The three runs share one window, so every function first brings about
// the state it needs. Most operations act for the viewer alone. focusEntity also accepts no
// player, and isEntityOnScreen answers true for another player even when the entity is far out of
// view.
TEST_F(GameMainEventsTest, theOperationsThatNameAPlayerOrAnEntityActForTheViewerOrAsTheyAllowForNone) {
    select(true);
    // centreViewOn does nothing in a joined game, so the game has to be a hosted one for its row
    // to hold.
    client.localGame = true;
    const Vector3 far(500.0f, 0.0f, 500.0f);
    struct PlayerCase {
        const char* operation;
        bool forViewer, forOther, forNone;
        std::function<bool(WGameMain&, Player*)> acts;
    };
    const std::vector<PlayerCase> cases{
        {"centreViewOn", true, false, false,
         [&](WGameMain& window, Player* player) {
             window.worldView->centreOn(Vector3(100.0f, 0.0f, 100.0f));
             window.centreViewOn(player, far);
             // The view starts at 100 and is sent to 500, so a centre beyond 400 can only mean
             // that the call moved it.
             return window.worldView->viewCentre().x > 400.0f;
         }},
        {"focusEntity", true, false, true,
         [&](WGameMain& window, Player* player) {
             // Far from the unit, so that focusing on it has a distance to glide over.
             window.worldView->centreOn(far);
             window.focusEntity(player, unit->getHandle());
             return window.worldView->isGliding();
         }},
        {"openSquadEquip", true, false, false,
         [](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kGameView);
             window.openSquadEquip(player);
             return window.currentWindowId() == InGameWindow::kSquadEquip;
         }},
        {"closeGameWindows", true, false, false,
         [](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kSkillChooser);
             window.closeGameWindows(player);
             return window.currentWindowId() == InGameWindow::kGameView;
         }},
        {"isEntityOnScreen (answers true)", false, true, false,
         [&](WGameMain& window, Player* player) {
             // The unit is out of view from here, so a true answer cannot come from its real
             // position.
             window.worldView->centreOn(far);
             return window.isEntityOnScreen(player, unit->getHandle());
         }},
        // The operations naming an entity act for the viewer's own; "no
        // player" stands for a handle that no longer resolves.
        {"openLoot", true, false, false,
         [&](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kGameView);
             window.openLoot(memberOf(player), other->getHandle());
             return window.currentWindowId() == InGameWindow::kLoot;
         }},
        {"openSteal", true, false, false,
         [&](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kGameView);
             window.openSteal(memberOf(player), other->getHandle());
             return window.currentWindowId() == InGameWindow::kSteal;
         }},
        {"openBarter", true, false, false,
         [&](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kGameView);
             window.openBarter(memberOf(player), other->getHandle());
             return window.currentWindowId() == InGameWindow::kBarter;
         }},
        {"openGamble", true, false, false,
         [&](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kGameView);
             window.openGamble(memberOf(player), other->getHandle());
             return window.currentWindowId() == InGameWindow::kGamble;
         }},
        {"requestItemQuantity", true, false, false,
         [&](WGameMain& window, Player* player) {
             window.openWindow(InGameWindow::kGameView);
             // The player types 1 on the count keypad.
             window.askMoveCount = [](EntityHandle, EntityHandle) { return 1; };
             // Taken after the return to the game view, so that a command queued by leaving the
             // previous screen is not counted.
             const std::size_t before = client.commandQueue().size();
             window.requestItemQuantity(memberOf(player), other->getHandle());
             // The request alone does not queue the move. The count is asked for and the command
             // sent during the tick that follows.
             window.tick();
             return client.commandQueue().size() == before + 1;
         }},
        {"showEntityMessage", true, false, false,
         [&](WGameMain& window, Player* player) {
             // Compares the number of lines before and after, because the bar keeps the messages
             // of earlier runs.
             const std::size_t before = barLines().size();
             window.showEntityMessage(memberOf(player), String("a message"), 0, 0, 0u);
             return barLines().size() == before + 1;
         }},
    };
    for (const PlayerCase& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.acts(*main, &world->players[1]), c.forViewer) << "the viewer";
        EXPECT_EQ(c.acts(*main, &world->players[2]), c.forOther) << "another player";
        EXPECT_EQ(c.acts(*main, nullptr), c.forNone) << "no player";
    }
    main->openWindow(InGameWindow::kGameView);
    client.localGame = false;
}

}  // namespace
