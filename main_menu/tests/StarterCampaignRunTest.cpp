// The starter campaign played through the front end on a memory screen, as
// -save starts it: a campaign saved game of ours shows the world map; a click
// on the party at the outpost enters the outpost's mission through the client
// and the carried squad spawns at its first-visit point; walked onto the exit
// grid, the squad leaves for the world map, the outpost visited and its saved
// state in the temporary folder; a second click enters that state again at its
// "Revisit" point, the outpost's medical kit still where it was. Away from
// the places a click enters a landscape, and its edge leads back. Unwatched
// (headless or under CI) the world map shows for the title menu's frames and
// is left; a quit on it ends the campaign. A quick save made on the way
// restarts through loadSavedGame where and when it was made. New Campaign on
// the single-player menu plays the outpost with the chosen premade character
// and comes to the world map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/CommandLine.h"
#include "common/FrontEndState.h"
#include "common/MissionOutcome.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "data/generators/art/SkirmishArt.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/entities/StarterRecruits.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/file/LogStream.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/Attack.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/WEndCombat.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WMovieWindow.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WTutor.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/StartingKit.h"
#include "main_menu/WCharacterSelection.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/WSingleMain.h"
#include "main_menu/WatchedMission.h"
#include "main_menu/recruit/WSingleRecruit.h"
#include "main_menu/tests/CampaignRunFixture.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/os/Os.h"
#include "script/TaggedEntities.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempDrive.h"
#include "tests/support/gui/ScreenDriver.h"

