// The starter campaign's meetings and its end, played through the front end
// as a player plays them: a meeting opens at its first tick with a note
// that holds the game and says how to fight turn by turn (and turn by turn at
// once when the game's setting asks for it); Return gives the squad the first
// turn. The ferry, the last place, ends the campaign won once the whole squad
// stands on its north edge: its objective done, a closing word, the win
// screen, and no world map after it. A place left and entered again is left
// whole by a squad sent onto its exit band with one click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "campaign/world_map_screen/WWorldMenu.h"
#include "common/CommandLine.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/window/KeyState.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WMovieWindow.h"
#include "game/gui/screens/WTutor.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/tests/CampaignRunFixture.h"
#include "tests/support/gui/ScreenDriver.h"

namespace campaignrun {
namespace {

constexpr std::uint8_t kReturnKey = 10;

/// The game's turn setting as it was, given back when the test ends.
class TurnSettingKept {
public:
    TurnSettingKept() : saved_(Options::instance().gameSettings.turnBasedSingle) {}
    ~TurnSettingKept() { Options::instance().gameSettings.turnBasedSingle = saved_; }
    TurnSettingKept(const TurnSettingKept&) = delete;
    TurnSettingKept& operator=(const TurnSettingKept&) = delete;

private:
    std::int32_t saved_;
};

/// Every member of every side but the squad's.
std::vector<Entity*> enemies() {
    std::vector<Entity*> found;
    for (std::size_t slot = 0; slot < theWorld->players.size(); ++slot) {
        if (slot == static_cast<std::size_t>(campaignmissiongen::kSquadPlayer)) continue;
        for (EntityHandle handle : theWorld->players[slot].squad)
            if (Entity* enemy = liveEntity(handle); enemy != nullptr && enemy->isActor()) found.push_back(enemy);
    }
    return found;
}

/// The squad's hit points together.
std::int32_t squadHitPoints() {
    std::int32_t total = 0;
    for (Actor* member : squadMembers()) total += member->getHitPoints();
    return total;
}

/// What a player saw of a meeting's opening.
struct Opening {
    bool entered = false;
    std::int32_t enemiesMet = 0;
    /// The tick of the first look, and of the note's showing with its text.
    std::int32_t firstTick = -1;
    std::int32_t noteAtTick = -1;
    std::string note;
    /// The ticks run while the note stood, read before it was closed.
    std::int32_t ticksUnderNote = -1;
    /// When turns began: the tick, whose turn it was, how far the enemies
    /// had gone and how many hit points the squad had lost.
    std::int32_t turnsAtTick = -1;
    std::int32_t firstTurnPlayer = -1;
    float farthestEnemyStep = 0.0f;
    std::int32_t hitPointsLost = 0;
};

// A meeting as the world map rolls it, entered as the world map enters it,
// with the game's turn setting off (as a new game has it) and on. The note
// shows at the first tick and nothing moves until the player has read it; it
// tells how to fight turn by turn only where the fight opened in real time;
// with the setting off the one Return that closes the note starts turns
// with the squad first, with it on the meeting opens turn by turn at the
// first tick. Either way no enemy has moved and no member has been hurt
// when the first turn begins.
TEST_F(CampaignRunTest, aMeetingOpensBeforeAnyoneMovesAndTheSquadMayFightItTurnByTurn) {
    constexpr std::uint8_t kSpaceKey = 32;
    struct Case {
        const char* name;
        std::int32_t setting;
        bool startedByReturn;
        /// The key that closes the note; Space closes it and asks for nothing.
        std::uint8_t closingKey;
    } const cases[] = {
        {"turn-based off", 0, true, kReturnKey},
        {"turn-based off, the note closed by Space", 0, true, kSpaceKey},
        {"turn-based on", 1, false, kReturnKey},
        {"turn-based by team", 2, false, kReturnKey},
    };
    Campaign starter;
    ASSERT_TRUE(starter.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    const TurnSettingKept settingKept;
    std::uint32_t seed = 3;
    std::int32_t landscape = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::instance().gameSettings.turnBasedSingle = c.setting;
        // A pair of forces rolled on a tile of the roads' side, at full speed.
        Random random;
        random.seed = seed++ * 7919u;
        std::vector<String> forces;
        while (forces.size() < 2)
            forces = WWorldWindow::rollForces(starter, starter.grid.front().front().forceWeights, 2.0f, random);
        const String path(campaignmissiongen::landscapePath(landscape++ % campaignmissiongen::kLandscapeCount));
        std::filesystem::remove_all(driveC.path() / "$$current$$");
        std::filesystem::create_directories(driveC.path() / "$$current$$");
        ASSERT_TRUE(writeCampaignSave(3, Point(300, 420)));

        Opening seen;
        std::vector<Vector3> startedAt;
        std::int32_t hitPointsAtStart = 0;
        int worldMapFrames = 0, noteFrames = 0;
        std::int32_t noteClosedAtTick = -1, lastTick = -1;
        loop.frames = 0;
        loop.quitting = false;
        loop.eachFrame = [&] {
            if (WCampaignWindow* screen = openCampaignWindow()) {
                if (seen.entered) {
                    screen->close(WCampaignWindow::kLeave);
                } else if (++worldMapFrames == 10) {
                    seen.entered = true;
                    theCampaign->encounterForces = forces;
                    screen->enterMission(path, MissionKindRandomEncounter);
                }
                return;
            }
            WGameMain* main = WGameMain::current();
            if (main == nullptr || theWorld == nullptr || squadMembers().empty() || loop.quitting) return;
            lastTick = theWorld->tickCount;
            if (seen.firstTick < 0) {
                seen.firstTick = theWorld->tickCount;
                for (Entity* enemy : enemies()) startedAt.push_back(enemy->worldPosition());
                seen.enemiesMet = static_cast<std::int32_t>(startedAt.size());
                hitPointsAtStart = squadHitPoints();
            }
            if (theWorld->turnMode != 0 && seen.turnsAtTick < 0) {
                seen.turnsAtTick = theWorld->tickCount;
                if (const Player* first = theWorld->currentTurnPlayer()) seen.firstTurnPlayer = first->index;
                const std::vector<Entity*> now = enemies();
                for (std::size_t i = 0; i < now.size() && i < startedAt.size(); ++i) {
                    const Vector3 step = now[i]->worldPosition() - startedAt[i];
                    seen.farthestEnemyStep =
                        std::max(seen.farthestEnemyStep, std::sqrt(step.x * step.x + step.z * step.z));
                }
                seen.hitPointsLost = hitPointsAtStart - squadHitPoints();
            }
            if (WTutor* note = WTutor::openTutor()) {
                if (seen.noteAtTick < 0) {
                    seen.noteAtTick = theWorld->tickCount;
                    seen.note = note->text().c_str();
                }
                // The player reads for a second, then Return closes the note: one key, no other.
                if (++noteFrames < 30) return;
                seen.ticksUnderNote = theWorld->tickCount - seen.noteAtTick;
                noteClosedAtTick = theWorld->tickCount;
                pressKey(manager, c.closingKey);
                return;
            }
            if (seen.turnsAtTick >= 0) {
                loop.quitting = true;
                return;
            }
            // Turns that never come end the case within ten seconds of play.
            if (theWorld->tickCount > 150) loop.quitting = true;
        };
        playSave();
        loop.quitting = false;
        ASSERT_TRUE(seen.entered);
        EXPECT_GE(seen.enemiesMet, 2) << "a member for each force at least";
        EXPECT_EQ(seen.firstTick, 0) << "the meeting was seen before its first tick";
        EXPECT_EQ(seen.noteAtTick, 1) << "the note shows at the first tick";
        if (c.startedByReturn) {
            EXPECT_NE(seen.note.find("press Return"), std::string::npos)
                << "the note says how to fight turn by turn: " << seen.note;
        } else {
            EXPECT_EQ(seen.note.find("press Return"), std::string::npos)
                << "in turns from the start the note tells no way into them: " << seen.note;
            EXPECT_NE(seen.note.find("runs turn by turn"), std::string::npos) << seen.note;
        }
        EXPECT_EQ(seen.ticksUnderNote, 0) << "nothing moved while the note stood";
        if (c.closingKey != kReturnKey) {
            EXPECT_LT(seen.turnsAtTick, 0) << "no turns were asked for";
            EXPECT_GT(lastTick, 150) << "the fight went on in real time";
            continue;
        }
        EXPECT_GE(seen.turnsAtTick, 0) << "turns began";
        if (seen.turnsAtTick < 0) continue;
        if (c.startedByReturn) {
            EXPECT_LE(seen.turnsAtTick, noteClosedAtTick + 6) << "the Return that closed the note asked for turns";
            EXPECT_EQ(seen.firstTurnPlayer, campaignmissiongen::kSquadPlayer) << "the squad that asked moves first";
        } else {
            EXPECT_EQ(seen.turnsAtTick, 1) << "turn by turn from the first tick";
        }
        EXPECT_LT(seen.farthestEnemyStep, 0.5f) << "no enemy moved before the first turn";
        EXPECT_EQ(seen.hitPointsLost, 0) << "nobody of the squad was hurt before the first turn";
        std::printf("%s: turns at tick %d, first the side of player %d\n", c.name, seen.turnsAtTick,
                    seen.firstTurnPlayer);
    }
}

// The turn setting a player picks on the world map holds in the next
// meeting. The first meeting runs in real time, as a new game has it; its
// enemies beaten, the squad leaves over the north edge. On the world map the
// player opens Menu, Options, turns the Turn-based knob (on, or by team) and
// closes both with Done; the next meeting then opens turn by turn at its
// first tick, the squad first, before any enemy has moved.
TEST_F(CampaignRunTest, aMeetingOpensInTheTurnSettingPickedOnTheWorldMapAfterTheMeetingBefore) {
    struct Case {
        const char* name;
        std::int32_t picked;
        /// The label's place on the knob.
        Point label;
    } const cases[] = {
        {"turn-based on", 1, Point(122, 32)},
        {"turn-based by team", 2, Point(195, 54)},
    };
    Campaign starter;
    ASSERT_TRUE(starter.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    const TurnSettingKept settingKept;
    guidrive::ScreenDriver driver(manager);
    std::uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options::instance().gameSettings.turnBasedSingle = 0;
        std::vector<String> forces[2];
        for (std::vector<String>& meeting : forces) {
            Random random;
            random.seed = seed++ * 7919u;
            while (meeting.size() < 2)
                meeting = WWorldWindow::rollForces(starter, starter.grid.front().front().forceWeights, 2.0f, random);
        }
        std::filesystem::remove_all(driveC.path() / "$$current$$");
        std::filesystem::create_directories(driveC.path() / "$$current$$");
        ASSERT_TRUE(writeCampaignSave(3, Point(300, 420)));

        enum Stage { FirstMeeting, Leaving, PickingOnTheMap, SecondMeeting, Done } stage = FirstMeeting;
        bool entered = false;
        std::int32_t firstMeetingTurnMode = -1;
        bool firstNoteRead = false;
        std::int32_t leaveOrderedAt = -100;
        Opening second;
        std::vector<Vector3> startedAt;
        std::int32_t hitPointsAtStart = 0;
        int mapFrames = 0, noteFrames = 0;
        loop.frames = 0;
        loop.quitting = false;
        loop.eachFrame = [&] {
            if (WCampaignWindow* screen = openCampaignWindow()) {
                if (stage == Leaving) {
                    stage = PickingOnTheMap;
                    mapFrames = 0;
                }
                if (stage == Done || (stage == SecondMeeting && entered)) {
                    screen->close(WCampaignWindow::kLeave);
                    return;
                }
                // The screen ignores input for its first 100 ms; a player acts every few frames.
                if (++mapFrames < 10 || mapFrames % 4 != 0) return;
                if (stage == FirstMeeting || stage == SecondMeeting) {
                    entered = true;
                    theCampaign->encounterForces = forces[stage == FirstMeeting ? 0 : 1];
                    screen->enterMission(String(campaignmissiongen::landscapePath(0)), MissionKindRandomEncounter);
                    return;
                }
                const bool picked = Options::instance().gameSettings.turnBasedSingle == c.picked;
                WWindow* top = manager.topModal();
                if (auto* options = dynamic_cast<WOptionsWindow*>(top)) {
                    if (!picked) {
                        driver.clickAt(screenPointOf(options->gamePage->turnBasedKnob, c.label));
                        return;
                    }
                    for (WWindow* child = options->firstChild(); child != nullptr; child = child->next())
                        if (auto* button = dynamic_cast<WQELButton*>(child);
                            button != nullptr && button->rect().left == 290)
                            driver.click(*button);
                } else if (auto* menu = dynamic_cast<WWorldMenu*>(top)) {
                    driver.click(picked ? *menu->doneButton() : *menu->optionsButton());
                } else if (!picked) {
                    driver.click(*screen->menuButton());
                } else {
                    stage = SecondMeeting;
                    entered = false;
                    mapFrames = 0;
                }
                return;
            }
            WGameMain* main = WGameMain::current();
            if (main == nullptr || theWorld == nullptr || squadMembers().empty() || loop.quitting) return;
            if (stage == FirstMeeting || stage == Leaving) {
                if (readAndCloseNote(manager, noteFrames)) {
                    firstNoteRead = true;
                    return;
                }
                if (!firstNoteRead) return;
                if (stage == FirstMeeting) {
                    firstMeetingTurnMode = theWorld->turnMode;
                    // The squad beats its enemies at once and walks off over the north edge.
                    for (Entity* enemy : enemies()) enemy->kill(String());
                    stage = Leaving;
                }
                if (theWorld->tickCount - leaveOrderedAt < 16) return;
                leaveOrderedAt = theWorld->tickCount;
                main->runKeyAction(String("selectAll"));
                const Vector3 at = squadMembers().front()->worldPosition();
                main->worldView->orderGroupMove(Vector3(at.x, at.y, campaignmissiongen::kLandscapeSize * 0.25f - 1.0f),
                                                0);
                return;
            }
            if (stage != SecondMeeting) return;
            if (second.firstTick < 0) {
                second.firstTick = theWorld->tickCount;
                for (Entity* enemy : enemies()) startedAt.push_back(enemy->worldPosition());
                second.enemiesMet = static_cast<std::int32_t>(startedAt.size());
                hitPointsAtStart = squadHitPoints();
            }
            if (theWorld->turnMode != 0 && second.turnsAtTick < 0) {
                second.turnsAtTick = theWorld->tickCount;
                if (const Player* first = theWorld->currentTurnPlayer()) second.firstTurnPlayer = first->index;
                const std::vector<Entity*> now = enemies();
                for (std::size_t i = 0; i < now.size() && i < startedAt.size(); ++i) {
                    const Vector3 step = now[i]->worldPosition() - startedAt[i];
                    second.farthestEnemyStep =
                        std::max(second.farthestEnemyStep, std::sqrt(step.x * step.x + step.z * step.z));
                }
                second.hitPointsLost = hitPointsAtStart - squadHitPoints();
            }
            if (readAndCloseNote(manager, noteFrames)) return;
            // Turns that never come end the case within ten seconds of play.
            if (second.turnsAtTick >= 0 || theWorld->tickCount > 150) {
                stage = Done;
                loop.quitting = true;
            }
        };
        playSave();
        loop.quitting = false;
        EXPECT_EQ(firstMeetingTurnMode, 0) << "the first meeting ran in real time, as the setting was";
        ASSERT_GE(stage, SecondMeeting) << "the squad left the first meeting and the setting was picked";
        EXPECT_EQ(Options::instance().gameSettings.turnBasedSingle, c.picked);
        EXPECT_GE(second.enemiesMet, 2);
        EXPECT_EQ(second.turnsAtTick, 1) << "the next meeting runs turn by turn from its first tick";
        EXPECT_EQ(second.firstTurnPlayer, campaignmissiongen::kSquadPlayer) << "the squad moves first";
        EXPECT_LT(second.farthestEnemyStep, 0.5f) << "no enemy moved before the first turn";
        EXPECT_EQ(second.hitPointsLost, 0) << "nobody of the squad was hurt before the first turn";
    }
}

/// What a player saw of the campaign's last place.
struct Ending {
    bool ferryEntered = false;
    bool worldMapAfterFerry = false;
    std::string closingWord;
    bool objectiveDone = false;
    bool ferryComplete = false;
    std::int32_t frames = 0;
    /// While the closing word stood: the frames it was read for, whether a
    /// tick ran, the game window went or an end screen showed.
    int framesUnderNote = 0;
    bool tickedUnderNote = false;
    bool gameGoneUnderNote = false;
    bool endScreenUnderNote = false;
    bool noteClosed = false;
    /// An end screen showed before the closing word was closed.
    bool endScreenBeforeNoteClosed = false;
    /// When the player had scrolled the north edge into the view; the first
    /// tick the band's pixels there were an exit band's, whether they ever
    /// were not afterwards, and how often they were read.
    std::int32_t scrolledToBandAtTick = -1;
    std::int32_t bandShownFromTick = -1;
    bool bandHidden = false;
    int bandReads = 0;
};

/// A point of the ferry's north band, and of the ground south of it.
const Vector3 kOnTheBand(10.0f, 0.0f, 30.0f);
const Vector3 kSouthOfTheBand(10.0f, 0.0f, 26.0f);
constexpr std::uint8_t kLeftKey = 24;
constexpr std::uint8_t kUpKey = 26;

/// A key pressed and held, or let go, through the window manager as the display reports it.
void holdKey(WWindowManager& manager, std::uint8_t code, bool down) {
    std::uint16_t modifiers = 0;
    updateKeyState(code, down ? 1 : 0, modifiers);
    if (down) {
        KeyPressEvent press(0, 0, code, 0);
        manager.evtKeyPress(&press);
    } else {
        KeyReleaseEvent release(0, 0, code, 0);
        manager.evtKeyRelease(&release);
    }
}

/// Where the game view draws a point of the world, on the screen.
Point screenPointOf(WGameMain& main, const Vector3& at) {
    const Point p = theWorld->map.projection().worldToScreen(at);
    const Point origin = main.worldView->screenOrigin();
    const Point offset = theWorld->map.getRender()->viewOffset();
    return Point(origin.x + offset.x + p.x, origin.y + offset.y + p.y);
}

struct MeanColour {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

/// The end screen the game ended on, if one shows.
WEndScreen* endScreenShown(WWindowManager& manager) {
    WEndScreen* end = nullptr;
    for (WWindow* w = manager.firstChild(); w != nullptr && end == nullptr; w = w->next())
        for (WWindow* child = w; child != nullptr && end == nullptr; child = child->firstChild())
            end = dynamic_cast<WEndScreen*>(child);
    return end;
}

// The ferry played to its end: the squad walks through the fence's gap to
// the north edge, whose band is drawn green from the start as every exit
// band is (the player scrolls there with the arrow keys and the screen shows
// the band's ground greener than the ground south of it); there
// the ferry's objective is done and the ferry marked
// complete, a closing word shows and the game stands still under it, with no
// end screen, for as long as the player reads; once Return closes it the
// campaign ends on the win screen, not on the world map.
TEST_F(CampaignRunTest, theFerryEndsTheCampaignWonWithItsObjectiveDoneAndAClosingWord) {
    {
        Campaign starter;
        ASSERT_TRUE(starter.load(String("campaigns/qel.cam"), nullptr, false, false, false));
        const CoreMission* ferry = starter.findCoreMission(String(campaignmissiongen::kFerryLocationKey));
        ASSERT_NE(ferry, nullptr);
        // The party stands at the ferry, known by name since the outpost.
        ASSERT_TRUE(writeCampaignSave(3, Point(ferry->locX, ferry->locY), {campaignmissiongen::kFerryLocationKey}));
    }
    Ending seen;
    Ref<SoftwareRender> render;
    std::int32_t lastBandRead = -1;
    // The screen's pixels around a point, 13 by 13.
    const auto meanColourAt = [&](Point at) {
        Image* screen = display->getScreenImage();
        ImageLock lock(*screen);
        MeanColour mean;
        int n = 0;
        for (int y = at.y - 6; y <= at.y + 6; ++y) {
            for (int x = at.x - 6; x <= at.x + 6; ++x) {
                const Color c = screen->getPixel(Point(x, y));
                mean.r += c.r;
                mean.g += c.g;
                mean.b += c.b;
                ++n;
            }
        }
        mean.r /= static_cast<float>(n);
        mean.g /= static_cast<float>(n);
        mean.b /= static_cast<float>(n);
        return mean;
    };
    int worldMapFrames = 0;
    std::int32_t lastOrders = -1;
    std::int32_t noteTick = -1;
    loop.eachFrame = [&] {
        if (!seen.noteClosed && endScreenShown(manager) != nullptr) seen.endScreenBeforeNoteClosed = true;
        if (WCampaignWindow* screen = openCampaignWindow()) {
            if (seen.ferryEntered) {
                seen.worldMapAfterFerry = true;
                screen->close(WCampaignWindow::kLeave);
            } else if (++worldMapFrames == 10) {
                clickMapPoint(manager, *screen, theCampaign->partyX, theCampaign->partyY);
            }
            return;
        }
        WGameMain* main = WGameMain::current();
        if (main == nullptr || theWorld == nullptr) return;
        if (theCampaign->currentMissionFile != String(campaignmissiongen::missionPath(1))) return;
        seen.ferryEntered = true;
        // The ferry's film plays on arrival: the player skips it.
        if (WMovieWindow* film = guidrive::findWindow<WMovieWindow>(*manager.root())) {
            const Point origin = film->screenOrigin();
            const Point at(origin.x + film->width() / 2, origin.y + film->height() / 2);
            MousePressEvent press(at.x, at.y, 1, 0, 0);
            MouseReleaseEvent release(at.x, at.y, 1, 0, 0);
            manager.evtMousePress(&press);
            manager.evtMouseRelease(&release);
            return;
        }
        if (WTutor* note = WTutor::openTutor()) {
            if (seen.framesUnderNote++ == 0) {
                noteTick = theWorld->tickCount;
                seen.closingWord = note->text().c_str();
                const std::vector<String>& done = theWorld->completedObjectives;
                seen.objectiveDone =
                    std::find(done.begin(), done.end(), String(campaignmissiongen::objectiveKey(1))) != done.end();
                const std::vector<String>& complete = theCampaign->completedMissions;
                seen.ferryComplete = std::find(complete.begin(), complete.end(),
                                               String(campaignmissiongen::kFerryLocationKey)) != complete.end();
            }
            // The player reads for five seconds of frames before Return.
            if (theWorld->tickCount != noteTick) seen.tickedUnderNote = true;
            if (endScreenShown(manager) != nullptr) seen.endScreenUnderNote = true;
            if (seen.framesUnderNote < 150) return;
            seen.noteClosed = true;
            pressKey(manager, kReturnKey);
            return;
        }
        if (seen.framesUnderNote > 0 && !seen.noteClosed) seen.gameGoneUnderNote = true;
        const std::vector<Actor*> members = squadMembers();
        // From the start the band is drawn as every exit band is: the map
        // lights its exit tiles green (the renderer halves their red and blue).
        if (theWorld->tickCount >= 2 && !members.empty()) {
            if (!render) {
                // The map drawn on the screen from here on, as the program draws it.
                render = makeRef<SoftwareRender>(nullptr, nullptr);
                theWorld->map.setRender(render.get());
                render->prepare(nullptr);
                main->worldView->layout();
                main->worldView->invalidate();
                // The player scrolls up and left, towards the north edge.
                holdKey(manager, kUpKey, true);
                holdKey(manager, kLeftKey, true);
                return;
            }
            const Point bandPoint = screenPointOf(*main, kOnTheBand);
            const Point view = main->worldView->screenOrigin();
            if (seen.scrolledToBandAtTick < 0) {
                if (bandPoint.x < view.x + 150 || bandPoint.y < view.y + 150) return;
                holdKey(manager, kUpKey, false);
                holdKey(manager, kLeftKey, false);
                seen.scrolledToBandAtTick = theWorld->tickCount;
                return;
            }
            // Read while no member stands near enough to cover the band's pixels.
            const bool covered = std::any_of(members.begin(), members.end(), [](Actor* member) {
                const Vector3 d = member->worldPosition() - kOnTheBand;
                return d.x * d.x + d.z * d.z < 16.0f;
            });
            if (!covered && theWorld->tickCount % 20 == 0 && theWorld->tickCount != lastBandRead) {
                lastBandRead = theWorld->tickCount;
                const MeanColour band = meanColourAt(bandPoint);
                const MeanColour ground = meanColourAt(screenPointOf(*main, kSouthOfTheBand));
                // An exit tile's light has its red and blue halved: the same
                // ground greener, its green as it was.
                const bool drawnAsExit = band.r < ground.r * 0.9f && band.b < ground.b * 0.9f &&
                                         band.g > ground.g * 0.95f && band.g < ground.g * 1.05f;
                if (seen.bandShownFromTick < 0 && drawnAsExit) seen.bandShownFromTick = theWorld->tickCount;
                if (seen.bandShownFromTick >= 0 && !drawnAsExit) seen.bandHidden = true;
                ++seen.bandReads;
                if (seen.bandReads == 1)
                    std::printf("the band at tick %d: %.0f %.0f %.0f, the ground south of it: %.0f %.0f %.0f\n",
                                theWorld->tickCount, band.r, band.g, band.b, ground.r, ground.g, ground.b);
            }
        }
        if (theWorld->tickCount < 2 || members.empty() || theWorld->tickCount == lastOrders ||
            theWorld->tickCount % 8 != 0)
            return;
        lastOrders = theWorld->tickCount;
        // Each idle member walks through the gap, then on to its own point of the north edge.
        float x = 10.0f;
        for (Actor* member : members) {
            x += 3.0f;
            if (!member->actionQueue.empty() || member->isMoving()) continue;
            const bool south = member->worldPosition().z < 17.0f;
            const Vector3 target =
                south ? Vector3(15.0f, member->worldPosition().y, 19.0f) : Vector3(x, member->worldPosition().y, 30.0f);
            main->client.queueMoveTo(member->getHandle(), target, 0);
        }
    };
    playSave();
    seen.frames = loop.frames;
    EXPECT_TRUE(seen.ferryEntered);
    EXPECT_LT(seen.frames, kMostFrames) << "the campaign ended";
    EXPECT_NE(seen.closingWord.find("journey ends here"), std::string::npos) << seen.closingWord;
    EXPECT_TRUE(seen.noteClosed) << "the closing word stood until the player closed it; read for "
                                 << seen.framesUnderNote << " frames";
    EXPECT_FALSE(seen.tickedUnderNote) << "the game stood still under the closing word";
    EXPECT_FALSE(seen.gameGoneUnderNote) << "the ferry stayed until the closing word was closed";
    EXPECT_FALSE(seen.endScreenUnderNote);
    EXPECT_FALSE(seen.endScreenBeforeNoteClosed) << "no end screen before the closing word was read";
    EXPECT_TRUE(seen.objectiveDone) << "the ferry's objective is done";
    ASSERT_GE(seen.scrolledToBandAtTick, 2) << "the player scrolled the north edge into the view";
    EXPECT_GE(seen.bandReads, 2);
    EXPECT_GE(seen.bandShownFromTick, seen.scrolledToBandAtTick) << "the north band is drawn as an exit band";
    EXPECT_LE(seen.bandShownFromTick, seen.scrolledToBandAtTick + 20) << "from the start";
    EXPECT_FALSE(seen.bandHidden) << "and stays so";
    EXPECT_TRUE(seen.ferryComplete) << "the campaign marks the ferry complete";
    EXPECT_FALSE(seen.worldMapAfterFerry) << "the ferry's edge ends the campaign, it does not lead back";
    EXPECT_TRUE(campaign.isEmpty()) << "the campaign is over";
    WEndScreen* end = endScreenShown(manager);
    ASSERT_NE(end, nullptr) << "an end screen follows the campaign";
    EXPECT_EQ(end->picture(), imageFormatManager().getImage(String("gui/back/winscreen.jpg"), false).get())
        << "the win screen";
}

// The outpost entered, left over its exit band, entered again at its
// "Revisit" point and left again: each time the whole squad, selected and sent onto
// the band with one click, leaves together for the world map.
TEST_F(CampaignRunTest, aPlaceLeftAndEnteredAgainIsLeftWholeByOneClickOnItsExitBandEveryTime) {
    struct Case {
        std::size_t members;
        std::int32_t formation;
    } const cases[] = {{3, 0}, {3, 1}, {5, 0}, {5, 1}};
    const std::int32_t formationBefore = Options::instance().formationMode;
    constexpr std::int32_t kMostTicksAfterTheClick = 600;  // a minute of the game's time
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.members) + " members, formation " + std::to_string(c.formation));
        Options::instance().formationMode = c.formation;
        Campaign starter;
        ASSERT_TRUE(starter.load(String("campaigns/qel.cam"), nullptr, false, false, false));
        const CoreMission& outpost = starter.coreMissions.front();
        std::filesystem::remove_all(driveC.path() / "$$current$$");
        std::filesystem::create_directories(driveC.path() / "$$current$$");
        ASSERT_TRUE(writeCampaignSave(c.members, Point(outpost.locX, outpost.locY)));

