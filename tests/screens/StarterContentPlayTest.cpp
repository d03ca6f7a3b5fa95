// The starter campaign's ferry as a player meets it, the program run headless
// on the starter data: a campaign game saved with the party at the ferry,
// the party clicked on the world map; the film the landing shows on arrival
// plays and is skipped with Escape; member 1, chosen with its key, is sent
// with a click to the dead ferryman and then to the crate, and each time the
// loot window opens on what was clicked with every item it holds; the wrist
// computer's archives then list the film, and a click on its row plays it
// again. And the generated open field: member 1 sent to the empty truck with
// a click boards it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "data/generators/art/SkirmishArt.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/display/Display.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/map/MapSearch.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WMovieWindow.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "platform/window/Window.h"
#include "script/TaggedEntities.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::clickOnEntity;
using sweep::ClickWhenTaken;
using sweep::enterFromTheWorldMap;
using sweep::glideOver;
using sweep::glideTo;
using sweep::screenPointOf;
using sweep::sendTo;
using sweep::tagged;

constexpr const char* kFerrySavePath = "/c:/ferry_campaign.sav";
constexpr const char* kOutpostSavePath = "/c:/outpost_campaign.sav";

/// The placed tiles of the art's file in a box (map units).
std::vector<MapObjectCore*> tilesIn(const char* path, const Box3& box) {
    ListCollision search;
    search.includeTrellis = 1;
    search.includeEthereal = 1;
    search.setBox(box);
    theWorld->map.runSearch(search);
    const std::uint16_t id = theWorld->map.findTileFile(String(path));
    std::vector<MapObjectCore*> found;
    for (MapObjectCore* object : search.results)
        if (object->isTileInstance() && object->tileId == id) found.push_back(object);
    return found;
}

/// The display names of the items the loot window pictures in its cells.
std::multiset<std::string> lootShown(WLoot& loot) {
    std::multiset<std::string> names;
    std::vector<WWindow*> open{loot.panel};
    while (!open.empty()) {
        WWindow* w = open.back();
        open.pop_back();
        if (w == nullptr) continue;
        for (WWindow* child = w->firstChild(); child != nullptr; child = child->next()) {
            if (auto* cell = dynamic_cast<WIIBase*>(child); cell != nullptr && cell->isVisible()) {
                if (Entity* item = liveEntity(cell->item)) names.insert(item->displayName.c_str());
            }
            open.push_back(child);
        }
    }
    return names;
}

std::multiset<std::string> heldBy(Entity& holder) {
    std::multiset<std::string> names;
    for (EntityHandle held : holder.getInventory(true))
        if (Entity* item = liveEntity(held)) names.insert(item->displayName.c_str());
    return names;
}

/// What the run saw of one thing looted.
struct Looted {
    bool opened = false;
    bool onTarget = false;
    std::multiset<std::string> held;
    std::multiset<std::string> shown;
};

/// A click about a point of the world where the view's cursor says the click
/// climbs (a stair or a ladder above the member).
ClickWhenTaken clickToClimb(ScreenDriver& driver, const Vector3& at) {
    return ClickWhenTaken(
        driver,
        [at](Point& aim) {
            aim = screenPointOf(at);
            return true;
        },
        [](WGameWorld& view) { return view.climbDirectionAtCursor() == 1; },
        {{0, 0}, {0, -2}, {2, 0}, {-2, 0}, {0, 2}, {3, -3}, {-3, -3}, {0, -5}});
}

/// A click through the open doorway, on a point of the ground behind it,
/// where the pointer does not lie on the member. The member is read when the
/// script runs: it is chosen after the script is written.
ClickWhenTaken clickThroughTheDoorway(ScreenDriver& driver, const Vector3& at, const EntityHandle& member) {
    return ClickWhenTaken(
        driver,
        [at](Point& aim) {
            aim = screenPointOf(at);
            return true;
        },
        [&member](WGameWorld& view) { return view.hoveredEntity != member; },
        {{0, 0}, {-3, 0}, {3, 0}, {0, -3}, {-3, -3}, {3, -3}});
}