namespace {

/// Every loop of the run together stops here: a run that never gets back fails, not hangs.
constexpr int kMostCampaignFrames = 6000;
constexpr const char* kCampaignSavePath = "/c:/starter_campaign.sav";
const char* const kSquadNames[] = {"scout", "medic"};
constexpr std::int64_t kSavedCampaignClockMs = campaignrun::kSavedClockMs;
/// Game time a mission may run past its first or last look: a minute.
constexpr std::int64_t kClockSlackMs = 60000;

using CampaignRunLoop = campaignrun::RunLoop;
using campaignrun::clickMapPoint;
using campaignrun::openCampaignWindow;
using campaignrun::readAndCloseNote;
using campaignrun::squadMembers;

/// A click on the party where the world map draws it.
void clickParty(WWindowManager& manager, WCampaignWindow& screen) {
    clickMapPoint(manager, screen, theCampaign->partyX, theCampaign->partyY);
}

/// True when the party stands at the place.
bool partyAt(const CoreMission& place) {
    return std::hypot(theCampaign->partyX - static_cast<float>(place.locX),
                      theCampaign->partyY - static_cast<float>(place.locY)) < 10.0f;
}

/// At the place a click on the party enters it; elsewhere the place is
/// scrolled into the view and clicked, as the player finds it on the map.
void goToPlace(WWindowManager& manager, WCampaignWindow& screen, const CoreMission& place) {
    if (partyAt(place)) {
        clickParty(manager, screen);
        return;
    }
    WWorldWindow& map = *screen.worldView();
    map.setView(static_cast<float>(place.locX) - static_cast<float>(map.width() / 2),
                static_cast<float>(place.locY) - static_cast<float>(map.height() / 2));
    clickMapPoint(manager, screen, static_cast<float>(place.locX), static_cast<float>(place.locY));
}

/// Each idle member of the squad walks to its own point of the row z, three units apart from x on.
void walkSquadToRow(WGameMain& main, const std::vector<Actor*>& members, float x, float z) {
    for (Actor* member : members) {
        x += 3.0f;
        if (!member->actionQueue.empty() || member->isMoving()) continue;
        main.client.queueMoveTo(member->getHandle(), Vector3(x, member->worldPosition().y, z), 0);
    }
}

/// Each idle member of the squad in the ferry walks through the fence's gap,
/// then on to its own point of the north edge.
void walkThroughTheFerrysGap(WGameMain& main, const std::vector<Actor*>& members) {
    float x = 10.0f;
    for (Actor* member : members) {
        x += 3.0f;
        if (!member->actionQueue.empty() || member->isMoving()) continue;
        const float y = member->worldPosition().y;
        const bool south = member->worldPosition().z < 17.0f;
        main.client.queueMoveTo(member->getHandle(), south ? Vector3(15.0f, y, 19.0f) : Vector3(x, y, 30.0f), 0);
    }
}

/// Whether the campaign's win screen shows.
bool winScreenShows(WWindowManager& manager) {
    for (WWindow* top = manager.firstChild(); top != nullptr; top = top->next())
        for (WWindow* child = top; child != nullptr; child = child->firstChild())
            if (auto* end = dynamic_cast<WEndScreen*>(child))
                return end->picture() == imageFormatManager().getImage(String("gui/back/winscreen.jpg"), false).get();
    return false;
}

/// The quick save, once written, moved to the name on the drive.
bool keepQuickSave(testsupport::TempDrive& drive, const std::string& name) {
    if (!drive.exists("quicksave.sav")) return false;
    std::filesystem::copy_file(drive.path() / "quicksave.sav", drive.path() / name,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(drive.path() / "quicksave.sav");
    return true;
}

/// What the run saw on each visit of a place.
struct PlaceVisit {
    std::string missionFile;
    std::int32_t kind = 0;
    std::vector<std::string> names;
    /// Where the members stood when first seen (x, z in world units).
    std::vector<std::pair<float, float>> startedAt;
    bool kitThere = false;
    /// The campaign's date when the party was clicked, the World's when the
    /// squad was first seen and when it was last seen, and the campaign's
    /// when the world map came back.
    std::int64_t clockAtClick = 0;
    std::int64_t worldClockAtStart = 0;
    std::int64_t worldClockAtEnd = 0;
    std::int64_t clockBack = 0;
    bool left = false;

    /// The members' greatest distance from the point when first seen.
    float farthestFrom(float x, float z) const {
        float farthest = 0.0f;
        for (const auto& [atX, atZ] : startedAt) farthest = std::max(farthest, std::hypot(atX - x, atZ - z));
        return farthest;
    }
};

/// A player of the run's frames: plays the mission while one runs, else the
/// world map once it takes input (it ignores input for its first 100 ms).
class FramePlayer {
public:
    virtual ~FramePlayer() = default;

    void operator()() {
        if (readAndCloseNote(windowManager(), noteFrames_)) return;
        if (WGameMain* main = WGameMain::current(); main != nullptr && theWorld != nullptr) {
            playMission(*main);
            return;
        }
        WCampaignWindow* screen = openCampaignWindow();
        if (screen == nullptr) {
            screenFrames_ = 0;
            return;
        }
        if (++screenFrames_ < 10) return;
        playWorldMap(*screen);
    }

protected:
    virtual void playMission(WGameMain& main) = 0;
    virtual void playWorldMap(WCampaignWindow& screen) = 0;
    virtual WWindowManager& windowManager() = 0;

private:
    int screenFrames_ = 0;
    int noteFrames_ = 0;
};

/// The player of the run: clicks the party on the world map, and in the
/// mission walks the squad north to the row of the exit grid; after the
/// visits wanted it leaves the world map.
class CampaignPlayer : public FramePlayer {
public:
    CampaignPlayer(WWindowManager& manager, std::size_t visitsWanted, float exitZ)
        : manager_(manager), visitsWanted_(visitsWanted), exitZ_(exitZ) {}

protected:
    WWindowManager& windowManager() override { return manager_; }

public:
    std::vector<PlaceVisit> visits;
    bool outpostVisited = false;
    std::string outpostFileAfterLeaving;
    /// The campaign's next place, made known by the outpost: marked and named on the world map and listed.
    bool nextPlaceVisited = false;
    std::size_t placesListed = 0;

private:
    void playWorldMap(WCampaignWindow& screen) override {
        if (!visits.empty() && !visits.back().left) {
            visits.back().left = true;
            visits.back().clockBack = theCampaign->gameClock;
            const CoreMission& outpost = theCampaign->coreMissions.front();
            outpostVisited = outpost.state == CoreMission::Visited;
            outpostFileAfterLeaving = outpost.missionFile.c_str();
            const CoreMission* next = theCampaign->findCoreMission(String(campaignmissiongen::kNextLocationKey));
            nextPlaceVisited = next != nullptr && next->state == CoreMission::Visited;
            placesListed = screen.missionList()->items().size();
        }
        if (visits.size() == visitsWanted_) {
            screen.close(WCampaignWindow::kLeave);
            return;
        }
        clockAtClick_ = theCampaign->gameClock;
        clickParty(manager_, screen);
    }

    void playMission(WGameMain& main) override {
        const std::vector<Actor*> members = squadMembers();
        if (theWorld->tickCount < 2 || members.empty()) return;
        if (visits.empty() || visits.back().left) {
            PlaceVisit& visit = visits.emplace_back();
            visit.missionFile = theCampaign->currentMissionFile.c_str();
            visit.kind = theCampaign->missionKind;
            for (Actor* member : members) {
                visit.names.push_back(member->displayName.c_str());
                visit.startedAt.emplace_back(member->worldPosition().x, member->worldPosition().z);
            }
            visit.kitThere = !taggedEntities(String(campaignmissiongen::kOutpostKitTag)).empty();
            visit.clockAtClick = clockAtClick_;
            visit.worldClockAtStart = theWorld->gameClock;
        }
        visits.back().worldClockAtEnd = theWorld->gameClock;
        // Orders every half second of game time: each idle member walks north to the exit's row.
        if (theWorld->tickCount == lastOrderTick_ || theWorld->tickCount % 8 != 0) return;
        lastOrderTick_ = theWorld->tickCount;
        walkSquadToRow(main, members, 10.0f, exitZ_);
    }

    WWindowManager& manager_;
    std::size_t visitsWanted_;
    float exitZ_;
    std::int64_t clockAtClick_ = 0;
    std::int32_t lastOrderTick_ = -1;
};

class StarterCampaignRunTest : public campaignrun::CampaignRunSetUp {
protected:
    StarterCampaignRunTest() {
        loop.mostFrames = kMostCampaignFrames;
        // Drawn only where a run asks: most runs meet no film.
        loop.draws = false;
    }

    /// A new campaign from the single-player menu, started with the first
    /// premade character as Select takes it, run to its end; the menus it
    /// ends on, or null when the selection did not show.
    WMenuManager* playNewCampaign() {
        auto* menus = new WMenuManager(&manager);
        auto* single = new WSingleMain(menus);
        single->onNewCampaign(nullptr);
        manager.flushDeletes();
        auto* selection = dynamic_cast<WCharacterSelection*>(menus->screen());
        if (selection == nullptr) return nullptr;
        selection->startCampaign(nullptr);
        return menus;
    }

    /// A member the saved campaign carries: made from the template, named
    /// when a name is given, with the kit a new campaign gives or not.
    struct Carried {
        std::string templatePath;
        const char* name = nullptr;
        bool startingKit = false;
    };

    /// The starter campaign carrying the members, its party at the outpost or
    /// at the point when one is given, at the clock, saved as a campaign game.
    bool writeCampaignSave(const std::vector<Carried>& members, const Point* party, std::int64_t clock) {
        if (!campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false)) return false;
        const CoreMission& outpost = campaign.coreMissions.front();
        campaign.partyX = static_cast<float>(party != nullptr ? party->x : outpost.locX);
        campaign.partyY = static_cast<float>(party != nullptr ? party->y : outpost.locY);
        campaign.currentMissionFile = String();
        campaign.gameClock = clock;
        {
            const menutest::RunWorld making;
            for (const Carried& carried : members) {
                auto* member = skirmishgen::fromTemplate<Actor>(carried.templatePath.c_str());
                if (member == nullptr) return false;
                if (carried.name != nullptr) member->displayName = carried.name;
                member->playerIndex = campaignmissiongen::kSquadPlayer;
                if (carried.startingKit) giveStartingKit(member->getHandle());
                campaign.storeCarriedEntity(member->getHandle());
            }
        }
        SaveHeader header;
        header.campaignSave = 1;
        const bool saved = campaign.saveGame(String(kCampaignSavePath), nullptr, header, nullptr, false);
        campaign.clear();
        return saved && campaign.isEmpty();
    }

    /// The starter campaign with two carried members, its party at the outpost, saved as a campaign game.
    /// The party stands at the outpost, or at the point when one is given.
    bool writeStarterSave(const Point* party = nullptr) {
        return writeStarterSave(std::vector<const char*>(std::begin(kSquadNames), std::end(kSquadNames)), party);
    }
    bool writeStarterSave(const std::vector<const char*>& names, const Point* party = nullptr) {
        std::vector<Carried> members;
        for (const char* name : names) members.push_back({startertemplates::kHumanCharacter, name, false});
        return writeCampaignSave(members, party, kSavedCampaignClockMs);
    }

    /// The start squad: the first premade with the new campaign's kit, then
    /// recruits in the table's order, as many as make the count.
    static std::vector<Carried> startSquad(std::size_t count) {
        std::vector<Carried> members = {{starterrecruits::premadePath(starterrecruits::kPremades[0]), nullptr, true}};
        for (std::size_t i = 0; i + 1 < count && i < std::size(starterrecruits::kRecruits); ++i)
            members.push_back({starterrecruits::templatePath(starterrecruits::kRecruits[i]), nullptr, false});
        return members;
    }

    /// The start squad of the count saved on the world map at the outpost, so that a click on the party goes in.
    bool writeStartSquadAtOutpost(std::size_t count) {
        return writeCampaignSave(startSquad(count), nullptr, kSavedCampaignClockMs);
    }

    /// The start squad a new game has after the outpost (its leader and the first two recruits)
    /// saved as a campaign game on the world map, the party in the fields away from every place, at the clock.
    bool writeStartSquadSave(std::int64_t clock) {
        const Point fields(300, 420);
        return writeCampaignSave(startSquad(3), &fields, clock);
    }

    /// The saved game loaded from the front end's menus as a player loads it,
    /// in a World of its own, and played by the loop to its end; the menus it
    /// ends on are closed in that World when asked. The loop's player goes with the run.
    void playSave(const char* path, bool closeMenus = false) {
        {
            const menutest::RunWorld run;
            auto* menus = new WMenuManager(&manager);
            loadSavedGame(menus, String(path), false, false);
            if (closeMenus) {
                menus->close(0);
                manager.flushDeletes();
            }
        }
        loop.eachFrame = nullptr;
    }

    /// The way into the outpost from the world map: a click on the party.
    std::function<void(WCampaignWindow&)> clickTheParty() {
        return [this](WCampaignWindow& screen) { clickParty(manager, screen); };
    }

    /// The world map's part of a run: left once the run is back from its
    /// mission, else at its tenth frame (it takes no input in its first
    /// 100 ms) gone into by the way given. False while no world map shows.
    bool onTheWorldMap(int& frames, bool back, const std::function<void(WCampaignWindow&)>& goIn) {
        WCampaignWindow* screen = openCampaignWindow();
        if (screen == nullptr) return false;
        if (back)
            screen->close(WCampaignWindow::kLeave);
        else if (++frames == 10)
            goIn(*screen);
        return true;
    }

    /// The state checksum of each tick of an unwatched run, and whether it saved.
    struct UnwatchedRun {
        std::map<std::int32_t, std::uint32_t> checksums;
        bool saved = false;
    };

    /// The program's own unwatched start of the world map save (the party at
    /// the outpost goes in), run for the ticks; the campaign is saved at the
    /// tick to the path.
    UnwatchedRun runUnwatchedSavingAt(std::int32_t ticks, std::int32_t saveTick, const char* savePath) {
        display->shown = false;
        startState().startSavePath = kCampaignSavePath;
        startState().headlessTicks = ticks;
        startState().headlessTicksGiven = true;
        UnwatchedRun unwatched;
        setFrontEndFrameHookForTests([&](Client& client) {
            unwatched.checksums.emplace(theWorld->tickCount, theWorld->stateChecksum());
            if (unwatched.saved || theWorld->tickCount != saveTick) return;
            SaveHeader header;
            header.campaignSave = 1;
            unwatched.saved = theCampaign->saveGame(String(savePath), nullptr, header, &client, false);
        });
        {
            const menutest::RunWorld run;
            runFrontEnd(&manager);
        }
        setFrontEndFrameHookForTests({});
        return unwatched;
    }
};

TEST_F(StarterCampaignRunTest, theOutpostIsEnteredLeftByItsExitAndRevisitedAtItsRevisitPoint) {
    ASSERT_TRUE(writeStarterSave());
    CampaignPlayer player(manager, 2, 30.0f);
    loop.eachFrame = std::ref(player);
    playSave(kCampaignSavePath);
    ASSERT_LT(loop.frames, kMostCampaignFrames) << "the run never came back to the world map";
    ASSERT_EQ(player.visits.size(), 2u);

    const PlaceVisit& first = player.visits[0];
    EXPECT_EQ(first.missionFile, campaignmissiongen::missionPath(0));
    EXPECT_EQ(first.kind, MissionKindCore);
    EXPECT_EQ(first.names, (std::vector<std::string>{kSquadNames[0], kSquadNames[1]})) << "the carried squad";
    EXPECT_LT(first.farthestFrom(campaignmissiongen::kFirstVisitX, campaignmissiongen::kFirstVisitZ), 5.0f)
        << "spawned at the first-visit point";
    EXPECT_TRUE(first.kitThere);
    EXPECT_TRUE(first.left);
    // The date goes into the mission and comes back with the time spent there,
    // plus the step of building the world map again.
    EXPECT_GE(first.clockAtClick, kSavedCampaignClockMs);
    EXPECT_GE(first.worldClockAtStart, first.clockAtClick);
    EXPECT_LT(first.worldClockAtStart, first.clockAtClick + kClockSlackMs) << "the mission goes on from the date";
    EXPECT_GT(first.worldClockAtEnd, first.worldClockAtStart);
    EXPECT_GE(first.clockBack, first.worldClockAtEnd + WCampaignWindow::kDateStepMs);
    EXPECT_LT(first.clockBack, first.worldClockAtEnd + WCampaignWindow::kDateStepMs + kClockSlackMs)
        << "the mission's time comes back";

    EXPECT_TRUE(player.outpostVisited);
    EXPECT_TRUE(player.nextPlaceVisited) << "the outpost makes the ferry known";
    EXPECT_EQ(player.placesListed, 2u) << "the outpost and the ferry in the location list";
    EXPECT_EQ(player.outpostFileAfterLeaving, "/c:/$$current$$/outpost.sav");
    EXPECT_TRUE(driveC.exists("$$current$$/outpost.sav")) << "the left mission's save in the temporary folder";

    const PlaceVisit& second = player.visits[1];
    EXPECT_EQ(second.missionFile, "/c:/$$current$$/outpost.sav") << "the saved state, not the mission file";
    EXPECT_EQ(second.names, first.names);
    EXPECT_LT(second.farthestFrom(campaignmissiongen::kRevisitX, campaignmissiongen::kRevisitZ), 5.0f)
        << "spawned at the Revisit point";
    EXPECT_TRUE(second.kitThere) << "what the squad left stays";
    EXPECT_TRUE(campaign.isEmpty()) << "leaving the world map ends the campaign";
}

/// The squad's formation option as it was, given back when the test ends.
class FormationKept {
public:
    FormationKept() : saved_(Options::instance().formationMode) {}
    ~FormationKept() { Options::instance().formationMode = saved_; }
    FormationKept(const FormationKept&) = delete;
    FormationKept& operator=(const FormationKept&) = delete;

private:
    std::int32_t saved_;
};

/// What a squad of six did in the outpost, as a player plays it: Return
/// starts turn mode, Shift+Space ends the squad's turn and, when the turn has
/// come back, Return again (END COMBAT) ends turn mode; then the whole squad
/// is selected and sent with one click, in formation, to the middle of the
/// exit edge.
struct SixAtTheExit {
    bool enteredTurnMode = false;
    bool leftTurnMode = false;
    float endedTurnAt = -1.0f;
    bool turnCameBack = false;
    bool sentToExit = false;
    std::size_t members = 0;
    std::size_t mostOnExit = 0;
    bool worldMapReached = false;
    std::int32_t tick = 0;
    std::int64_t steps = 0;
};

TEST_F(StarterCampaignRunTest, aSquadOfSixEntersAndLeavesTurnModeThenLeavesOverTheExitForTheWorldMap) {
    const std::vector<const char*> six = {"scout", "medic", "gunner", "sniper", "runner", "cook"};
    ASSERT_TRUE(writeStarterSave(six));
    const FormationKept formationKept;
    Options::instance().formationMode = 1;
    SixAtTheExit run;
    int worldMapFrames = 0;
    loop.eachFrame = [&] {
        // Back from the outpost: the run is over. Before it, a click on the party goes in.
        if (onTheWorldMap(worldMapFrames, run.members > 0, clickTheParty())) {
            run.worldMapReached = run.members > 0;
            return;
        }
        WGameMain* main = WGameMain::current();
        if (main == nullptr || theWorld == nullptr || theWorld->tickCount < 4) return;
        const std::vector<Actor*> members = squadMembers();
        run.members = std::max(run.members, members.size());
        run.tick = theWorld->tickCount;
        run.steps = theWorld->tally.count(MissionEvent::PathStep);
        std::size_t onExit = 0;
        for (Actor* member : members) onExit += theWorld->isEntityObstructed(member->getHandle()) ? 1 : 0;
        run.mostOnExit = std::max(run.mostOnExit, onExit);

        if (theWorld->tickCount % 4 != 0) return;
        if (!run.enteredTurnMode) {
            if (theWorld->turnMode != 0) {
                run.enteredTurnMode = true;
            } else {
                main->runKeyAction(String("shout/toggleTurnBased"));
            }
            return;
        }
        if (!run.leftTurnMode) {
            if (theWorld->turnMode == 0) {
                run.leftTurnMode = true;
                return;
            }
            if (!main->client.isLocalPlayer(theWorld->currentTurnPlayer())) return;
            const float turnStart = theWorld->turnGroups[theWorld->currentTurnGroup].turnStartTime;
            if (run.endedTurnAt < 0.0f) {
                // END TURN first: the recruiter's side, with nothing to do, hands the turn back.
                run.endedTurnAt = turnStart;
                main->runKeyAction(String("squadEndTurn"));
            } else if (turnStart > run.endedTurnAt) {
                run.turnCameBack = true;
                main->runKeyAction(String("shout/toggleTurnBased"));
            }
            return;
        }
        if (run.sentToExit || theWorld->exitGridsOn == 0 || members.empty()) return;
        main->runKeyAction(String("selectAll"));
        const float ground = members.front()->worldPosition().y;
        run.sentToExit = main->worldView->orderGroupMove(Vector3(16.0f, ground, 30.0f), 0);
    };
    playSave(kCampaignSavePath);
    EXPECT_EQ(run.members, six.size());
    EXPECT_TRUE(run.enteredTurnMode);
    EXPECT_TRUE(run.turnCameBack) << "the other side's turn ended; tick " << run.tick;
    EXPECT_TRUE(run.leftTurnMode) << "END COMBAT with nobody hostile about; tick " << run.tick;
    EXPECT_TRUE(run.sentToExit);
    EXPECT_GE(run.mostOnExit, 1u) << "the first members stood on the exit";
    EXPECT_TRUE(run.worldMapReached) << "the six left together";
    EXPECT_LT(loop.frames, kMostCampaignFrames);
    EXPECT_GT(run.steps, 0) << "the summary counts the squad's steps";
}

// The start squad, all selected, sent with one order onto the outpost's exit
// band: to its west end and corner, past the recruiter who stands between the
// squad's arrival and the road north, and to its middle past the shed's
// corner. Members held up behind a bystander or a mate used to wait there for
// good, and the squad never left; every member now walks round and the squad
// leaves for the world map.
TEST_F(StarterCampaignRunTest, theStartSquadSentOntoTheExitLeavesWholeWhereverTheBandIsClicked) {
    struct Order {
        std::size_t members;
        std::int32_t formation;
        Vector3 point;
    } const orders[] = {
        {3, 0, Vector3(2.0f, 0.0f, 30.0f)},  {3, 1, Vector3(2.0f, 0.0f, 30.0f)}, {3, 0, Vector3(1.0f, 0.0f, 31.5f)},
        {5, 0, Vector3(2.0f, 0.0f, 30.0f)},  {5, 1, Vector3(1.0f, 0.0f, 31.5f)}, {5, 1, Vector3(16.0f, 0.0f, 31.8f)},
        {5, 0, Vector3(30.0f, 0.0f, 30.0f)},
    };
    constexpr std::int32_t kMostTicks = 600;  // a minute of the game's time
    const FormationKept formationKept;
    for (const Order& order : orders) {
        const std::string name = std::to_string(order.members) + " members, formation " +
                                 std::to_string(order.formation) + ", to x " +
                                 std::to_string(static_cast<int>(order.point.x));
        ASSERT_TRUE(writeStartSquadAtOutpost(order.members)) << name;
        Options::instance().formationMode = order.formation;
        std::size_t members = 0;
        bool sent = false, left = false;
        std::int32_t sentAt = 0, tick = 0;
        int worldMapFrames = 0;
        loop.frames = 0;
        loop.quitting = false;
        loop.eachFrame = [&] {
            if (onTheWorldMap(worldMapFrames, sent, clickTheParty())) {
                left = sent;
                return;
            }
            WGameMain* main = WGameMain::current();
            if (main == nullptr || theWorld == nullptr || theWorld->tickCount < 4) return;
            const std::vector<Actor*> squad = squadMembers();
            tick = theWorld->tickCount;
            if (!sent) {
                if (theWorld->exitGridsOn == 0 || squad.empty()) return;
                members = squad.size();
                main->runKeyAction(String("selectAll"));
                const Vector3 point(order.point.x, squad.front()->worldPosition().y, order.point.z);
                sent = main->worldView->orderGroupMove(point, 0);
                sentAt = tick;
            } else if (tick - sentAt > kMostTicks) {
                main->tryClose(16);
                loop.eachFrame = nullptr;
            }
        };
        playSave(kCampaignSavePath);
        EXPECT_EQ(members, order.members) << name;
        EXPECT_TRUE(sent) << name;
        EXPECT_TRUE(left) << name << ": a member never reached the exit; tick " << tick - sentAt << " after the order";
    }
}

/// The game's quit question answered yes while it lives.
class QuitAnsweredYes {
public:
    QuitAnsweredYes() : saved_(WGameMain::quitQuestion()) {
        WGameMain::quitQuestion() = [](WWindow*) { return static_cast<std::int32_t>(qelbox::kYes); };
    }
    ~QuitAnsweredYes() { WGameMain::quitQuestion() = saved_; }
    QuitAnsweredYes(const QuitAnsweredYes&) = delete;
    QuitAnsweredYes& operator=(const QuitAnsweredYes&) = delete;

private:
    std::function<std::int32_t(WWindow*)> saved_;
};

/// How one encounter ended: left is the squad gone over the field's edge.
enum class FightEnd { Won, Lost, Left, Undecided };

const char* fightEndName(FightEnd end) {
    static const char* const kNames[] = {"won", "lost", "left", "undecided"};
    return kNames[static_cast<std::size_t>(end)];
}

/// The point kept off the field's edge band, which would take a member off
/// the field: a player fighting stays on it.
Vector3 insideTheField(Vector3 spot) {
    constexpr float kInside = skirmishart::kGroundSide * 0.25f + 2.0f;
    constexpr float kFieldSide = campaignmissiongen::kLandscapeSize * 0.25f;
    spot.x = std::clamp(spot.x, kInside, kFieldSide - kInside);
    spot.z = std::clamp(spot.z, kInside, kFieldSide - kInside);
    return spot;
}

/// The squad under the computer's control: every second an empty gun is
/// reloaded (or put away when no rounds are left), a member whose arm is
/// crippled fights with the other hand, one too near for its gun steps back, one who cannot hit the nearest enemy
/// standing walks at it, keeping off the field's edge, one who can attacks it. With a list given, only the enemies on
/// it are fought (those the player has found).
void fightNearestEnemies(WGameMain& main, const std::vector<Actor*>& squad,
                         const std::vector<EntityHandle>* among = nullptr) {
    for (Actor* member : squad) {
        if (!member->actionQueue.empty()) continue;
        Entity* nearest = nullptr;
        float nearestDistance = 0.0f;
        for (std::size_t slot = 0; slot < theWorld->players.size(); ++slot) {
            if (slot == static_cast<std::size_t>(campaignmissiongen::kSquadPlayer)) continue;
            for (EntityHandle handle : theWorld->players[slot].squad) {
                Entity* enemy = liveEntity(handle);
                if (enemy == nullptr || !enemy->isAlive()) continue;
                if (among != nullptr && std::find(among->begin(), among->end(), handle) == among->end()) continue;
                const float distance = (enemy->worldPosition() - member->worldPosition()).lengthSquared();
                if (nearest != nullptr && distance >= nearestDistance) continue;
                nearest = enemy;
                nearestDistance = distance;
            }
        }
        if (nearest == nullptr) return;
        Entity* gun = liveEntity(member->getActiveHandSlot());
        const bool empty = gun != nullptr && gun->isWeapon() && !gun->canFire();
        if (gun != nullptr && !gun->isWeapon() && gun->isCollectable())
            // Something else in the hand (the kit's medical kit): into the pack, the fist fights.
            main.client.queueUnequipItem(member->getHandle(), gun->getHandle());
        else if (empty && liveEntity(gun->findAmmo(member->getInventory(false))) != nullptr)
            main.client.queueReload(member->getHandle(), EntityHandle());
        else if (empty)
            // No rounds left: the gun goes into the pack and the member fights bare-handed.
            main.client.queueUnequipItem(member->getHandle(), gun->getHandle());
        else if (const std::uint16_t failures = member->canAttackEntity(nearest->ownHandle, 0).failures;
                 (failures & HitFailure::kWeaponUnusable) != 0 && (failures & HitFailure::kAttackerDisabled) == 0)
            // An arm crippled: the other hand fights.
            main.client.queueSetActiveHand(member->getHandle(), static_cast<std::uint32_t>(member->getOtherHand()));
        else if ((failures & HitFailure::kTooClose) != 0 && (failures & HitFailure::kOutOfRange) == 0) {
            // Too near for the gun: a step back to where it fires.
            Vector3 away = member->worldPosition() - nearest->worldPosition();
            const float length = std::sqrt(away.lengthSquared());
            away = length > 0.1f ? away * (4.0f / length) : Vector3(4.0f, 0.0f, 0.0f);
            main.client.queueMoveTo(member->getHandle(), insideTheField(member->worldPosition() + away), 0);
        } else if (failures != 0) {
            Vector3 toward = member->worldPosition() - nearest->worldPosition();
            const float length = std::sqrt(toward.lengthSquared());
            // The side facing the member first; when that spot is taken (a body
            // lies there) the next orders come round the enemy's other sides.
            static constexpr float kSides[][2] = {{1.5f, 0.0f}, {0.0f, 1.5f},  {-1.5f, 0.0f},  {0.0f, -1.5f},
                                                  {1.1f, 1.1f}, {-1.1f, 1.1f}, {-1.1f, -1.1f}, {1.1f, -1.1f}};
            const std::size_t round = static_cast<std::size_t>(theWorld->tickCount / 16) % (std::size(kSides) + 1);
            Vector3 spot =
                length > 1.0f ? nearest->worldPosition() + toward * (1.5f / length) : member->worldPosition();
            if (round > 0) spot = nearest->worldPosition() + Vector3(kSides[round - 1][0], 0.0f, kSides[round - 1][1]);
            main.client.queueMoveTo(member->getHandle(), insideTheField(spot), 0);
        } else
            main.client.queueAttack(member->getHandle(), nearest->ownHandle, true, 0, false);
    }
}

/// Each idle member walks to a landscape's north edge from where the fight
/// left it, straight on first, then to either side when the way is taken.
void walkToTheNorthEdge(WGameMain& main, const std::vector<Actor*>& members) {
    static constexpr float kAside[] = {0.0f, -6.0f, 6.0f, -12.0f, 12.0f};
    const float aside = kAside[static_cast<std::size_t>(theWorld->tickCount / 16) % std::size(kAside)];
    for (Actor* member : members) {
        if (!member->actionQueue.empty() || member->isMoving()) continue;
        const Vector3 at = member->worldPosition();
        const Vector3 edge = insideTheField(Vector3(at.x + aside, at.y, 94.0f)) + Vector3(0.0f, 0.0f, 4.0f);
        main.client.queueMoveTo(member->getHandle(), edge, 0);
    }
}

/// Each idle member walks over the field's edge nearest to it, along the
/// edge to either side when the way straight there is taken.
void walkToTheNearestEdge(WGameMain& main, const std::vector<Actor*>& members) {
    constexpr float kFieldSide = campaignmissiongen::kLandscapeSize * 0.25f;
    static constexpr float kAside[] = {0.0f, -6.0f, 6.0f, -12.0f, 12.0f};
    const float aside = kAside[static_cast<std::size_t>(theWorld->tickCount / 16) % std::size(kAside)];
    for (Actor* member : members) {
        if (!member->actionQueue.empty() || member->isMoving()) continue;
        const Vector3 at = member->worldPosition();
        const float toEdge[] = {at.z, kFieldSide - at.z, at.x, kFieldSide - at.x};
        const std::size_t nearest =
            static_cast<std::size_t>(std::min_element(std::begin(toEdge), std::end(toEdge)) - std::begin(toEdge));
        Vector3 edge = at;
        if (nearest < 2) {
            edge.x = std::clamp(at.x + aside, 4.0f, kFieldSide - 4.0f);
            edge.z = nearest == 0 ? 1.0f : kFieldSide - 1.0f;
        } else {
            edge.z = std::clamp(at.z + aside, 4.0f, kFieldSide - 4.0f);
            edge.x = nearest == 2 ? 1.0f : kFieldSide - 1.0f;
        }
        main.client.queueMoveTo(member->getHandle(), edge, 0);
    }
}

/// Living members of every side but the squad's.
std::size_t enemiesStanding() {
    std::size_t standing = 0;
    for (std::size_t slot = 0; slot < theWorld->players.size(); ++slot) {
        if (slot == static_cast<std::size_t>(campaignmissiongen::kSquadPlayer)) continue;
        for (EntityHandle handle : theWorld->players[slot].squad)
            if (Entity* enemy = liveEntity(handle); enemy != nullptr && enemy->isAlive()) ++standing;
    }
    return standing;
}

/// Every member of every side but the squad's, living or dead.
std::vector<EntityHandle> enemyHandles() {
    std::vector<EntityHandle> found;
    for (std::size_t slot = 0; slot < theWorld->players.size(); ++slot) {
        if (slot == static_cast<std::size_t>(campaignmissiongen::kSquadPlayer)) continue;
        for (EntityHandle handle : theWorld->players[slot].squad) found.push_back(handle);
    }
    return found;
}

/// A meeting as the world map rolls it: the forces one roll of the way
/// brings over a tile of the starter campaign, at full speed.
struct RolledMeeting {
    std::vector<String> forces;
    bool east = false;
};

/// The first meeting of more than one force the world map rolls on its way
/// over the tile, its generator seeded as given, with at least the count.
RolledMeeting rollMeetingOf(const Campaign& campaign, bool east, std::uint32_t seed, std::size_t atLeast) {
    const std::size_t column = east ? campaign.grid.size() - 1 : 0;
    const CampaignTile& tile = campaign.grid[column].front();
    Random random;
    random.seed = seed;
    for (;;) {
        // Full speed: travel factor 1 on open ground, doubled.
        std::vector<String> forces = WWorldWindow::rollForces(campaign, tile.forceWeights, 2.0f, random);
        if (forces.size() >= atLeast) return {forces, east};
    }
}

/// How a fight ended, read from the deaths: won when every enemy met lies
/// dead, lost when the whole squad does; left when the squad went over the
/// field's edge with enemies alive.
struct FightRecord {
    FightEnd end = FightEnd::Undecided;
    std::size_t enemies = 0;
    std::size_t membersDead = 0;
    /// The nearest any enemy stood to a member, and to the field's edge, when first seen.
    float nearestToSquad = 1000.0f;
    float nearestToEdge = 1000.0f;
    /// The squad's turns, and those in which it found no enemy and could not end the fight.
    std::int32_t squadTurns = 0;
    std::int32_t turnsHeldByNobodyFound = 0;
    /// A minute went by with nobody hurt: the squad gave up the fight and made for the edge.
    bool gaveUp = false;
};

/// The enemies the squad's player has found: those the game shows him, as
/// the world view and the minimap's red dots do.
std::vector<EntityHandle> enemiesFound() {
    std::vector<EntityHandle> found;
    Player* squadPlayer = &theWorld->players[campaignmissiongen::kSquadPlayer];
    std::vector<Entity*> sources;
    theWorld->collectTeamSightSources(squadPlayer, sources);
    for (EntityHandle handle : enemyHandles()) {
        Entity* enemy = liveEntity(handle);
        if (enemy == nullptr || !enemy->isAlive()) continue;
        if (theWorld->isVisibleToPlayer(squadPlayer, sources, handle, true) == 1) found.push_back(handle);
    }
    return found;
}

/// The turn panel's button pressed where it is drawn, through the window manager.
void clickButton(WWindowManager& manager, WWindow& button) {
    const Point at = campaignrun::screenPointOf(&button, Point(button.width() / 2, button.height() / 2));
    MouseMoveEvent move(at.x, at.y, 0, 0);
    manager.evtMouseMove(&move);
    MousePressEvent press(at.x, at.y, 1, 0, 0);
    MouseReleaseEvent release(at.x, at.y, 1, 0, 0);
    manager.evtMousePress(&press);
    manager.evtMouseRelease(&release);
}

/// The game's END TURN / END COMBAT panel.
WEndCombat* turnPanel(WGameMain& main) {
    for (WWindow* child = main.worldView->firstChild(); child != nullptr; child = child->next())
        if (auto* panel = dynamic_cast<WEndCombat*>(child)) return panel;
    return nullptr;
}

/// The single-player turn setting for a scope, put back afterwards.
class TurnSettingFor {
public:
    explicit TurnSettingFor(std::int32_t setting) : saved_(Options::instance().gameSettings.turnBasedSingle) {
        Options::instance().gameSettings.turnBasedSingle = setting;
    }
    ~TurnSettingFor() { Options::instance().gameSettings.turnBasedSingle = saved_; }
    TurnSettingFor(const TurnSettingFor&) = delete;
    TurnSettingFor& operator=(const TurnSettingFor&) = delete;

private:
    std::int32_t saved_;
};

/// How the squad plays a meeting: in real time it closes in on every enemy
/// wherever it stands, as a player who scrolls the field finds them. Turn by
/// turn, as the meeting's note tells, Return asks for turns once the note is
/// closed; then the squad fights only the enemies it has found, and with
/// none found asks to end the fight (END COMBAT), else ends its turn (END
/// TURN); back in real time it fights those it finds, and with none found
/// leaves over the nearest edge, as the note offers. A fight in which
/// nobody is hurt for a minute is given up the same way.
enum class Play { RealTime, Turns };

/// The start squad a new game has after the outpost, met on the world map
/// at the clock by the rolled forces in the landscape, played by the
/// computer as the play says. Read from the deaths; where the enemies stood
/// when the fight opened.
class RolledMeetingTest : public StarterCampaignRunTest, public testing::WithParamInterface<int> {
protected:
    /// The squad's turns a meeting may take before it counts as undecided.
    static constexpr std::int32_t kMostSquadTurns = 40;
    /// A minute of game time with nobody hurt: the fight is at a stand.
    static constexpr std::int32_t kStalemateTicks = 16 * 60;