        std::vector<std::size_t> membersLeaving;
        std::size_t visits = 0, left = 0;
        bool sent = false;
        std::int32_t sentAt = 0, lastTick = 0;
        int worldMapFrames = 0;
        loop.frames = 0;
        loop.quitting = false;
        loop.eachFrame = [&] {
            if (WCampaignWindow* screen = openCampaignWindow()) {
                if (sent) {
                    ++left;
                    sent = false;
                    worldMapFrames = 0;
                }
                if (visits == 2) {
                    screen->close(WCampaignWindow::kLeave);
                } else if (++worldMapFrames == 10) {
                    ++visits;
                    clickMapPoint(manager, *screen, theCampaign->partyX, theCampaign->partyY);
                }
                return;
            }
            WGameMain* main = WGameMain::current();
            // Orders count from the game's start: the place shows a moment before it.
            if (main == nullptr || theWorld == nullptr || !main->client.started) return;
            const std::vector<Actor*> squad = squadMembers();
            lastTick = theWorld->tickCount;
            if (!sent) {
                if (theWorld->exitGridsOn == 0 || squad.empty()) return;
                membersLeaving.push_back(squad.size());
                main->runKeyAction(String("selectAll"));
                sent = main->worldView->orderGroupMove(Vector3(16.0f, squad.front()->worldPosition().y, 30.0f), 0);
                sentAt = lastTick;
            } else if (lastTick - sentAt > kMostTicksAfterTheClick) {
                main->tryClose(16);
                loop.eachFrame = nullptr;
            }
        };
        playSave();
        EXPECT_EQ(visits, 2u);
        EXPECT_EQ(membersLeaving, std::vector<std::size_t>(2, c.members)) << "the whole squad came each time";
        EXPECT_EQ(left, 2u) << "a member never reached the band; tick " << lastTick - sentAt << " after the click";
    }
    Options::instance().formationMode = formationBefore;
}

}  // namespace
}  // namespace campaignrun