/// The member selected with the key, once the squad is there.
void selectMember(ScriptWindow& script, ScreenDriver& driver, char key, EntityHandle& member) {
    script.then([&driver, key] { driver.pressKey(key); });
    script.waitFor("the member selected", [&member] {
        WGameMain* main = WGameMain::current();
        member = main != nullptr ? main->worldView->firstSelectedUnit() : EntityHandle();
        return !member.isNull();
    });
}

/// The pointer in the middle of the screen, the game view showing the squad.
void waitForTheSquad(ScriptWindow& script, ScreenDriver& driver) {
    script.then([&driver] { driver.moveTo(Point(400, 300)); });
    sweep::waitForTheSquad(script, 2000);
    script.settle(10);
}

/// Into the outpost from the world map with its tagged entity, as a player
/// goes in: past the briefing the wrist computer opens on (its button starts
/// the mission), member 1 selected. False when the saved game was not made.
bool enterTheOutpost(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const char* tag, EntityHandle& member) {
    const bool saveWritten = sweep::writeCampaignSave(kOutpostSavePath, "qel_outpost", {"scout"});
    enterFromTheWorldMap(script, driver, root, tag, "the outpost");
    sweep::leaveTheBriefing(script, driver, root);
    selectMember(script, driver, '1', member);
    return saveWritten;
}

/// Runs the program on the outpost's saved game: the outpost entered from
/// the world map, member 1 sent with a click to the tagged thing (named what),
/// then the rest of the script. Notes whether the saved game was made.
std::string playTheOutpost(const char* tag, const std::string& what, EntityHandle& member, bool& saveWritten,
                           const sweep::Script& rest) {
    return sweep::runProgram({800, 600},
                             [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
                                 saveWritten = enterTheOutpost(script, driver, windows, tag, member);
                                 sendTo(script, driver, tag, what);
                                 rest(script, driver, windows);
                             },
                             {"-save", kOutpostSavePath});
}

class StarterFerryPlay : public sweep::SweepFixture {};