    FightRecord fight(const RolledMeeting& meeting, const std::string& landscape, std::int64_t clock, Play play) {
        const std::int32_t mostFightTicks = play == Play::Turns ? 16 * 60 * 12 : 16 * 60 * 6;
        constexpr float kFieldSide = campaignmissiongen::kLandscapeSize * 0.25f;
        FightRecord record;
        // Each meeting is a fresh game's: nothing of the fights before it in the temporary folder.
        std::filesystem::remove_all(driveC.path() / "$$current$$");
        std::filesystem::create_directories(driveC.path() / "$$current$$");
        if (!writeStartSquadSave(clock)) {
            ADD_FAILURE() << "the start squad's save was not written";
            return record;
        }
        const TurnSettingFor setting(0);
        // The run's frames outlast the fight's bound: the bound decides, not the loop.
        loop.mostFrames = mostFightTicks * 2;
        bool entered = false;
        bool turnsAsked = false;
        std::vector<EntityHandle> enemies;
        std::int32_t lastOrders = -1;
        int worldMapFrames = 0;
        int noteFrames = 0;
        // The squad's turn being played: the tick it began at, whether END
        // COMBAT was asked in it, and the squad's action points at the last orders.
        std::int32_t turnBegan = -1;
        bool endCombatAsked = false;
        float pointsAtOrders = -1.0f;
        // The hit points of everybody on the field, and the tick they last fell at.
        std::int32_t hitPoints = -1;
        std::int32_t hurtAt = 0;
        loop.frames = 0;
        loop.eachFrame = [&] {
            const auto meetTheForces = [&](WCampaignWindow& screen) {
                entered = true;
                theCampaign->encounterForces = meeting.forces;
                screen.enterMission(String(landscape.c_str()), MissionKindRandomEncounter);
            };
            if (entered && record.end == FightEnd::Undecided && !loop.quitting && openCampaignWindow() != nullptr)
                record.end = FightEnd::Left;
            if (onTheWorldMap(worldMapFrames, entered, meetTheForces)) return;
            if (readAndCloseNote(*loop.manager, noteFrames)) return;
            WGameMain* main = WGameMain::current();
            if (main == nullptr || theWorld == nullptr || theWorld->tickCount < 2 ||
                record.end != FightEnd::Undecided || loop.quitting)
                return;
            const std::vector<Actor*> squad = squadMembers();
            if (enemies.empty()) {
                enemies = enemyHandles();
                record.enemies = enemies.size();
                for (EntityHandle handle : enemies) {
                    Entity* enemy = liveEntity(handle);
                    if (enemy == nullptr) continue;
                    const Vector3 at = enemy->worldPosition();
                    record.nearestToEdge =
                        std::min({record.nearestToEdge, at.x, at.z, kFieldSide - at.x, kFieldSide - at.z});
                    for (Actor* member : squad) {
                        const Vector3 d = at - member->worldPosition();
                        record.nearestToSquad = std::min(record.nearestToSquad, std::sqrt(d.x * d.x + d.z * d.z));
                    }
                }
            }
            const bool enemiesDead = std::all_of(enemies.begin(), enemies.end(), [](EntityHandle handle) {
                Entity* enemy = liveEntity(handle);
                return enemy != nullptr && enemy->isDead();
            });
            const bool enemyOnTheField = std::any_of(enemies.begin(), enemies.end(), [](EntityHandle handle) {
                Entity* enemy = liveEntity(handle);
                return enemy != nullptr && enemy->isAlive();
            });
            const auto& members = theWorld->players[campaignmissiongen::kSquadPlayer].squad;
            const bool squadDead = !members.empty() && std::all_of(members.begin(), members.end(), [](EntityHandle h) {
                Entity* member = liveEntity(h);
                return member != nullptr && member->isDead();
            });
            record.membersDead =
                static_cast<std::size_t>(std::count_if(members.begin(), members.end(), [](EntityHandle h) {
                    Entity* member = liveEntity(h);
                    return member != nullptr && member->isDead();
                }));
            const auto decide = [&](FightEnd end) {
                record.end = end;
                loop.quitting = true;
            };
            // Won when every enemy lies dead, lost when the whole squad does.
            if (enemiesDead || squadDead) {
                decide(enemiesDead ? FightEnd::Won : FightEnd::Lost);
                return;
            }
            if (theWorld->tickCount > mostFightTicks || record.squadTurns > kMostSquadTurns) {
                decide(FightEnd::Undecided);
                return;
            }
            std::int32_t hitPointsNow = 0;
            for (EntityHandle handle : enemies)
                if (Entity* enemy = liveEntity(handle)) hitPointsNow += std::max(enemy->getHitPoints(), 0);
            for (Actor* member : squad) hitPointsNow += std::max(member->getHitPoints(), 0);
            // Wounds heal as time goes by: only a loss counts as a blow.
            if (hitPointsNow < hitPoints) hurtAt = theWorld->tickCount;
            hitPoints = hitPointsNow;
            record.gaveUp = record.gaveUp || theWorld->tickCount - hurtAt > kStalemateTicks;
            if (play == Play::Turns && theWorld->turnMode != 0) {
                const Player* current = theWorld->currentTurnPlayer();
                if (current == nullptr || current->index != campaignmissiongen::kSquadPlayer) {
                    turnBegan = -1;
                    return;
                }
                if (turnBegan < 0) {
                    turnBegan = theWorld->tickCount;
                    ++record.squadTurns;
                    endCombatAsked = false;
                    pointsAtOrders = -1.0f;
                }
                if (theWorld->tickCount == lastOrders || theWorld->tickCount % 16 != 0) return;
                lastOrders = theWorld->tickCount;
                if (std::any_of(squad.begin(), squad.end(),
                                [](Actor* m) { return !m->actionQueue.empty() || m->isMoving(); }))
                    return;
                WEndCombat* panel = turnPanel(*main);
                if (panel == nullptr) {
                    ADD_FAILURE() << "no turn panel in turns";
                    decide(FightEnd::Undecided);
                    return;
                }
                const std::vector<EntityHandle> found = enemiesFound();
                float points = 0.0f;
                for (Actor* member : squad) points += member->getActionPoints();
                if (record.gaveUp) {
                    if (points == pointsAtOrders) {
                        clickButton(*loop.manager, *panel->endTurnButton);
                        return;
                    }
                    pointsAtOrders = points;
                    walkToTheNearestEdge(*main, squad);
                    return;
                }
                if (found.empty()) {
                    if (!endCombatAsked) {
                        endCombatAsked = true;
                        clickButton(*loop.manager, *panel->endCombatButton);
                        return;
                    }
                    // Nobody found and the fight goes on: the turn passes.
                    ++record.turnsHeldByNobodyFound;
                    clickButton(*loop.manager, *panel->endTurnButton);
                    return;
                }
                if (points == pointsAtOrders) {
                    // Nothing more the squad can do this turn.
                    clickButton(*loop.manager, *panel->endTurnButton);
                    return;
                }
                pointsAtOrders = points;
                fightNearestEnemies(*main, squad, &found);
                return;
            }
            turnBegan = -1;
            if (play == Play::Turns && !turnsAsked) {
                turnsAsked = true;
                constexpr std::uint8_t kReturnKey = 10;
                campaignrun::pressKey(*loop.manager, kReturnKey);
                return;
            }
            if (theWorld->tickCount == lastOrders || theWorld->tickCount % 16 != 0) return;
            lastOrders = theWorld->tickCount;
            if (!enemyOnTheField || record.gaveUp) {
                // Every enemy left the field, or nobody can hurt anybody: the squad leaves.
                walkToTheNearestEdge(*main, squad);
                return;
            }
            if (play == Play::RealTime) {
                fightNearestEnemies(*main, squad);
                return;
            }
            const std::vector<EntityHandle> found = enemiesFound();
            if (found.empty())
                walkToTheNearestEdge(*main, squad);
            else
                fightNearestEnemies(*main, squad, &found);
        };
        playSave(kCampaignSavePath);
        loop.quitting = false;
        return record;
    }
};

// The ctest entries starter_encounters_as_rolled/* run this: the meetings of
// the starter campaign as the world map rolls them, pairs and triples of
// forces (about half of all meetings bring more than one), on the roads'
// side and on the east bank, at every hour of the day, met by the squad a
// new game has after the outpost (its leader with the kit and the outpost's
// first two recruits), each in real time and turn by turn. The enemies
// stand clear of the squad and of the exit band when the fight opens; every
// meeting ends by play, won, lost or left over the edge, within its bound;
// at every hour the squad wins more fights than it loses, as the deaths
// tell. The fights of many hours run in one process, as a long game's do.
TEST_P(RolledMeetingTest, theStartSquadWinsTheMeetingsAsTheWorldMapRollsThem) {
    const std::int64_t hour = GetParam();
    Campaign starter;
    ASSERT_TRUE(starter.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    constexpr float kEdgeBand = skirmishart::kGroundSide * 0.25f;
    std::int32_t won = 0;
    std::int32_t lost = 0;
    // A pair on one side, a triple on the other, and a pair again.
    const std::pair<bool, std::size_t> asked[] = {{hour % 2 == 0, 2}, {hour % 2 != 0, 3}, {hour % 2 != 0, 2}};
    for (std::size_t k = 0; k < std::size(asked); ++k) {
        const auto [east, count] = asked[k];
        const auto fought = static_cast<std::uint32_t>(hour) * 3u + static_cast<std::uint32_t>(k);
        const RolledMeeting meeting = rollMeetingOf(starter, east, (fought + 1u) * 7919u, count);
        std::string forces = east ? ", east:" : ", west:";
        for (const String& force : meeting.forces) forces += std::string(" ") + force.c_str();
        const std::string landscape =
            campaignmissiongen::landscapePath(static_cast<std::int32_t>(fought % campaignmissiongen::kLandscapeCount));
        for (const Play play : {Play::RealTime, Play::Turns}) {
            const std::string name =
                "hour " + std::to_string(hour) + (play == Play::Turns ? " in turns" : " in real time") + forces;
            const FightRecord record = fight(meeting, landscape, kSavedCampaignClockMs + hour * 3600 * 1000, play);
            EXPECT_GE(record.enemies, meeting.forces.size()) << name << ": a member for each force at least";
            EXPECT_GT(record.nearestToSquad, 12.0f) << name << ": no enemy at arm's length";
            EXPECT_GT(record.nearestToEdge, kEdgeBand + 2.0f) << name << ": no enemy on the exit band";
            EXPECT_NE(record.end, FightEnd::Undecided)
                << name << ": the meeting never ended by play; " << record.turnsHeldByNobodyFound << " of "
                << record.squadTurns << " turns nobody found held the fight open";
            won += record.end == FightEnd::Won ? 1 : 0;
            lost += record.end == FightEnd::Lost ? 1 : 0;
            std::printf("%s: %s%s, %zu of the squad dead, %d turns (%d held by nobody found)\n", name.c_str(),
                        fightEndName(record.end), record.gaveUp ? " after a stand" : "", record.membersDead,
                        record.squadTurns, record.turnsHeldByNobodyFound);
        }
    }
    EXPECT_GT(won, lost) << "hour " << hour << ": won " << won << ", lost " << lost;
}

INSTANTIATE_TEST_SUITE_P(EveryHour, RolledMeetingTest, testing::Range(0, 24),
                         [](const testing::TestParamInfo<int>& info) { return "hour" + std::to_string(info.param); });

// A lone stray that never found the squad holds nobody in turns: the
// squad asks for turns as the meeting's note says, the stray has no foe, and
// END COMBAT brings real time back at once; the squad then leaves over the edge.
TEST_F(RolledMeetingTest, aFightInTurnsEndsWhenTheOnlyEnemyNeverFoundTheSquad) {
    std::filesystem::remove_all(driveC.path() / "$$current$$");
    std::filesystem::create_directories(driveC.path() / "$$current$$");
    ASSERT_TRUE(writeStartSquadSave(kSavedCampaignClockMs));
    const TurnSettingFor setting(0);
    bool entered = false;
    bool turnsAsked = false;
    bool endCombatAsked = false;
    bool left = false;
    std::int32_t askedAtTick = -1;
    std::int32_t realTimeAtTick = -1;
    bool strayHadAFoe = true;
    int worldMapFrames = 0;
    int noteFrames = 0;
    loop.frames = 0;
    loop.eachFrame = [&] {
        const auto meet = [&](WCampaignWindow& screen) {
            entered = true;
            theCampaign->encounterForces = {String("qel_strays")};
            screen.enterMission(String(campaignmissiongen::landscapePath(0)), MissionKindRandomEncounter);
        };
        if (entered && openCampaignWindow() != nullptr) left = true;
        if (onTheWorldMap(worldMapFrames, entered, meet)) return;
        if (readAndCloseNote(*loop.manager, noteFrames)) return;
        WGameMain* main = WGameMain::current();
        if (main == nullptr || theWorld == nullptr || theWorld->tickCount < 2 || loop.quitting) return;
        if (theWorld->tickCount > 16 * 60 * 4) {
            loop.quitting = true;
            return;
        }
        const std::vector<Actor*> squad = squadMembers();
        if (!turnsAsked) {
            turnsAsked = true;
            constexpr std::uint8_t kReturnKey = 10;
            campaignrun::pressKey(*loop.manager, kReturnKey);
            return;
        }
        if (!endCombatAsked) {
            const Player* current = theWorld->currentTurnPlayer();
            if (theWorld->turnMode == 0 || current == nullptr || current->index != campaignmissiongen::kSquadPlayer)
                return;
            endCombatAsked = true;
            askedAtTick = theWorld->tickCount;
            strayHadAFoe = false;
            for (EntityHandle handle : enemyHandles()) {
                Entity* brain = liveEntity(liveEntity(handle)->attached);
                strayHadAFoe = strayHadAFoe || (brain != nullptr && liveEntity(brain->getLookTarget()) != nullptr);
            }
            clickButton(*loop.manager, *turnPanel(*main)->endCombatButton);
            return;
        }
        if (theWorld->turnMode != 0) return;
        if (realTimeAtTick < 0) realTimeAtTick = theWorld->tickCount;
        if (theWorld->tickCount % 16 == 0) walkToTheNearestEdge(*main, squad);
    };
    playSave(kCampaignSavePath);
    loop.quitting = false;
    ASSERT_TRUE(endCombatAsked) << "the squad's turn came";
    EXPECT_FALSE(strayHadAFoe) << "the stray had not found the squad when END COMBAT was pressed";
    ASSERT_GE(realTimeAtTick, 0) << "END COMBAT was refused: the stray held the squad in turns";
    EXPECT_LE(realTimeAtTick - askedAtTick, 16) << "real time came back at once";
    EXPECT_TRUE(left) << "the squad left over the edge";
}

TEST_F(StarterCampaignRunTest,
       aNewCampaignFromTheSinglePlayerMenuPlaysTheOutpostWithTheChosenCharacterAndReachesTheWorldMap) {
    // A game before this one may have left its outcome behind.
    missionOutcome() = MissionOutcome();
    CampaignPlayer player(manager, 1, 30.0f);
    loop.eachFrame = std::ref(player);
    {
        const menutest::RunWorld run;
        WMenuManager* menus = playNewCampaign();
        ASSERT_NE(menus, nullptr) << "the standard campaign loads and the selection shows";
        EXPECT_NE(dynamic_cast<WSingleMain*>(menus->screen()), nullptr)
            << "the campaign ends at the single-player menu";
    }
    loop.eachFrame = nullptr;
    ASSERT_LT(loop.frames, kMostCampaignFrames) << "the run never came back to the world map";
    ASSERT_EQ(player.visits.size(), 1u);
    const PlaceVisit& first = player.visits[0];
    EXPECT_EQ(first.missionFile, campaignmissiongen::missionPath(0)) << "a new game begins at the outpost";
    EXPECT_EQ(first.names, (std::vector<std::string>{"Wren"})) << "the chosen character, carried";
    EXPECT_TRUE(first.left) << "the world map showed after the outpost";
    EXPECT_TRUE(campaign.isEmpty()) << "leaving the world map ends the campaign";
}

// The quit question's yes in a campaign mission opens the title menu, which
// empties the campaign: the run ends there instead of showing the world map
// of an emptied campaign.
TEST_F(StarterCampaignRunTest, quittingAMissionForTheTitleMenuEndsTheCampaignWithoutTheWorldMap) {
    missionOutcome() = MissionOutcome();
    const QuitAnsweredYes yes;
    bool quit = false;
    int worldMapFrames = 0;
    loop.eachFrame = [&] {
        if (WGameMain* main = WGameMain::current(); main != nullptr && theWorld != nullptr) {
            if (!quit && theWorld->tickCount >= 4) {
                quit = true;
                main->runKeyAction(String("quit"));
            }
            return;
        }
        if (WCampaignWindow* screen = openCampaignWindow()) {
            // A world map after the quit: count it and leave it, so the run still ends.
            ++worldMapFrames;
            screen->close(WCampaignWindow::kLeave);
        }
    };
    {
        const menutest::RunWorld run;
        ASSERT_NE(playNewCampaign(), nullptr);
    }
    loop.eachFrame = nullptr;
    ASSERT_LT(loop.frames, kMostCampaignFrames) << "the run never ended";
    EXPECT_TRUE(quit) << "the outpost was played";
    EXPECT_EQ(worldMapFrames, 0) << "no world map after the quit";
    EXPECT_TRUE(campaign.isEmpty());
}

// A mission a player plays in a window (a tutorial, the default mission)
// goes on until the player ends it: the headless run's default length does
// not stop the World under him. Here the window is closed past it.
TEST_F(StarterCampaignRunTest, aMissionPlayedInAWindowWithoutATickCountGoesOnUntilThePlayerEndsIt) {
    constexpr std::int32_t kPastTheDefault = 420;
    std::int32_t closedAt = -1;
    loop.eachFrame = [&] {
        WGameMain* main = WGameMain::current();
        if (main == nullptr || theWorld == nullptr || closedAt >= 0) return;
        if (theWorld->tickCount >= kPastTheDefault) {
            closedAt = theWorld->tickCount;
            main->close(16);
        }
    };
    HeadlessMissionResult result;
    {
        const menutest::RunWorld run;
        auto* menus = new WMenuManager(&manager);
        result = runWatchedMission(String("missions/demo.mis"), 0, menus, nullptr, {}, {});
    }
    loop.eachFrame = nullptr;
    ASSERT_TRUE(result.loaded) << result.error.c_str();
    EXPECT_EQ(closedAt, kPastTheDefault) << "the World stopped at tick " << result.tick;
    EXPECT_GE(result.tick, kPastTheDefault);
}

TEST_F(StarterCampaignRunTest, aClickOnThePartyAwayFromThePlacesEntersALandscapeAtItsMiddleAndItsEdgeLeadsBack) {
    // Far from every location, on the west bank.
    const Point open(330, 110);
    ASSERT_TRUE(writeStarterSave(&open));
    CampaignPlayer player(manager, 1, 94.0f);
    loop.eachFrame = std::ref(player);
    playSave(kCampaignSavePath);
    ASSERT_LT(loop.frames, kMostCampaignFrames) << "the run never came back to the world map";
    ASSERT_EQ(player.visits.size(), 1u);
    const PlaceVisit& visit = player.visits[0];
    EXPECT_TRUE(visit.missionFile == campaignmissiongen::landscapePath(0) ||
                visit.missionFile == campaignmissiongen::landscapePath(1))
        << visit.missionFile;
    EXPECT_EQ(visit.kind, MissionKindRandomEncounter);
    EXPECT_EQ(visit.names, (std::vector<std::string>{kSquadNames[0], kSquadNames[1]})) << "the carried squad";
    EXPECT_LT(visit.farthestFrom(campaignmissiongen::kLandscapeCentre, campaignmissiongen::kLandscapeCentre), 5.0f)
        << "the squad meets the encounter in the middle";
    EXPECT_TRUE(visit.left);
    EXPECT_TRUE(driveC.exists("$$current$$/random.sav")) << "the left encounter's save";
    EXPECT_TRUE(campaign.isEmpty());
}

TEST_F(StarterCampaignRunTest, unwatchedMinusSaveShowsTheWorldMapForTheTitleMenusFramesAndTheRunEnds) {
    ASSERT_TRUE(writeStarterSave());
    display->shown = false;
    startState().startSavePath = kCampaignSavePath;
    // An earlier game of the process (a headless fight) left its outcome:
    // leaving this campaign shows no end screen for it.
    missionOutcome().won = true;
    int worldMapFrames = 0;
    loop.eachFrame = [&worldMapFrames] { worldMapFrames += openCampaignWindow() != nullptr ? 1 : 0; };
    {
        const menutest::RunWorld run;
        runFrontEnd(&manager);
    }
    loop.eachFrame = nullptr;
    // Some 100 frames; an end screen would add its 8 seconds.
    EXPECT_LT(loop.frames, 200) << "nobody travels: the run ends by itself";
    EXPECT_GE(worldMapFrames, kFrontEndFrames - 1);
    EXPECT_LE(worldMapFrames, kFrontEndFrames + 1);
    EXPECT_TRUE(campaign.isEmpty()) << "leaving the world map ends the campaign";
}

TEST_F(StarterCampaignRunTest, quittingTheProgramOnTheWorldMapEndsTheCampaignLoop) {
    ASSERT_TRUE(writeStarterSave());
    bool entered = false;
    loop.eachFrame = [this, &entered] {
        if (openCampaignWindow() != nullptr) loop.quit();
        entered = entered || WGameMain::current() != nullptr;
    };
    playSave(kCampaignSavePath);
    EXPECT_LT(loop.frames, 100);
    EXPECT_FALSE(entered) << "no mission after the quit";
    EXPECT_EQ(openCampaignWindow(), nullptr) << "the screen went with the loop";
    EXPECT_TRUE(campaign.isEmpty());
}

TEST_F(StarterCampaignRunTest, aQuickSaveOnTheWorldMapRestartsThroughLoadSavedGameWhereItWasMade) {
    const Point open(330, 110);
    ASSERT_TRUE(writeStarterSave(&open));
    struct Shown {
        float x = 0.0f;
        float y = 0.0f;
        std::int64_t clock = 0;
    };
    // Saving, the party sets out west and Alt+S saves part of the way; restarting, the first frame is looked at.
    const auto run = [this](const char* path, bool saving) {
        Shown shown;
        int frames = 0;
        loop.eachFrame = [&] {
            WCampaignWindow* screen = openCampaignWindow();
            if (screen == nullptr) return;
            const Shown now{theCampaign->partyX, theCampaign->partyY, theCampaign->gameClock};
            ++frames;
            if (!saving) {
                shown = now;
                screen->close(WCampaignWindow::kLeave);
                return;
            }
            if (frames == 2) screen->worldView()->setDestination(230.0f, 110.0f);
            if (frames < 12) return;
            shown = now;
            screen->onKeyPress(83, 0, 0x40);
            // The screen takes no quick save in its first 100 ms, which a busy host's frames may not have filled.
            if (!driveC.exists("quicksave.sav") && frames < 600) return;
            screen->close(WCampaignWindow::kLeave);
        };
        playSave(path, true);
        return shown;
    };
    const Shown saved = run(kCampaignSavePath, true);
    ASSERT_TRUE(driveC.exists("quicksave.sav"));
    EXPECT_LT(saved.x, static_cast<float>(open.x)) << "the party was on its way";
    const Shown restarted = run("/c:/quicksave.sav", false);
    EXPECT_FLOAT_EQ(restarted.x, saved.x);
    EXPECT_FLOAT_EQ(restarted.y, saved.y);
    EXPECT_EQ(restarted.clock, saved.clock)
        << "the date it was saved at: the load goes on, with no step of a new screen";
}

/// A campaign run through the outpost that the continuation test repeats:
/// on the world map a click on the party enters the outpost, where every
/// half second of game time each idle member walks north to the exit's row
/// until the squad leaves for the world map. On the way it may quick save,
/// on the world map before the click and in the mission at a tick; each
/// save is kept under its own name. The state checksum of every tick of the
/// mission is noted, as first seen.
class OutpostContinuation {
public:
    OutpostContinuation(WWindowManager& manager, testsupport::TempDrive& drive) : manager_(manager), drive_(drive) {}

    void operator()() {
        if (readAndCloseNote(manager_, noteFrames_)) return;
        if (WGameMain* main = WGameMain::current(); main != nullptr && theWorld != nullptr) {
            playMission(*main);
            return;
        }
        WCampaignWindow* screen = openCampaignWindow();
        if (screen == nullptr) return;
        if (entered) {
            left = true;
            screen->close(WCampaignWindow::kLeave);
            return;
        }
        ++screenFrames_;
        if (!worldMapSaveAs.empty() && !worldMapSaved) {
            // The screen takes no quick save in its first 100 ms.
            if (screenFrames_ >= 10) screen->onKeyPress(83, 0, 0x40);
            worldMapSaved = keepQuickSave(drive_, worldMapSaveAs);
            return;
        }
        // The screen ignores input for its first 100 ms.
        if (clicked_ || screenFrames_ < 10) return;
        clicked_ = true;
        clickParty(manager_, *screen);
    }

    /// Quick save on the world map, kept under this name (none when empty).
    std::string worldMapSaveAs;
    /// Quick save in the mission at this tick, kept under the name.
    std::int32_t missionSaveTick = -1;
    std::string missionSaveAs;

    bool worldMapSaved = false;
    bool missionSaved = false;
    bool entered = false;
    bool left = false;
    std::int32_t lastTick = -1;
    std::map<std::int32_t, std::uint32_t> checksums;

private:
    void playMission(WGameMain& main) {
        const std::vector<Actor*> members = squadMembers();
        if (members.empty()) return;
        entered = true;
        const std::int32_t tick = theWorld->tickCount;
        lastTick = tick;
        if (checksums.find(tick) == checksums.end()) checksums[tick] = theWorld->stateChecksum();
        if (missionSaveTick >= 0 && !missionSaved && tick >= missionSaveTick) {
            main.runKeyAction(String("quickSave"));
            missionSaved = keepQuickSave(drive_, missionSaveAs);
            return;
        }
        if (tick == lastOrderTick_ || tick % 8 != 0) return;
        lastOrderTick_ = tick;
        walkSquadToRow(main, members, 10.0f, 30.0f);
    }

    WWindowManager& manager_;
    int noteFrames_ = 0;
    testsupport::TempDrive& drive_;
    int screenFrames_ = 0;
    bool clicked_ = false;
    std::int32_t lastOrderTick_ = -1;
};

/// The first tick from the given one whose checksum differs between the runs,
/// of those both saw; -1 when none does.
std::int32_t firstDifferentTick(const std::map<std::int32_t, std::uint32_t>& straight,
                                const std::map<std::int32_t, std::uint32_t>& resumed, std::int32_t from) {
    for (const auto& [tick, value] : resumed) {
        if (tick < from) continue;
        const auto found = straight.find(tick);
        if (found != straight.end() && found->second != value) return tick;
    }
    return -1;
}

TEST_F(StarterCampaignRunTest, aCampaignSavedInTheOutpostOrOnTheWorldMapAndReloadedEndsTheOutpostAsTheStraightRun) {
    ASSERT_TRUE(writeStarterSave());
    constexpr std::int32_t kSaveTick = 20;
    const auto play = [this](OutpostContinuation& run, const char* path) {
        loop.eachFrame = std::ref(run);
        // A fresh World and campaign for each run, as a new process has.
        playSave(path, true);
        campaign.clear();
    };
    OutpostContinuation straight(manager, driveC);
    straight.worldMapSaveAs = "on_the_map.sav";
    straight.missionSaveTick = kSaveTick;
    straight.missionSaveAs = "in_the_outpost.sav";
    play(straight, kCampaignSavePath);
    ASSERT_TRUE(straight.worldMapSaved);
    ASSERT_TRUE(straight.missionSaved);
    ASSERT_TRUE(straight.left) << "the squad left the outpost";
    ASSERT_GT(straight.lastTick, kSaveTick + 20) << "the mission went on well past the save";

    OutpostContinuation fromTheOutpost(manager, driveC);
    play(fromTheOutpost, "/c:/in_the_outpost.sav");
    OutpostContinuation fromTheMap(manager, driveC);
    play(fromTheMap, "/c:/on_the_map.sav");

    // A resumed game is the same game from the tick it was saved at to the
    // tick the squad leaves over the exit.
    struct Resumed {
        const char* saved;
        const OutpostContinuation& run;
        std::int32_t comparedFrom;
    };
    for (const Resumed& resumed :
         {Resumed{"in the outpost", fromTheOutpost, kSaveTick}, Resumed{"on the world map", fromTheMap, 0}}) {
        SCOPED_TRACE(resumed.saved);
        EXPECT_TRUE(resumed.run.left) << "the squad left the outpost";
        EXPECT_EQ(resumed.run.lastTick, straight.lastTick) << "the squad left at the same tick";
        const std::int32_t end = std::min(resumed.run.lastTick, straight.lastTick);
        EXPECT_GT(end, kSaveTick + 20) << "the resumed outpost ran well past the save";
        EXPECT_EQ(firstDifferentTick(straight.checksums, resumed.run.checksums, resumed.comparedFrom), -1);
        const auto last = resumed.run.checksums.find(end);
        ASSERT_NE(last, resumed.run.checksums.end());
        EXPECT_EQ(last->second, straight.checksums.at(end)) << "the state at the end, tick " << end;
    }
    EXPECT_EQ(fromTheOutpost.checksums.begin()->first, kSaveTick) << "the outpost went on from the tick it was saved";
}

/// What "qel -save <path> -ticks <n>" printed as its mission's result line, run
/// as a program of its own on the test's drive C and the starter data.
struct ProgramEnd {
    bool printed = false;
    std::int32_t tick = 0;
    std::uint32_t checksum = 0;
    std::string output;
};

/// The last result line of the save's mission in the output.
ProgramEnd resultLine(const std::string& output, const std::string& save) {
    ProgramEnd end;
    end.output = output;
    const std::string start = "Mission " + save + ": tick ";
    for (std::size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
        int tick = 0;
        unsigned checksum = 0;
        long long clock = 0;
        if (std::sscanf(output.c_str() + at + start.size(), "%d, game clock %lld ms, state checksum %X", &tick, &clock,
                        &checksum) == 3) {
            end = ProgramEnd{true, tick, checksum, output};
        }
    }
    return end;
}

ProgramEnd runProgramOnSave(const std::filesystem::path& drive, const std::string& save, std::int32_t ticks) {
    const std::string command = "cd '" + drive.string() + "' && QEL_BACKEND=headless QEL_DRIVE_C='" + drive.string() +
                                "' '" QEL_PROGRAM "' -path '" + drive.string() +
                                ";" QEL_STARTER_DATA "' -nosound -save " + save + " -ticks " + std::to_string(ticks) +
                                " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return ProgramEnd();
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
    return resultLine(output, save);
}

// The program resumes a campaign saved in the outpost, or on the world map
// with the party at the outpost, in a fresh process and prints the line a
// -mission run prints; its tick's state is the one the straight run passed.
TEST_F(StarterCampaignRunTest, aCampaignSavedInTheOutpostOrOnTheWorldMapGoesOnInAFreshProgramAsTheStraightRun) {
    ASSERT_TRUE(writeStarterSave());
    constexpr std::int32_t kSaveTick = 20;
    constexpr std::int32_t kEndTick = 90;
    constexpr const char* kOutpostSave = "/c:/in_the_outpost.sav";
    // The straight run: the program's own start of the world map save, unwatched, one tick past the end.
    const UnwatchedRun unwatched = runUnwatchedSavingAt(kEndTick + 1, kSaveTick, kOutpostSave);
    const std::map<std::int32_t, std::uint32_t>& straight = unwatched.checksums;
    ASSERT_TRUE(unwatched.saved) << "saved in the outpost";
    ASSERT_EQ(straight.count(kEndTick), 1u) << "the straight run reached the end tick";
    ASSERT_EQ(straight.begin()->first, 0) << "the outpost was entered from the world map";
    ASSERT_NE(straight.at(kSaveTick + 1), straight.at(kEndTick)) << "the outpost's state moves on";

    struct Resumed {
        const char* saved;
        std::string save;
        std::int32_t ticks;
        std::int32_t endTick;
    };
    for (const Resumed& resumed : {Resumed{"in the outpost, one tick", kOutpostSave, 1, kSaveTick + 1},
                                   Resumed{"in the outpost", kOutpostSave, kEndTick - kSaveTick, kEndTick},
                                   Resumed{"on the world map", kCampaignSavePath, kEndTick, kEndTick}}) {
        SCOPED_TRACE(resumed.saved);
        const ProgramEnd end = runProgramOnSave(driveC.path(), resumed.save, resumed.ticks);
        ASSERT_TRUE(end.printed) << end.output;
        EXPECT_EQ(end.tick, resumed.endTick) << "the game went on from where it was saved";
        EXPECT_EQ(end.checksum, straight.at(end.tick)) << end.output;
    }
}

// In a window that stays open, -ticks ends a resumed campaign's mission as
// it ends a -mission run there: the game window closes after the ticks and
// the result line, named by the save, tells the state the unwatched run passed.
TEST_F(StarterCampaignRunTest, aCampaignSaveWatchedWithTicksClosesItsMissionAfterThemAndPrintsTheResultLine) {
    ASSERT_TRUE(writeStarterSave());
    constexpr std::int32_t kSaveTick = 20;
    constexpr std::int32_t kTicks = 40;
    constexpr const char* kOutpostSave = "/c:/in_the_outpost.sav";
    const UnwatchedRun unwatched = runUnwatchedSavingAt(kSaveTick + kTicks + 1, kSaveTick, kOutpostSave);
    const std::map<std::int32_t, std::uint32_t>& straight = unwatched.checksums;
    ASSERT_TRUE(unwatched.saved) << "saved in the outpost";
    ASSERT_EQ(straight.count(kSaveTick + kTicks), 1u) << "the unwatched run reached the end tick";

    // The unwatched run's title menu quit the loop after its frames.
    loop.quitting = false;
    loop.frames = 0;
    display->shown = true;
    keepFrontEndOpenForTests(true);
    startState().startSavePath = String();
    startState().headlessTicks = kTicks;
    const Ref<StringFile> log = makeRef<StringFile>();
    setLogStream(log.get());
    bool watched = false;
    loop.eachFrame = [&watched] { watched = watched || WGameMain::current() != nullptr; };
    playSave(kOutpostSave);
    setLogStream(nullptr);
    keepFrontEndOpenForTests(false);
    const std::string text(log->text().c_str(), log->text().length());
    EXPECT_TRUE(watched) << "the mission showed in its window";
    EXPECT_EQ(WGameMain::current(), nullptr) << "the window closed after its ticks";
    EXPECT_LT(loop.frames, kMostCampaignFrames) << text;
    EXPECT_NE(text.find("Mission window: 40 ticks run, the window closes"), std::string::npos) << text;
    const ProgramEnd end = resultLine(text, kOutpostSave);
    ASSERT_TRUE(end.printed) << text;
    EXPECT_EQ(end.tick, kSaveTick + kTicks) << "the ticks run from where the game was saved";
    EXPECT_EQ(end.checksum, straight.at(kSaveTick + kTicks)) << "the state the unwatched run passed";
    EXPECT_TRUE(campaign.isEmpty()) << "the campaign ended with its window";
}

}  // namespace

namespace {

// The outpost's shed door is a door of the starter template in the south
// wall's gap: a click on it (the world view's use order for the selection)
// walks the new campaign's character there and opens it. The painted door
// tile it replaced opened nothing.
TEST_F(StarterCampaignRunTest, aClickOnTheOutpostsShedDoorWalksTheCharacterThereAndOpensIt) {
    missionOutcome() = MissionOutcome();
    const QuitAnsweredYes yes;
    bool ordered = false;
    bool opened = false;
    bool quit = false;
    std::string doorTemplate;
    loop.eachFrame = [&] {
        if (WGameMain* main = WGameMain::current(); main != nullptr && theWorld != nullptr) {
            if (quit || theWorld->tickCount < 4) return;
            const EntityHandleList doors = taggedEntities(String(campaignmissiongen::kOutpostDoorTag));
            Entity* door = doors.empty() ? nullptr : liveEntity(doors.front());
            if (door != nullptr && !ordered) {
                doorTemplate = door->entPath.c_str();
                main->runKeyAction(String("selectAll"));
                ordered = main->worldView->orderUse(door->getHandle(), 0);
            }
            opened = opened || (door != nullptr && door->isOpen());
            if (opened || theWorld->tickCount > 900) {
                quit = true;
                main->runKeyAction(String("quit"));
            }
            return;
        }
        if (WCampaignWindow* screen = openCampaignWindow()) screen->close(WCampaignWindow::kLeave);
    };
    {
        const menutest::RunWorld run;
        ASSERT_NE(playNewCampaign(), nullptr);
    }
    loop.eachFrame = nullptr;
    ASSERT_LT(loop.frames, kMostCampaignFrames) << "the run never ended";
    EXPECT_EQ(doorTemplate, startertemplates::kDoor);
    EXPECT_TRUE(ordered) << "the door takes a use order";
    EXPECT_TRUE(opened) << "the character walked to the door and opened it";
}

/// The frames a first hour's run may take: some thirty minutes of the game's time.
constexpr int kMostHourFrames = 30000;

/// One entry of the squad into a place, as the run saw it.
struct PlaceEntry {
    std::string mission;
    std::int32_t kind = 0;
    /// The first tick seen: 2 for a place entered, the save's for a game loaded in it.
    std::int32_t firstTick = 0;
    /// The campaign's date the place was entered at.
    std::int64_t campaignClock = 0;
    std::vector<std::string> names;
    /// Each member's place when first seen (x, z), and the place's start.
    std::vector<std::pair<float, float>> at;
    float startX = 0.0f;
    float startZ = 0.0f;
    /// The enemies met there, and whether they are beaten: each lies dead or
    /// has left the field (a roaming stranger may walk off over the edge), and
    /// one at least lies dead.
    std::size_t enemies = 0;
    bool enemiesBeaten = false;
    std::size_t membersDead = 0;
    /// The state checksum of every tick, as first seen.
    std::map<std::int32_t, std::uint32_t> checksums;

    /// The member standing farthest from the place's start, with the distance.
    std::pair<std::string, float> farthestFromStart() const {
        std::pair<std::string, float> farthest{"", 0.0f};
        for (std::size_t i = 0; i < at.size() && i < names.size(); ++i) {
            const float d = std::hypot(at[i].first - startX, at[i].second - startZ);
            if (d >= farthest.second) farthest = {names[i], d};
        }
        return farthest;
    }
};

/// A new player's first hour of the starter campaign, played as the player
/// plays it, with the mouse on the screens: from the title menu a new
/// campaign, a character made in the creation window (a name typed, three
/// skills tagged, the stat points spent, Done); in the outpost the briefing
/// left, the recruit master talked to and two recruits hired on his screen,
/// then the squad over the exit. On the world map (after an optional quick
/// save) a click on the ferry sends the party there; the meetings the map
/// rolls on the way (each opening with a note, read and closed) are fought by
/// the squad and left over the landscape's north edge; at the ferry a click
/// enters it, its film is skipped, and the squad walks through the fence's
/// gap to its north edge (with an optional quick save at a tick), where the
/// campaign ends on the win screen. A run started from a save begins where
/// the save was made.
class FirstHourPlayer {
public:
    FirstHourPlayer(CampaignRunLoop& loop, WWindowManager& manager, testsupport::TempDrive& drive)
        : loop_(loop), manager_(manager), drive_(drive), driver_(manager) {}