TEST_F(StarterFerryPlay, theFerrysBodyAndCrateOpenTheLootWindowAndItsFilmReplaysFromTheArchives) {
    bool saveWritten = false, arrivalFilm = false, escaped = false, archived = false, replayed = false;
    bool listKept = false;
    EntityHandle member;
    std::vector<std::string> archiveRows;
    Looted body, crate;
    const std::string failure = sweep::runProgram(
        {800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            saveWritten = sweep::writeCampaignSave(kFerrySavePath, "qel_ferry", {"scout"});
            enterFromTheWorldMap(script, driver, root, campaignmissiongen::kFerryBodyTag, "the ferry");
            // The film shows on arrival; Escape skips it.
            script.waitFor(
                "the arrival film, played and skipped",
                [&] {
                    if (WMovieWindow* movie = findWindow<WMovieWindow>(root)) {
                        arrivalFilm = arrivalFilm || movie->started();
                        if (movie->started() && !escaped) {
                            driver.pressKey(platform::vk::kEscape);
                            escaped = true;
                        }
                        return false;
                    }
                    return arrivalFilm;
                },
                1500);
            script.then([&] {
                archived = theCampaign != nullptr &&
                           std::find(theCampaign->movieTitleKeys.begin(), theCampaign->movieTitleKeys.end(),
                                     String(campaignmissiongen::kFerryMovieTitle)) != theCampaign->movieTitleKeys.end();
            });
            script.settle(10);
            selectMember(script, driver, '1', member);
            const struct {
                const char* tag;
                Looted* looted;
            } targets[] = {{campaignmissiongen::kFerryBodyTag, &body}, {campaignmissiongen::kFerryCrateTag, &crate}};
            for (const auto& target : targets) {
                const char* tag = target.tag;
                Looted* looted = target.looted;
                script.waitFor(std::string("a click on the ") + tag, clickOnEntity(driver, tag), 400);
                script.waitFor(
                    std::string("the loot window over the ") + tag,
                    [looted, tag] {
                        WGameMain* main = WGameMain::current();
                        if (main == nullptr || main->loot == nullptr) return false;
                        Entity* target = tagged(tag);
                        looted->opened = true;
                        looted->onTarget = target != nullptr && main->loot->target == target->getHandle();
                        if (target != nullptr) looted->held = heldBy(*target);
                        return true;
                    },
                    1500);
                script.settle(5);
                script.then([looted] {
                    WGameMain* main = WGameMain::current();
                    if (main == nullptr || main->loot == nullptr) return;
                    looted->shown = lootShown(*main->loot);
                    main->openWindow(InGameWindow::kGameView);
                });
                script.settle(5);
            }
            // The wrist computer's archives, its key and its page button.
            script.then([&driver] { driver.pressKey('D'); });
            script.waitFor("the wrist computer", [&root] { return findWindow<WKavdexScreen>(root) != nullptr; });
            script.settle(5);
            script.then([&driver] { EXPECT_TRUE(driver.click("Archives")) << "the archives button"; });
            script.settle(5);
            script.then([&root, &archiveRows, &driver] {
                WKavdexScreen* kavdex = findWindow<WKavdexScreen>(root);
                if (kavdex == nullptr) return;
                for (WListItem* row : kavdex->entryList->items()) archiveRows.push_back(guicheck::shownText(*row));
                EXPECT_TRUE(driver.click("The ferry landing")) << "the film's row";
            });
            script.waitFor(
                "the film again",
                [&] {
                    WMovieWindow* movie = findWindow<WMovieWindow>(root);
                    if (movie == nullptr || !movie->started()) return false;
                    replayed = true;
                    driver.pressKey(platform::vk::kEscape);
                    return true;
                },
                600);
            script.waitFor("the film to end", [&root] { return findWindow<WMovieWindow>(root) == nullptr; });
            script.then([&root, &listKept] {
                WKavdexScreen* kavdex = findWindow<WKavdexScreen>(root);
                listKept =
                    kavdex != nullptr && kavdex->entryList->isVisible() && kavdex->entryList->getSelectedIndex() < 0;
            });
        },
        {"-save", kFerrySavePath});
    ASSERT_TRUE(saveWritten) << "the campaign's saved game could not be made";
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(arrivalFilm) << "the landing's film on arrival";
    EXPECT_TRUE(archived) << "the film in the campaign's archives";
    for (const auto& [what, looted] : {std::pair{"body", &body}, std::pair{"crate", &crate}}) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(looted->opened);
        EXPECT_TRUE(looted->onTarget) << "the loot window is over what was clicked";
        EXPECT_GE(looted->held.size(), 3u);
        EXPECT_EQ(looted->shown, looted->held) << "every item it holds, pictured";
    }
    EXPECT_EQ(archiveRows, std::vector<std::string>{"The ferry landing"});
    EXPECT_TRUE(replayed) << "the archives' row plays the film";
    EXPECT_TRUE(listKept) << "the archives stay, no row selected";
}

class OpenFieldPlay : public sweep::SweepFixture {};