    void operator()() {
        ++frame_;
        if (ferryEntered_ && !campaignWon) campaignWon = winScreenShows(manager_);
        if (ferryLeft) finished = true;
        if (finished) {
            if (WCampaignWindow* screen = openCampaignWindow()) screen->close(WCampaignWindow::kLeave);
            if (WGameMain::current() == nullptr && openCampaignWindow() == nullptr) loop_.quit();
            return;
        }
        if (readAndCloseNote(manager_, noteFrames_)) return;
        // A place's arrival film is skipped with a click, as a player does who has seen it.
        if (WMovieWindow* film = guidrive::findWindow<WMovieWindow>(*manager_.root())) {
            if (acting()) driver_.click(*film);
            return;
        }
        WWindow* top = manager_.topModal();
        if (auto* box = dynamic_cast<WQELMessageBox*>(top)) {
            answer(*box);
            return;
        }
        if (auto* input = dynamic_cast<WQELInputBox*>(top)) {
            typeName(*input);
            return;
        }
        if (auto* creation = dynamic_cast<WCharacter*>(top); creation != nullptr && creation->creating) {
            makeCharacter(*creation);
            return;
        }
        if (WGameMain* main = WGameMain::current(); main != nullptr && theWorld != nullptr) {
            // Each world map after a place counts its frames from its first.
            mapFrames_ = 0;
            framesOffTheGame_ = 0;
            playMission(*main);
            return;
        }
        if (WCampaignWindow* screen = openCampaignWindow()) {
            framesOffTheGame_ = 0;
            playWorldMap(*screen);
            return;
        }
        mapFrames_ = 0;
        onMap_ = true;
        startFromTheMenus();
    }

    /// Quick saves kept under these names (none when empty): on the world map
    /// after the outpost, and in the ferry at the tick.
    std::string worldMapSaveAs;
    std::string ferrySaveAs;
    std::int32_t ferrySaveTick = -1;
    /// The run begins at the title menu (else in a saved game).
    bool startsAtTheMenus = false;
    static constexpr const char* kCharacterName = "Kestrel";

    bool characterMade = false;
    /// What the creation window said when it refused Done, if it did.
    std::string creationRefused;
    std::size_t hired = 0;
    bool recruitingDone = false;
    /// The World's tick when the recruit screen's Done was pressed, and thirty frames on.
    std::int32_t tickAtRecruitingDone = -1;
    std::int32_t tickAfterRecruitingDone = -1;
    bool worldMapSaved = false;
    bool ferrySaved = false;
    bool ferryLeft = false;
    /// The campaign's win screen showed after the ferry.
    bool campaignWon = false;
    bool finished = false;
    std::vector<PlaceEntry> entries;
    std::vector<std::string> boxesAnswered;

private:
    static constexpr std::int32_t kActEvery = 4;

    bool acting() const { return frame_ % kActEvery == 0; }

    void startFromTheMenus() {
        // Neither a place nor the world map for long after a place was played:
        // the campaign ended early, and so does the run.
        if (!startsAtTheMenus || !entries.empty()) {
            if (++framesOffTheGame_ > 200) loop_.quit();
            return;
        }
        if (!acting()) return;
        if (auto* selection = guidrive::findWindow<WCharacterSelection>(manager_)) {
            driver_.click(*selection->newButton);
        } else if (auto* single = guidrive::findWindow<WSingleMain>(manager_)) {
            driver_.click(*single->newCampaignButton());
        } else if (auto* title = guidrive::findWindow<WMainMenu>(manager_)) {
            driver_.click(*title->singlePlayerButton());
        }
    }