TEST_F(OpenFieldPlay, memberOneSentToTheEmptyTruckWithAClickBoardsIt) {
    EntityHandle member;
    bool boarded = false;
    const std::string failure = sweep::runOnTheSkirmish(
        {800, 600}, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager&) {
            waitForTheSquad(script, driver);
            selectMember(script, driver, '1', member);
            sendTo(script, driver, skirmishgen::kHarnessTruck, "truck");
            // Under a loaded machine the click sometimes reaches the ground
            // beside the truck and the member only walks up to it; a player
            // clicks the truck again then, and so does the script.
            script.waitFor(
                "member 1 in the truck",
                [&member, &boarded, again = clickOnEntity(driver, skirmishgen::kHarnessTruck),
                 waited = std::make_shared<int>(0)]() mutable {
                    Entity* truck = tagged(skirmishgen::kHarnessTruck);
                    Entity* ranger = liveEntity(member);
                    boarded = truck != nullptr && ranger != nullptr && ranger->vehicle == truck->getHandle();
                    if (!boarded && ++*waited > 300 && again()) *waited = 0;
                    return boarded;
                },
                2000);
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(boarded);
}

// A member clicked up a flight of stairs or a ladder climbs it and stands
// on the platform's top; each way from the ground beside it.
TEST_F(OpenFieldPlay, aMemberClickedOntoThePlatformsStairsOrLadderClimbsToItsTop) {
    constexpr float kTop = static_cast<float>(skirmishgen::kHarnessPlatformTop) * 0.25f;
    const float x0 = static_cast<float>(skirmishgen::kHarnessPlatform.x) * 0.25f;
    const float z0 = static_cast<float>(skirmishgen::kHarnessPlatform.z) * 0.25f;
    const float length = static_cast<float>(skirmishgen::kHarnessPlatformLength) * 0.25f;
    struct Case {
        const char* way;
        char key;
        /// A point on the stairs' middle step, or on the ladder's face.
        Vector3 aim;
        bool climbed = false;
        Vector3 stood;
    };
    Case cases[] = {
        {"ladder", '1', Vector3(x0 - 0.25f, 2.0f, z0 + 2.0f), false, Vector3()},
        {"stairs", '2', Vector3(x0 + length + 2.5f, 2.0f, z0 + 2.0f), false, Vector3()},
    };
    const std::string failure = sweep::runOnTheSkirmish(
        {800, 600}, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager&) {
            waitForTheSquad(script, driver);
            for (Case& c : cases) {
                auto member = std::make_shared<EntityHandle>();
                selectMember(script, driver, c.key, *member);
                glideTo(script, c.aim);
                script.waitFor(std::string("a click on the ") + c.way, clickToClimb(driver, c.aim), 400);
                script.waitFor(
                    std::string("the member up the ") + c.way,
                    [member, &c] {
                        auto* actor = dynamic_cast<Actor*>(liveEntity(*member));
                        if (actor == nullptr) return false;
                        c.stood = actor->worldPosition();
                        c.climbed = c.stood.y > kTop - 0.01f && !actor->hasPath();
                        return c.climbed;
                    },
                    3000);
            }
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        EXPECT_TRUE(c.climbed);
        EXPECT_NEAR(c.stood.y, kTop, 0.01f) << "on the upper level";
        // On the platform or the flight's top step, beside it at the same height.
        EXPECT_GE(c.stood.x, x0);
        EXPECT_LE(c.stood.x, x0 + length + 2.0f);
        EXPECT_GE(c.stood.z, z0);
        EXPECT_LE(c.stood.z, z0 + 4.0f);
    }
}

// The hut's roof is drawn over the hut until the selected member walks in:
// then it pops away, so the member can be seen inside.
TEST_F(OpenFieldPlay, theHutsRoofIsCutAwayOverTheSelectedMemberInside) {
    const float hx = static_cast<float>(skirmishgen::kHarnessHut.x) * 0.25f;
    const float hz = static_cast<float>(skirmishgen::kHarnessHut.z) * 0.25f;
    const Vector3 inside(hx + 4.0f, static_cast<float>(skirmishgen::kHarnessHut.y) * 0.25f, hz + 2.5f);
    const Box3 hut(skirmishgen::kHarnessHut.x, 0, skirmishgen::kHarnessHut.z, skirmishgen::kHarnessHut.x + 32, 64,
                   skirmishgen::kHarnessHut.z + 20);
    auto roofState = std::make_shared<std::vector<std::int32_t>>();
    const auto roofStates = [roofState, hut] {
        roofState->clear();
        for (MapObjectCore* roof : tilesIn(skirmishart::kRoofTile, hut))
            roofState->push_back(theWorld->map.getGroupState(roof->autoGroup, true));
    };
    std::vector<std::int32_t> before;
    bool entered = false;
    EntityHandle member;
    const std::string failure = sweep::runOnTheSkirmish(
        {800, 600}, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager&) {
            waitForTheSquad(script, driver);
            selectMember(script, driver, '3', member);
            glideTo(script, inside);
            script.settle(5);
            script.then([&] {
                roofStates();
                before = *roofState;
                driver.clickAt(screenPointOf(inside));
            });
            script.waitFor(
                "the member in the hut",
                [&] {
                    auto* actor = dynamic_cast<Actor*>(liveEntity(member));
                    if (actor == nullptr) return false;
                    const Vector3 at = actor->worldPosition();
                    entered = at.x > hx && at.x < hx + 8.0f && at.z > hz && at.z < hz + 5.0f;
                    return entered && !actor->hasPath();
                },
                3000);
            script.settle(5);
            script.then(roofStates);
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(entered) << "the member walked into the hut";
    EXPECT_EQ(before, std::vector<std::int32_t>(2, 0)) << "the roof is drawn while the member is outside";
    EXPECT_EQ(*roofState, std::vector<std::int32_t>(2, 1)) << "and cut away over the member inside";
}

/// The bar's lines as the player reads them; every line that is not one
/// message marked by the list's bullet (two run together, or none) is kept
/// in the faults.
void readTheBar(std::vector<std::string>& lines, std::vector<std::string>& faults) {
    WGameMain* main = WGameMain::current();
    if (main == nullptr || main->gameBar == nullptr) return;
    lines.clear();
    for (const MarkupLine& line : main->gameBar->messageList()->markup().lines()) {
        std::string text = line.text.c_str();
        std::erase(text, '\n');
        if (text.empty()) continue;
        lines.push_back(text);
        if (std::count(text.begin(), text.end(), '\x7f') != 1 || text.front() != '\x7f') faults.push_back(text);
    }
}

class StarterOutpostPlay : public sweep::SweepFixture {};

// The outpost as a new player meets it from the world map: member 1 sent to
// the medical kit by the shed picks it up, a turn is fought in turn mode
// (Return, space to end it, Return to end combat) with the armour of the
// unspent points gone afterwards, a quick save is reported once, and the
// squad sent over the north edge leaves for the world map; every bar line is
// one message.
TEST_F(StarterOutpostPlay, aMemberPicksUpTheKitFightsATurnAndTheSquadLeavesOverTheExit) {
    bool saveWritten = false, pickedUp = false, turnMode = false, left = false;
    std::int32_t armourBefore = -1, armourAfter = -2;
    EntityHandle member;
    std::vector<std::string> lines, faults;
    const std::string failure = playTheOutpost(
        campaignmissiongen::kOutpostKitTag, "kit", member, saveWritten,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.waitFor(
                "the kit in member 1's pack",
                [&member, &pickedUp] {
                    auto* actor = dynamic_cast<Actor*>(liveEntity(member));
                    const EntityHandleList kits = taggedEntities(String(campaignmissiongen::kOutpostKitTag));
                    pickedUp = actor != nullptr && !kits.empty() && actor->hasItem(kits.front());
                    return pickedUp;
                },
                3000);
            script.then([&] { readTheBar(lines, faults); });

            // A turn in turn mode.
            script.then([&member, &armourBefore] {
                if (Entity* actor = liveEntity(member))
                    armourBefore = actor->getAttributes().derived[Derived::ArmorClass];
            });
            script.then([&driver] { driver.pressKey(platform::vk::kReturn, '\r'); });
            script.waitFor(
                "turn mode", [&turnMode] { return turnMode = theWorld != nullptr && theWorld->turnMode != 0; }, 300);
            script.waitFor(
                "member 1's turn", [&member] { return theWorld != nullptr && theWorld->canActNow(member); }, 600);
            script.then([&driver] { driver.pressKey(platform::vk::kSpace, ' '); });
            script.waitFor(
                "member 1's next turn",
                [&member] { return theWorld != nullptr && (theWorld->turnMode == 0 || theWorld->canActNow(member)); },
                3000);
            // Return ends combat on the member's own turn; a player whose key
            // came while the others still moved presses it again.
            script.waitFor(
                "real time again",
                [&driver, &member, waited = std::make_shared<int>(0)] {
                    if (theWorld == nullptr) return false;
                    if (theWorld->turnMode == 0) return true;
                    if (++*waited % 30 == 1 && theWorld->canActNow(member))
                        driver.pressKey(platform::vk::kReturn, '\r');
                    return false;
                },
                1500);
            script.then([&member, &armourAfter] {
                if (Entity* actor = liveEntity(member))
                    armourAfter = actor->getAttributes().derived[Derived::ArmorClass];
            });

            // A quick save, then every bar line as the player reads it.
            script.then([&driver] { driver.pressKey(platform::vk::kF1 + 5); });
            script.settle(20);
            script.then([&] { readTheBar(lines, faults); });

            // Over the north edge.
            const Vector3 exit(static_cast<float>(campaignmissiongen::kMapSize) * 0.125f, 0.0f,
                               static_cast<float>(campaignmissiongen::kExitFromZ + 8) * 0.25f);
            glideTo(script, exit);
            script.then([&driver, exit] { driver.clickAt(screenPointOf(exit)); });
            script.waitFor(
                "the world map again",
                [&root, &left] {
                    return left = findWindow<WCampaignWindow>(root) != nullptr && WGameMain::current() == nullptr;
                },
                4000);
        });
    ASSERT_TRUE(saveWritten) << "the campaign's saved game could not be made";
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(pickedUp) << "the kit is in member 1's pack";
    EXPECT_TRUE(turnMode);
    EXPECT_EQ(armourAfter, armourBefore) << "the turn's armour is gone with the turn";
    EXPECT_TRUE(left) << "the squad left over the exit";
    EXPECT_TRUE(faults.empty()) << "lines that are not one message: " << faults.size()
                                << (faults.empty() ? "" : " first: " + faults.front());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\x7fGame saved."), 1) << "the quick save reported once";
}

// The outpost's shed as a player goes in: member 1 opens its door with a
// click and a click through the open doorway takes him inside; the doorway
// shows the shed behind it, so the click lands on the ground there and not
// on the door, which stays open.
TEST_F(StarterOutpostPlay, aMemberOpensTheShedsDoorAndAClickThroughTheDoorwayTakesHimInside) {
    bool saveWritten = false, opened = false, inside = false, openAfter = false;
    int darkInDoorway = -1;
    EntityHandle member;
    const std::string failure = playTheOutpost(
        campaignmissiongen::kOutpostDoorTag, "door", member, saveWritten,
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            script.waitFor(
                "the door open and the member still",
                [&member, &opened] {
                    Entity* door = tagged(campaignmissiongen::kOutpostDoorTag);
                    auto* actor = dynamic_cast<Actor*>(liveEntity(member));
                    opened = door != nullptr && door->isOpen();
                    return opened && actor != nullptr && !actor->hasPath() && !actor->isMoving();
                },
                3000);
            script.settle(10);
            // Seen through the doorway's middle (the view looks north-east, so a
            // step north lies a step east): where the open door showed no shed.
            const Vector3 behind(22.0f, static_cast<float>(skirmishart::kGroundHeight) * 0.25f, 13.25f);
            script.then([&windows, &darkInDoorway, behind] {
                Image* screen = windows.display() != nullptr ? windows.display()->getScreenImage() : nullptr;
                if (screen == nullptr) return;
                const Point at = screenPointOf(behind);
                darkInDoorway = 0;
                screen->beginPixelAccess();
                for (int y = at.y - 4; y <= at.y + 4; ++y) {
                    for (int x = at.x - 4; x <= at.x + 4; ++x) {
                        const Color shown = screen->getPixel(Point(x, y));
                        if (shown.r < 24 && shown.g < 24 && shown.b < 24) ++darkInDoorway;
                    }
                }
                screen->endPixelAccess();
            });
            script.waitFor("a click through the doorway", clickThroughTheDoorway(driver, behind, member), 400);
            script.waitFor(
                "the member in the shed",
                [&member, &inside] {
                    auto* actor = dynamic_cast<Actor*>(liveEntity(member));
                    if (actor == nullptr) return false;
                    inside = actor->worldPosition().z > 12.75f;
                    return inside && !actor->hasPath() && !actor->isMoving();
                },
                3000);
            script.then([&openAfter] {
                Entity* door = tagged(campaignmissiongen::kOutpostDoorTag);
                openAfter = door != nullptr && door->isOpen();
            });
        });
    ASSERT_TRUE(saveWritten) << "the campaign's saved game could not be made";
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(opened) << "the click on the door opened it";
    EXPECT_EQ(darkInDoorway, 0) << "the open doorway shows the shed's floor, not black";
    EXPECT_TRUE(inside) << "the member walked through the doorway into the shed";
    EXPECT_TRUE(openAfter) << "the click through the doorway left the door open";
}

}  // namespace