    /// A question is answered with its first button (yes); a notice is closed.
    void answer(WQELMessageBox& box) {
        if (!acting() || box.buttons().empty()) return;
        std::string text;
        for (WWindow* child = box.firstChild(); child != nullptr; child = child->next())
            if (auto* list = dynamic_cast<WTextList*>(child))
                for (const MarkupLine& line : list->markup().lines()) text += line.text.c_str();
        boxesAnswered.push_back(text);
        if (dynamic_cast<WCharacter*>(box.parent()) != nullptr) creationRefused = text;
        driver_.click(*box.buttons().front());
    }

    void typeName(WQELInputBox& box) {
        if (!acting()) return;
        if (box.editBox->getText().empty()) {
            driver_.type(kCharacterName);
            return;
        }
        // The box's first button is its OK.
        for (WWindow* child = box.firstChild(); child != nullptr; child = child->next()) {
            if (auto* button = dynamic_cast<WQELButton*>(child)) {
                driver_.click(*button);
                return;
            }
        }
    }

    /// One step of making the character per action frame: the name, a tag, a stat point, then Done.
    void makeCharacter(WCharacter& window) {
        if (!acting()) return;
        Entity* made = window.entity();
        if (made == nullptr) return;
        if (made->customName.empty()) {
            driver_.click(*window.identity->nameButton);
            return;
        }
        if (window.sheet.current.traits[Traits::TagsAvailable] > 0) {
            for (const char* skill : {"smallGuns", "firstAid", "meleeWeapons", "unarmed"}) {
                WImageCheckBox* box = window.tagBoxes[static_cast<std::size_t>(Skills::findIndex(String(skill)))];
                if (window.sheet.base.skills.tags[static_cast<std::size_t>(Skills::findIndex(String(skill)))] != 0)
                    continue;
                driver_.click(*box);
                return;
            }
        }
        if (window.sheet.base.traits[Traits::StatsAvailable] > 0) {
            // Agility, perception and endurance first, a point at a time, round the stats.
            static constexpr int kOrder[] = {5, 1, 2, 0, 6, 4, 3};
            const int stat = kOrder[statClicks_++ % static_cast<int>(std::size(kOrder))];
            driver_.click(*window.statPlus[static_cast<std::size_t>(stat)]);
            return;
        }
        characterMade = true;
        driver_.click(*window.doneButton);
    }

    void playWorldMap(WCampaignWindow& screen) {
        onMap_ = true;
        // The screen ignores input for its first 100 ms.
        if (++mapFrames_ < 10) return;
        if (!worldMapSaveAs.empty() && !worldMapSaved) {
            screen.onKeyPress(83, 0, 0x40);
            worldMapSaved = keepQuickSave(drive_, worldMapSaveAs);
            return;
        }
        // The same frame of the screen in a straight run and in one from its save.
        if (mapFrames_ < 12) return;
        const CoreMission* ferry = theCampaign->findCoreMission(String(campaignmissiongen::kNextLocationKey));
        if (ferry == nullptr) return;
        if (screen.worldView()->isTravelling()) return;
        goToPlace(manager_, screen, *ferry);
    }

    /// The entry's record, begun at its first tick with the members.
    PlaceEntry& entryOf(const std::vector<Actor*>& members) {
        const std::int32_t tick = theWorld->tickCount;
        if (!entries.empty() && !onMap_ && tick >= lastTick_) return entries.back();
        onMap_ = false;
        PlaceEntry& entry = entries.emplace_back();
        entry.mission = theCampaign->currentMissionFile.c_str();
        entry.kind = theCampaign->missionKind;
        entry.firstTick = tick;
        entry.campaignClock = theCampaign->gameClock;
        for (Actor* member : members) {
            // The name the player knows the member by: the one given, else the template's.
            const String& given = member->getCustomName();
            entry.names.push_back(given.empty() ? member->displayName.c_str() : given.c_str());
            entry.at.emplace_back(member->worldPosition().x, member->worldPosition().z);
        }
        const bool landscape = entry.kind == MissionKindRandomEncounter;
        const bool revisit = theCampaign->isRevisit() && !landscape;
        entry.startX = landscape ? campaignmissiongen::kLandscapeCentre
                                 : (revisit ? campaignmissiongen::kRevisitX : campaignmissiongen::kFirstVisitX);
        entry.startZ = landscape ? campaignmissiongen::kLandscapeCentre
                                 : (revisit ? campaignmissiongen::kRevisitZ : campaignmissiongen::kFirstVisitZ);
        enemies_ = enemyHandles();
        entry.enemies = enemies_.size();
        return entry;
    }

    void playMission(WGameMain& main) {
        // A place's briefing is read and left by its button.
        if (main.kavdex != nullptr && main.kavdex->backButton != nullptr && acting()) {
            driver_.click(*main.kavdex->backButton);
        }
        const std::vector<Actor*> members = squadMembers();
        if (theWorld->tickCount < 2 || members.empty()) return;
        PlaceEntry& entry = entryOf(members);
        const std::int32_t tick = theWorld->tickCount;
        lastTick_ = tick;
        if (entry.checksums.find(tick) == entry.checksums.end()) entry.checksums[tick] = theWorld->stateChecksum();
        const std::string mission = entry.mission;
        const bool outpost = mission == campaignmissiongen::missionPath(0);
        const bool ferry = mission == campaignmissiongen::missionPath(1) || mission.find("ferry") != std::string::npos;
        if (entry.kind == MissionKindRandomEncounter) {
            const auto dead = [](EntityHandle h) {
                Entity* enemy = liveEntity(h);
                return enemy != nullptr && enemy->isDead();
            };
            entry.enemiesBeaten = std::any_of(enemies_.begin(), enemies_.end(), dead) &&
                                  std::all_of(enemies_.begin(), enemies_.end(),
                                              [&](EntityHandle h) { return dead(h) || liveEntity(h) == nullptr; });
            entry.membersDead = 0;
            for (EntityHandle handle : theWorld->players[campaignmissiongen::kSquadPlayer].squad) {
                Entity* member = liveEntity(handle);
                entry.membersDead += member != nullptr && member->isDead() ? 1 : 0;
            }
        }
        if (ferry) {
            ferryEntered_ = true;
            if (ferrySaveTick >= 0 && !ferrySaved && tick >= ferrySaveTick) {
                main.runKeyAction(String("quickSave"));
                ferrySaved = keepQuickSave(drive_, ferrySaveAs);
                return;
            }
        }
        if (outpost && !recruitingDone && !recruit(main)) return;
        if (outpost && tickAfterRecruitingDone < 0 && recruitingDone) {
            if (++framesSinceRecruiting_ < 30) return;
            tickAfterRecruitingDone = tick;
            // A game that stands still after the screen goes no further.
            if (tick <= tickAtRecruitingDone) loop_.quit();
        }
        if (tickOrdered_ == tick || tick % 16 != 0) return;
        tickOrdered_ = tick;
        if (entry.kind == MissionKindRandomEncounter && enemiesStanding() > 0) {
            fightNearestEnemies(main, members);
            return;
        }
        // The way out: the places' exits and the landscape's edges lie north;
        // in the ferry through the fence's gap first.
        if (ferry) {
            walkThroughTheFerrysGap(main, members);
            return;
        }
        if (outpost) {
            walkSquadToRow(main, members, 10.0f, 30.0f);
            return;
        }
        walkToTheNorthEdge(main, members);
    }

    /// The recruiting in the outpost, a step per action frame; true once it is done.
    bool recruit(WGameMain& main) {
        if (!acting()) return false;
        if (auto* screen = dynamic_cast<WSingleRecruit*>(main.recruit)) {
            hired = static_cast<std::size_t>(std::max(screen->memberCount() - 1, 0));
            WListItem* row = screen->list->itemAt(0);
            if (hired >= 2 || row == nullptr) {
                tickAtRecruitingDone = theWorld->tickCount;
                recruitingDone = true;
                driver_.click(*screen->doneButton);
            } else if (screen->selectedCandidate().isNull()) {
                driver_.click(*row);
            } else {
                driver_.click(*screen->hireButton);
            }
            return false;
        }
        if (main.speech != nullptr) {
            if (main.speech->recruitButton != nullptr && main.speech->recruitButton->isVisible())
                driver_.click(*main.speech->recruitButton);
            return false;
        }
        const std::int32_t tick = theWorld->tickCount;
        if (tick - talkOrderedAt_ < 32) return false;
        const EntityHandleList recruiters = taggedEntities(String(campaignmissiongen::kOutpostRecruiterTag));
        if (recruiters.empty()) return false;
        talkOrderedAt_ = tick;
        main.runKeyAction(String("selectAll"));
        main.worldView->orderTalk(recruiters.front(), 0);
        return false;
    }

public:
    /// Whether the ferry was played: set on its first tick.
    bool ferryEntered() const { return ferryEntered_; }
    /// Called by the run once the ferry's mission is gone.
    void noteFerryLeft() { ferryLeft = ferryEntered_; }

private:
    CampaignRunLoop& loop_;
    WWindowManager& manager_;
    testsupport::TempDrive& drive_;
    guidrive::ScreenDriver driver_;
    std::int64_t frame_ = 0;
    int mapFrames_ = 0;
    int noteFrames_ = 0;
    int statClicks_ = 0;
    int framesSinceRecruiting_ = 0;
    int framesOffTheGame_ = 0;
    bool onMap_ = true;
    bool ferryEntered_ = false;
    std::int32_t lastTick_ = 0;
    std::int32_t tickOrdered_ = -1;
    std::int32_t talkOrderedAt_ = -1000;
    std::vector<EntityHandle> enemies_;
};

/// Each place entered stands its whole squad at the place's start; each
/// meeting ends with its enemies dead.
void expectEntriesPlayedWell(const std::vector<PlaceEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PlaceEntry& entry = entries[i];
        SCOPED_TRACE("entry " + std::to_string(i) + ": " + entry.mission);
        if (entry.firstTick <= 3) {
            const auto [member, distance] = entry.farthestFromStart();
            EXPECT_LT(distance, 6.0f) << member << " entered " << distance << " units from the place's start";
        }
        if (entry.kind == MissionKindRandomEncounter) {
            EXPECT_GT(entry.enemies, 0u) << "a meeting brings enemies";
            EXPECT_TRUE(entry.enemiesBeaten) << "the squad won the meeting; " << entry.membersDead << " of it dead";
        }
    }
}

/// The entries of the run from the first one of the mission on.
std::vector<const PlaceEntry*> entriesFrom(const std::vector<PlaceEntry>& entries, std::size_t first) {
    std::vector<const PlaceEntry*> from;
    for (std::size_t i = first; i < entries.size(); ++i) from.push_back(&entries[i]);
    return from;
}

// The ctest entry campaign_first_hour runs this: a new player's first hour
// from the title menu to the end of the ferry, as described for
// FirstHourPlayer; then the same from a quick save made on the world map
// after the outpost and from one made in the ferry, which end in the same
// checksums. Every member who enters a place stands at its start (a member
// once came into the ferry at the last field's coordinates, where it could
// never reach the exit), and the meetings the map rolls are won. A game
// loaded on the world map once rolled other meetings (the map seeded its
// rolls anew from the day it was loaded), and one loaded in the ferry lost
// the members who waited after a failed re-plan.
TEST_F(StarterCampaignRunTest, aNewPlayersFirstHourFromTheCreationScreenToTheFerryAndReloadsGoOnTheSame) {
    missionOutcome() = MissionOutcome();
    // The world map's rolls are seeded from the calendar each time it opens. A
    // player's calendar moves on between two openings; this one goes with the
    // campaign's clock, so every run and every reload rolls the same, and the
    // map after a meeting does not roll the meeting before it again.
    WWorldWindow::setCalendarClockForTests(
        [] { return std::int64_t{1234567} + (theCampaign != nullptr ? theCampaign->gameClock / 1000 : 0); });
    encountersEnabled = true;
    struct CalendarBack {
        ~CalendarBack() { WWorldWindow::setCalendarClockForTests(nullptr); }
    } const calendarBack;
    constexpr std::int32_t kFerrySaveTick = 40;
    const auto play = [this](FirstHourPlayer& player, const char* save) {
        loop.frames = 0;
        loop.quitting = false;
        loop.mostFrames = kMostHourFrames;
        loop.draws = true;
        loop.eachFrame = [&player] {
            if (player.ferryEntered() && (WGameMain::current() == nullptr || theWorld == nullptr))
                player.noteFerryLeft();
            player();
        };
        if (save == nullptr) {
            keepFrontEndOpenForTests(true);
            const menutest::RunWorld run;
            runFrontEnd(&manager);
            keepFrontEndOpenForTests(false);
        } else {
            const menutest::RunWorld run;
            auto* menus = new WMenuManager(&manager);
            loadSavedGame(menus, String(save), false, false);
            // The program goes on drawing what the game ended on (the win screen) until the player is done.
            bool running = true;
            loop.loop(running);
            menus->close(0);
            manager.flushDeletes();
        }
        loop.eachFrame = nullptr;
        loop.quitting = false;
        loop.draws = false;
        EXPECT_LT(loop.frames, kMostHourFrames) << "the run never ended";
        campaign.clear();
    };

    FirstHourPlayer straight(loop, manager, driveC);
    straight.worldMapSaveAs = "first_hour_map.sav";
    straight.ferrySaveAs = "first_hour_ferry.sav";
    straight.ferrySaveTick = kFerrySaveTick;
    straight.startsAtTheMenus = true;
    play(straight, nullptr);
    EXPECT_TRUE(straight.characterMade) << straight.creationRefused;
    EXPECT_EQ(straight.creationRefused, "") << "Done took the character";
    EXPECT_EQ(straight.hired, 2u) << "two recruits hired on the recruit master's screen";
    ASSERT_TRUE(straight.recruitingDone);
    EXPECT_GT(straight.tickAfterRecruitingDone, straight.tickAtRecruitingDone)
        << "the game goes on after the recruit screen's Done";
    ASSERT_FALSE(straight.entries.empty());
    EXPECT_EQ(straight.entries.front().mission, campaignmissiongen::missionPath(0))
        << "a new game begins at the outpost";
    EXPECT_EQ(straight.entries.front().names, std::vector<std::string>{FirstHourPlayer::kCharacterName})
        << "the character made, carried";
    ASSERT_GE(straight.entries.size(), 3u) << "the outpost, a meeting at least and the ferry";
    EXPECT_EQ(straight.entries.back().mission, campaignmissiongen::missionPath(1)) << "the ferry reached";
    EXPECT_EQ(straight.entries[1].names.size(), 3u) << "the character and the two recruits left the outpost";
    expectEntriesPlayedWell(straight.entries);
    for (const PlaceEntry& entry : straight.entries) {
        if (entry.kind == MissionKindRandomEncounter) {
            EXPECT_GT(entry.checksums.size(), 100u) << "a fight of some seconds";
        }
    }
    EXPECT_TRUE(straight.worldMapSaved);
    EXPECT_TRUE(straight.ferrySaved);
    EXPECT_TRUE(straight.ferryLeft) << "the squad walked out of the ferry";
    EXPECT_TRUE(straight.campaignWon) << "the ferry's north edge ends the campaign on the win screen";
    EXPECT_TRUE(campaign.isEmpty());

    // The world-map save goes on to every meeting and the ferry as the straight run,
    // at the same dates, on a machine whose clock reads otherwise (a player
    // loads the game on a machine up for a month, its millisecond count past
    // the half of its 32 bits); the ferry's save goes on from its tick.
    loop.tick += 0x80000000u + 4321u;
    FirstHourPlayer fromTheMap(loop, manager, driveC);
    play(fromTheMap, "/c:/first_hour_map.sav");
    FirstHourPlayer fromTheFerry(loop, manager, driveC);
    play(fromTheFerry, "/c:/first_hour_ferry.sav");
    struct Resumed {
        const char* saved;
        const FirstHourPlayer& run;
        std::size_t firstStraightEntry;
    };
    for (const Resumed& resumed : {Resumed{"on the world map", fromTheMap, 1},
                                   Resumed{"in the ferry", fromTheFerry, straight.entries.size() - 1}}) {
        SCOPED_TRACE(resumed.saved);
        expectEntriesPlayedWell(resumed.run.entries);
        EXPECT_TRUE(resumed.run.ferryLeft);
        EXPECT_TRUE(resumed.run.campaignWon);
        const std::vector<const PlaceEntry*> expected = entriesFrom(straight.entries, resumed.firstStraightEntry);
        const auto named = [](const auto& entries) {
            std::string list;
            for (const auto& entry : entries) {
                const PlaceEntry& place = entry;
                list += " " + place.mission + "@" +
                        std::to_string(place.checksums.empty() ? -1 : place.checksums.rbegin()->first);
            }
            return list;
        };
        ASSERT_EQ(resumed.run.entries.size(), expected.size())
            << "the same places, one after another: straight" << named(straight.entries) << ", resumed"
            << named(resumed.run.entries);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const PlaceEntry& mine = resumed.run.entries[i];
            SCOPED_TRACE(expected[i]->mission);
            // A place saved in is played on from its working copy, under the place's name.
            EXPECT_EQ(std::filesystem::path(mine.mission).stem(), std::filesystem::path(expected[i]->mission).stem());
            EXPECT_EQ(mine.campaignClock, expected[i]->campaignClock) << "entered at the same date";
            ASSERT_FALSE(mine.checksums.empty());
            EXPECT_EQ(firstDifferentTick(expected[i]->checksums, mine.checksums, mine.firstTick), -1)
                << "the reloaded game plays the place as the one that never stopped";
            EXPECT_EQ(mine.checksums.rbegin()->first, expected[i]->checksums.rbegin()->first)
                << "left at the same tick";
        }
    }
    ASSERT_FALSE(fromTheFerry.entries.empty());
    EXPECT_EQ(fromTheFerry.entries.front().firstTick, kFerrySaveTick) << "the ferry went on from the tick it was saved";
}

}  // namespace
