// The in-game world view on a real window, on a private X server, with the
// generated skirmish: with one squad member selected and the pointer on an
// enemy, the chance label shows beside the pointer and the info label above
// the enemy; a held arrow key (bound in the starter keys.cfg) moves the view until released, and the entity list's
// go-to centres it where the user sends it; a click on a squad member draws its selection circle and a click on open
// ground walks it there; F12 shows the help page until a key is pressed, F6 writes the quick save and F7 brings it
// back in the game started with -mission; F9 shows the pause picture until a key is pressed, and G the wrist
// computer's map with its markers; a mission with a briefing opens on it in the wrist computer until Start Mission is
// clicked. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/render/Render.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/map/WEntityList.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WPauseWin.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/WTutor.h"
#include "game/net/Client.h"
#include "game/viewer/WKavdex.h"
#include "game/world/World.h"
#include "main/tests/CharacterProbe.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/SkirmishFolder.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// The display's 800 x 600 as full screen shows it on the server's 1024 x 768.
Point onServer(const Point& p) { return Point(p.x * 128 / 100, p.y * 128 / 100); }
Rect onServer(const Rect& r) {
    return Rect(r.left * 128 / 100, r.top * 128 / 100, r.right * 128 / 100, r.bottom * 128 / 100);
}

/// Where the map draws an entity's feet, on the display.
Point displayPointOf(Entity& entity) {
    Render* render = theWorld->map.getRender();
    const Point centre = render != nullptr ? render->viewCentre() : Point();
    const Point p = theWorld->map.projection().worldToScreen(entity.worldPosition() + entity.drawingOffset);
    return Point(p.x + centre.x, p.y + centre.y);
}

Rect displayRectOf(const WWindow& window) {
    const Point origin = window.screenOrigin();
    return Rect(origin.x, origin.y, origin.x + window.width(), origin.y + window.height());
}

Entity* firstLivingOf(std::size_t player) {
    for (EntityHandle member : theWorld->players[player].squad) {
        Entity* entity = theWorld->lookup(member);
        if (entity != theWorld->getNullEntity() && entity->isAlive()) return entity;
    }
    return nullptr;
}

class WorldViewSmokeTest : public apptest::AppFixture {
protected:
    /// Runs the generated skirmish with the frame hook while the user thread
    /// acts; Escape ends the run once the user is done.
    /// With extra speech texts, appended to the mission's own.
    void run(const HeadlessFrameHook& hook, const std::function<void()>& user, const std::string& extraSpeech = {}) {
        const std::filesystem::path folder = drive.path() / "worldview";
        ASSERT_TRUE(smokemission::writeSkirmish(folder));
        if (!extraSpeech.empty())
            std::ofstream(folder / skirmishgen::Options().speechFile.c_str(), std::ios::binary | std::ios::app)
                << extraSpeech;
        setWatchedFrameHookForTests(hook);
        watchedrun::playMission(folder.string() + ";" + QEL_STARTER_DATA, "missions/skirmish.mis", "100000",
                                [&](const std::atomic<bool>&) {
                                    platform::xtest::movePointer(screenprobe::kWidth / 2, screenprobe::kHeight / 2);
                                    user();
                                });
    }
    /// Waits up to about a minute for the flag.
    static bool await(const std::atomic<bool>& flag) {
        for (int wait = 0; wait < 600 && !flag; ++wait) platform::sleepMs(100);
        return flag;
    }
};

TEST_F(WorldViewSmokeTest, withOneMemberSelectedThePointerOnAnEnemyShowsTheChanceAndInfoLabels) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // The view's middle this far above the enemy: its feet low in the view
    // and the top of its box, where the info label goes, inside it.
    const Vector3 kAboveTheEnemy(0.0f, 4.5f, 0.0f);
    std::atomic<bool> aimed{false}, shot{false};
    std::atomic<int> aimX{0}, aimY{0};
    EntityHandle target;
    int framesShown = 0;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    Rect chanceRect, infoRect;
    Point enemyPoint, pointer;
    run(
        [&](Client& client) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr || main->worldView == nullptr || shot) return;
            WGameWorld* view = main->worldView;
            if (theWorld->tickCount < 10) return;
            if (target.isNull()) {
                // One member of the viewer's squad selected; the view on an enemy.
                Entity* own = firstLivingOf(1);
                Entity* enemy = firstLivingOf(2);
                if (own == nullptr || enemy == nullptr) return;
                for (EntityHandle member : theWorld->players[1].squad) {
                    Entity* entity = theWorld->lookup(member);
                    entity->mapFlags = static_cast<std::uint8_t>(
                        entity == own ? entity->mapFlags | MapObject::kMarked : entity->mapFlags & ~MapObject::kMarked);
                }
                target = enemy->getHandle();
                // The sides start out of sight of each other: the selected member walks up to the enemy.
                client.queueMoveTo(own->getHandle(), enemy->worldPosition() - Vector3(0.0f, 0.0f, 16.0f), 0);
                view->centreOn(enemy->worldPosition() + kAboveTheEnemy);
                return;
            }
            Entity* enemy = theWorld->lookup(target);
            if (theWorld->tickCount % 25 == 0 && framesShown == 0)
                view->centreOn(enemy->worldPosition() + kAboveTheEnemy);
            const Point feet = displayPointOf(*enemy);
            const Point aim = onServer(feet);
            aimX = aim.x;
            aimY = aim.y;
            aimed = true;
            const bool shown = view->hoveredEntity == target && view->chanceLabel != nullptr &&
                               view->chanceLabel->isVisible() && view->infoLabel != nullptr &&
                               view->infoLabel->isVisible();
            framesShown = shown ? framesShown + 1 : 0;
            // Two frames drawn with the labels in place before the screen is read.
            if (framesShown < 3) return;
            chanceRect = onServer(displayRectOf(*view->chanceLabel));
            infoRect = onServer(displayRectOf(*view->infoLabel));
            enemyPoint = onServer(feet);
            pointer = onServer(view->mousePos());
            shot = platform::xtest::screenImage(pixels, width, height);
        },
        [&] {
            if (!await(aimed)) return;
            // The pick is by the picture's own pixels: the user feels over the
            // figure, following the enemy while it walks, until the labels show.
            for (int wait = 0; wait < 400 && !shot; ++wait) {
                const int dy = -4 - (wait % 12) * 5;
                const int dx = (wait / 12 % 3 - 1) * 4;
                platform::xtest::movePointer(aimX + dx * 128 / 100, aimY + dy * 128 / 100);
                platform::sleepMs(150);
            }
        });

    ASSERT_TRUE(shot) << "the labels never showed over the enemy";
    ASSERT_GT(width, 0);
    const auto count = [&](const Rect& r, auto&& matches) {
        int n = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y) {
            for (int x = std::max(r.left, 0); x < std::min(r.right, width); ++x) {
                const std::uint32_t c = pixels[static_cast<std::size_t>(y * width + x)];
                n += matches(static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                             static_cast<int>(c & 0xFF))
                         ? 1
                         : 0;
            }
        }
        return n;
    };
    // The chance: a white percentage or a red letter, right of and below the pointer.
    const int chancePixels = count(chanceRect, [](int r, int g, int b) {
        return (r > 200 && g > 200 && b > 200) || (r > 200 && g < 60 && b < 60);
    });
    EXPECT_GT(chancePixels, 5) << "chance label at " << chanceRect.left << "," << chanceRect.top;
    EXPECT_GT(chanceRect.top, pointer.y) << "below the pointer";
    // The info label in (130, 190, 70), above the enemy's feet.
    const int infoPixels = count(infoRect, [](int r, int g, int b) {
        return std::abs(r - 130) < 40 && std::abs(g - 190) < 40 && std::abs(b - 70) < 40;
    });
    EXPECT_GT(infoPixels, 10) << "info label at " << infoRect.left << "," << infoRect.top;
    EXPECT_LT(infoRect.top, enemyPoint.y);
}

TEST_F(WorldViewSmokeTest, aHeldArrowKeyMovesTheViewAndTheEntityListsGoToCentresIt) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::mutex lock;
    Point centre, mapOrigin;
    std::atomic<bool> running{false}, listOpen{false}, rowFound{false}, done{false}, listOnScreen{false};
    std::atomic<int> rowX{0}, rowY{0}, listFilter{-1};
    EntityHandle rowEntity;
    Point rowEntityPoint, viewMiddle;
    run(
        [&](Client&) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr || main->worldView == nullptr) return;
            Render* render = theWorld->map.getRender();
            if (render == nullptr || theWorld->tickCount < 10) return;
            {
                const std::lock_guard<std::mutex> guard(lock);
                centre = render->viewCentre();
                // Where the map's origin is drawn: it moves when the view does.
                mapOrigin = theWorld->map.projection().worldToScreen(Vector3());
                if (!rowEntity.isNull()) {
                    if (Entity* entity = theWorld->lookup(rowEntity); entity != theWorld->getNullEntity()) {
                        rowEntityPoint = theWorld->map.projection().worldToScreen(entity->worldPosition());
                        rowEntityPoint = Point(rowEntityPoint.x + centre.x, rowEntityPoint.y + centre.y);
                        viewMiddle = Point(main->worldView->width() / 2, main->worldView->height() / 2);
                    }
                }
            }
            running = true;
            WEntityList* list = nullptr;
            for (WWindow* child = main->firstChild(); child != nullptr; child = child->next())
                if (auto* found = dynamic_cast<WEntityList*>(child)) list = found;
            listOpen = list != nullptr;
            if (list == nullptr || rowFound) return;
            // It opens on the screen, listing the entities on the map.
            listFilter = list->filter();
            listOnScreen = list->screenOrigin().y >= 0 && list->screenOrigin().y + list->height() <= 600;
            // A row of a character far from the view's middle.
            const Rect listRect = displayRectOf(*list->listBox());
            for (std::int32_t i = 0; WListItem* item = list->listBox()->itemAt(i); ++i) {
                auto* row = dynamic_cast<WEntityItem*>(item);
                Entity* entity = row != nullptr ? theWorld->lookup(row->entity()) : nullptr;
                if (entity == nullptr || dynamic_cast<Actor*>(entity) == nullptr || !row->isVisible()) continue;
                const Rect r = displayRectOf(*row);
                if (r.top < std::max(listRect.top, 0) || r.bottom > listRect.bottom) continue;
                const Point p = theWorld->map.projection().worldToScreen(entity->worldPosition());
                const Point at(p.x + centre.x, p.y + centre.y);
                const Point middle(main->worldView->width() / 2, main->worldView->height() / 2);
                if (std::abs(at.x - middle.x) + std::abs(at.y - middle.y) < 200) continue;
                const Point click = onServer(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                rowX = click.x;
                rowY = click.y;
                const std::lock_guard<std::mutex> guard(lock);
                rowEntity = row->entity();
                rowFound = true;
                return;
            }
        },
        [&] {
            if (!await(running)) return;
            const auto viewPlace = [&] {
                const std::lock_guard<std::mutex> guard(lock);
                return mapOrigin;
            };
            const Point before = viewPlace();
            // "right" is bound to "scrollRight" in the starter keys.cfg.
            platform::xtest::setKey(0xFF53, true);
            platform::sleepMs(1500);
            const Point held = viewPlace();
            platform::xtest::setKey(0xFF53, false);
            platform::sleepMs(300);
            const Point after = viewPlace();
            EXPECT_NE(held.x, before.x) << "the held arrow key did not move the view";
            platform::sleepMs(500);
            EXPECT_EQ(viewPlace().x, after.x) << "the view still scrolls after the release";
            // The entity list: Ctrl+F4 opens it; the right button on a row goes to its entity.
            constexpr unsigned long kControlLeft = 0xFFE3, kFunction4 = 0xFFC1;
            for (int attempt = 0; attempt < 20 && !listOpen; ++attempt) {
                platform::xtest::pressChord({kControlLeft}, kFunction4);
                platform::sleepMs(300);
            }
            EXPECT_TRUE(listOpen) << "Ctrl+F4 did not open the entity list";
            if (!await(rowFound)) return;
            platform::xtest::movePointer(rowX, rowY);
            platform::sleepMs(200);
            platform::xtest::clickButton(3);
            // It stays where the user sent it: nothing pulls the view back.
            platform::sleepMs(600);
            done = true;
        });

    ASSERT_TRUE(done) << "the run ended before the go-to";
    EXPECT_EQ(listFilter, WEntityList::Bound);
    EXPECT_TRUE(listOnScreen);
    const std::lock_guard<std::mutex> guard(lock);
    // The character may have walked a few steps since.
    EXPECT_LT(std::abs(rowEntityPoint.x - viewMiddle.x), 80)
        << "the entity is drawn at " << rowEntityPoint.x << "," << rowEntityPoint.y;
    EXPECT_LT(std::abs(rowEntityPoint.y - viewMiddle.y), 80)
        << "the entity is drawn at " << rowEntityPoint.x << "," << rowEntityPoint.y;
}

TEST_F(WorldViewSmokeTest, f12ShowsTheHelpPageOverTheGameUntilAKeyIsPressed) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::mutex lock;
    std::string shownText;
    std::atomic<bool> running{false}, helpShown{false}, helpClosed{false}, shownAgain{false}, done{false};
    run(
        [&](Client&) {
            if (theWorld == nullptr || WGameMain::current() == nullptr || theWorld->tickCount < 10) return;
            running = true;
            if (WTutor* tutor = WTutor::openTutor()) {
                if (helpClosed) shownAgain = true;
                if (helpShown) return;
                const std::lock_guard<std::mutex> guard(lock);
                shownText = tutor->text().c_str();
                helpShown = true;
            } else if (helpShown) {
                helpClosed = true;
            }
        },
        [&] {
            if (!await(running)) return;
            // "F12" is bound to "help" in the starter keys.cfg. A press may come
            // before the window has the keyboard: it is tried again, but only
            // once the last one has had time to show the page.
            constexpr unsigned long kFunction12 = 0xFFC9, kSpace = 0x20;
            for (int attempt = 0; attempt < 10 && !helpShown; ++attempt) {
                platform::xtest::pressKey(kFunction12);
                for (int wait = 0; wait < 20 && !helpShown; ++wait) platform::sleepMs(100);
            }
            if (!helpShown) return;
            platform::xtest::pressKey(kSpace);
            if (!await(helpClosed)) return;
            // The keys reach the game again once the page has gone.
            platform::xtest::pressKey(kFunction12);
            await(shownAgain);
            done = true;
        });

    ASSERT_TRUE(helpShown) << "F12 showed no help page";
    EXPECT_TRUE(helpClosed) << "a key did not close the help page";
    EXPECT_TRUE(shownAgain) << "F12 no longer reached the game after the page closed";
    EXPECT_TRUE(done);
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(shownText.rfind("Keys", 0), 0u) << "the starter help page: " << shownText.substr(0, 40);
}

TEST_F(WorldViewSmokeTest, f6QuickSavesTheRunningGameToTheOneQuickSaveFile) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    const std::filesystem::path quickSave = drive.path() / "quicksave.sav";
    std::atomic<bool> running{false}, saved{false};
    run(
        [&](Client&) {
            if (theWorld != nullptr && WGameMain::current() != nullptr && theWorld->tickCount >= 10) running = true;
        },
        [&] {
            if (!await(running)) return;
            // "F6" is bound to "quickSave" in the starter keys.cfg; a press
            // before the window has the keyboard is tried again.
            constexpr unsigned long kFunction6 = 0xFFC3;
            for (int attempt = 0; attempt < 10 && !saved; ++attempt) {
                platform::xtest::pressKey(kFunction6);
                for (int wait = 0; wait < 20 && !saved; ++wait) {
                    platform::sleepMs(100);
                    saved = std::filesystem::exists(quickSave);
                }
            }
        });

    ASSERT_TRUE(saved) << "F6 wrote no " << quickSave;
    EXPECT_GT(std::filesystem::file_size(quickSave), 1000u) << "a whole saved game";
}

TEST_F(WorldViewSmokeTest, f7InAMissionGameLoadsTheQuickSaveF6Wrote) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    const std::filesystem::path quickSave = drive.path() / "quicksave.sav";
    // The game's tick as the frames see it: a load puts it back to the saved one.
    std::atomic<std::int32_t> tick{-1}, highest{-1}, savedAt{-1}, loadedAt{-1};
    std::atomic<bool> running{false}, saved{false}, loadedRuns{false};
    run(
        [&](Client&) {
            if (theWorld == nullptr || WGameMain::current() == nullptr) return;
            const std::int32_t now = theWorld->tickCount;
            if (loadedAt < 0 && highest >= 0 && now < highest) loadedAt = now;
            if (loadedAt >= 0 && now > loadedAt + 10) loadedRuns = true;
            highest = std::max<std::int32_t>(highest, now);
            tick = now;
            if (now >= 10) running = true;
        },
        [&] {
            if (!await(running)) return;
            // "F6" and "F7" are bound to "quickSave" and "quickLoad" in the starter keys.cfg.
            constexpr unsigned long kFunction6 = 0xFFC3, kFunction7 = 0xFFC4;
            for (int attempt = 0; attempt < 10 && !saved; ++attempt) {
                platform::xtest::pressKey(kFunction6);
                for (int wait = 0; wait < 20 && !saved; ++wait) {
                    platform::sleepMs(100);
                    saved = std::filesystem::exists(quickSave);
                }
            }
            if (!saved) return;
            savedAt = tick.load();
            // The game runs on past the save, then the quick save is loaded and runs on in its turn.
            for (int wait = 0; wait < 600 && tick < savedAt + 40; ++wait) platform::sleepMs(50);
            for (int attempt = 0; attempt < 10 && loadedAt < 0; ++attempt) {
                platform::xtest::pressKey(kFunction7);
                for (int wait = 0; wait < 40 && loadedAt < 0; ++wait) platform::sleepMs(100);
            }
            await(loadedRuns);
        });

    ASSERT_TRUE(saved) << "F6 wrote no " << quickSave;
    ASSERT_GE(loadedAt, 0) << "F7 did not bring back the game saved at tick " << savedAt << " (last tick " << highest
                           << ")";
    // The quick save was written within a few ticks of savedAt.
    EXPECT_GE(loadedAt, savedAt - 5);
    EXPECT_LE(loadedAt, savedAt + 5);
    EXPECT_TRUE(loadedRuns) << "the loaded game did not run on from tick " << loadedAt;
    int missionWindows = 0;
    for (const std::string& line : logLines()) missionWindows += line.find("Mission window: ") != std::string::npos;
    EXPECT_EQ(missionWindows, 2) << "the mission's window, then the loaded game's";
}

TEST_F(WorldViewSmokeTest, aMissionWithABriefingStartsOnItInTheWristComputerUntilStartMission) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::mutex lock;
    Rect startButton;
    std::string shownText, buttonLabel;
    std::int32_t pausesAfter = -1;
    std::atomic<bool> briefingShown{false}, started{false};
    screenprobe::FittedShot shot;
    run(
        [&](Client&) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr) return;
            const std::lock_guard<std::mutex> guard(lock);
            if (main->kavdex != nullptr && !briefingShown) {
                const WKavdex::Memory& state = WKavdex::remembered();
                if (state.page == WKavdex::kDialoguePage && state.showingList == 0 && state.startMissionMode &&
                    main->kavdex->backButton->isVisible()) {
                    startButton = displayRectOf(*main->kavdex->backButton);
                    shownText = main->kavdex->pageSource().c_str();
                    buttonLabel = main->kavdex->backButton->label().c_str();
                    briefingShown = true;
                }
            } else if (main->kavdex == nullptr && briefingShown && !started) {
                pausesAfter = theWorld->pauseCount;
                started = true;
            }
        },
        [&] {
            if (!await(briefingShown)) return;
            platform::sleepMs(500);
            shot.take();
            Point centre;
            {
                const std::lock_guard<std::mutex> guard(lock);
                centre = onServer(
                    Point((startButton.left + startButton.right) / 2, (startButton.top + startButton.bottom) / 2));
            }
            for (int attempt = 0; attempt < 10 && !started; ++attempt) {
                platform::xtest::movePointer(centre.x, centre.y);
                platform::xtest::clickButton(1);
                for (int wait = 0; wait < 20 && !started; ++wait) platform::sleepMs(100);
            }
        },
        "MISSION_SKIRMISH_BRIEF = \"Hold the field until the road is clear.\"\n");

    ASSERT_TRUE(briefingShown) << "the mission did not open on its briefing";
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(shownText.rfind("Hold the field", 0), 0u) << shownText;
    EXPECT_EQ(buttonLabel, "Start Mission");
    EXPECT_EQ(startButton.width(), 100);
    ASSERT_FALSE(shot.pixels.empty());
    // The framed button stands out from the dark face around it.
    int lit = 0;
    for (int x = startButton.left; x < startButton.right; ++x) {
        const std::uint32_t pixel = shot.at(x, (startButton.top + startButton.bottom) / 2);
        lit += (pixel >> 8 & 0xFF) > 100 ? 1 : 0;
    }
    EXPECT_GT(lit, 3) << "the start-mission button on the screen";
    EXPECT_TRUE(started) << "Start Mission did not close the wrist computer";
    EXPECT_EQ(pausesAfter, 0) << "the game runs again";
}

TEST_F(WorldViewSmokeTest, f9ShowsThePausePictureUntilAKeyAndGTheWristComputersMapWithItsMarkers) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::mutex lock;
    Rect pauseRect, wristRect;
    std::int32_t pictureWidth = 0;
    Color picturePlate;
    std::atomic<bool> running{false}, paused{false}, resumed{false}, mapShown{false}, closed{false};
    screenprobe::FittedShot pauseShot, mapShot;
    run(
        [&](Client&) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr || theWorld->tickCount < 10) return;
            if (theWorld->minimapObjectives.empty()) {
                // The generated skirmish has no map markers: an objective numbered 1.
                MinimapObjective objective;
                objective.x = 100;
                objective.y = 100;
                objective.size = 1;
                objective.colour = 1;
                objective.number = 1;
                theWorld->minimapObjectives.push_back(objective);
            }
            running = true;
            const std::lock_guard<std::mutex> guard(lock);
            if (main->pauseWindow != nullptr) {
                pauseRect = displayRectOf(*main->pauseWindow);
                if (!paused) {
                    // The picture as the program's formats read it, while its data path is set.
                    const screenprobe::PictureSample picture("gui/back/pause.zar");
                    if (picture.image) {
                        pictureWidth = picture.image->width();
                        picturePlate = picture.at(5, 45);
                    }
                }
                paused = true;
            } else if (paused) {
                resumed = true;
            }
            if (main->kavdex != nullptr && WKavdex::remembered().page == WKavdex::kMapPage) {
                wristRect = displayRectOf(*main->kavdex);
                mapShown = true;
            } else if (mapShown) {
                closed = true;
            }
        },
        [&] {
            if (!await(running)) return;
            // "F9" is "pause", "G" "kavdexMap" in the starter keys.cfg; a press
            // before the window has the keyboard is tried again.
            constexpr unsigned long kFunction9 = 0xFFC6, kSpace = 0x20, kLetterG = 0x67;
            const auto pressUntil = [](unsigned long key, const std::atomic<bool>& flag) {
                for (int attempt = 0; attempt < 10 && !flag; ++attempt) {
                    platform::xtest::pressKey(key);
                    for (int wait = 0; wait < 20 && !flag; ++wait) platform::sleepMs(100);
                }
                return flag.load();
            };
            if (!pressUntil(kFunction9, paused)) return;
            platform::sleepMs(500);
            pauseShot.take();
            if (!pressUntil(kSpace, resumed)) return;
            if (!pressUntil(kLetterG, mapShown)) return;
            platform::sleepMs(500);
            mapShot.take();
            pressUntil(kLetterG, closed);
        });

    ASSERT_TRUE(paused) << "F9 showed no pause picture";
    EXPECT_TRUE(resumed) << "a key did not close the pause picture";
    ASSERT_TRUE(mapShown) << "G did not open the wrist computer's map";
    EXPECT_TRUE(closed) << "G again did not close the wrist computer";
    const std::lock_guard<std::mutex> guard(lock);
    ASSERT_FALSE(pauseShot.pixels.empty());
    ASSERT_FALSE(mapShot.pixels.empty());
    EXPECT_EQ(pauseRect.width(), pictureWidth);
    EXPECT_LE(screenprobe::channelDistance(pauseShot.at(pauseRect.left + 5, pauseRect.top + 45), picturePlate),
              screenprobe::kPictureTolerance)
        << "the pause picture on the screen";
    // The selected objective marker is white, on the dark map well.
    const std::uint32_t marker =
        mapShot.at(wristRect.left + WKavdexScreen::kMapLeft + 100, wristRect.top + WKavdexScreen::kMapTop + 100);
    EXPECT_GT(marker >> 8 & 0xFF, 150u) << "the objective marker at the centre of its ring";
    const std::uint32_t well =
        mapShot.at(wristRect.left + WKavdexScreen::kMapLeft + 400, wristRect.top + WKavdexScreen::kMapTop + 250);
    EXPECT_LT(well >> 8 & 0xFF, 80u) << "the map area away from the marker";
}

/// Pale pixels (the selection circle's) in a band around a point of the screen.
int palePixelsAround(const std::vector<std::uint32_t>& pixels, int width, int height, const Point& p) {
    int n = 0;
    for (int y = std::max(p.y - 24, 0); y < std::min(p.y + 24, height); ++y) {
        for (int x = std::max(p.x - 56, 0); x < std::min(p.x + 56, width); ++x) {
            const std::uint32_t c = pixels[static_cast<std::size_t>(y * width + x)];
            const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF),
                      b = static_cast<int>(c & 0xFF);
            n += r > 170 && g > 170 && b > 170 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(WorldViewSmokeTest, aClickOnAMemberSelectsItWithItsCircleAndAClickOnTheGroundWalksIt) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::mutex lock;
    std::atomic<bool> aimed{false}, overMember{false}, overGround{false}, selected{false}, walked{false};
    std::atomic<bool> beforeShot{false}, selectedShot{false};
    std::atomic<int> aimX{0}, aimY{0};
    EntityHandle member;
    Vector3 selectedAt;
    std::int32_t selectedTick = -1;
    std::vector<std::uint32_t> before, circled, moved;
    int width = 0, height = 0;
    Point feetBefore, feetSelected, feetMoved;
    run(
        [&](Client&) {
            WGameMain* main = WGameMain::current();
            if (theWorld == nullptr || main == nullptr || main->worldView == nullptr || walked) return;
            WGameWorld* view = main->worldView;
            if (theWorld->tickCount < 10) return;
            if (member.isNull()) {
                Entity* own = firstLivingOf(1);
                if (own == nullptr) return;
                theWorld->players[1].clearSelection();
                member = own->getHandle();
                view->centreOn(own->worldPosition() + Vector3(0.0f, 2.0f, 0.0f));
                return;
            }
            Entity* own = theWorld->lookup(member);
            const Point feet = onServer(displayPointOf(*own));
            aimX = feet.x;
            aimY = feet.y;
            overMember = view->hoveredEntity == member;
            overGround = view->hoveredEntity.isNull() && view->walkableUnderCursor();
            const std::lock_guard<std::mutex> guard(lock);
            if (!beforeShot && theWorld->tickCount >= 20 && !selected) {
                feetBefore = feet;
                beforeShot = platform::xtest::screenImage(before, width, height);
            }
            aimed = beforeShot.load();
            selected = (own->mapFlags & MapObject::kMarked) != 0;
            // The entity under the pointer is drawn highlighted, without its
            // circle; the map redraws it on the tick its selection stamp names.
            if (!(selected && !overMember)) selectedTick = -1;
            if (selected && !overMember && selectedTick < 0) selectedTick = theWorld->tickCount;
            if (!selectedShot && selectedTick >= 0 && theWorld->tickCount >= selectedTick + 3) {
                feetSelected = feet;
                selectedAt = own->worldPosition();
                selectedShot = platform::xtest::screenImage(circled, width, height);
                return;
            }
            if (selectedShot && (own->worldPosition() - selectedAt).lengthSquared() > 4.0f) {
                feetMoved = feet;
                walked = platform::xtest::screenImage(moved, width, height);
            }
        },
        [&] {
            if (!await(aimed)) return;
            // The user feels over the figure until the member is under the pointer, then clicks.
            for (int wait = 0; wait < 300 && !selected; ++wait) {
                const int dy = -8 - (wait % 10) * 6;
                platform::xtest::movePointer(aimX, aimY + dy * 128 / 100);
                platform::sleepMs(150);
                if (overMember) {
                    platform::xtest::clickButton(1);
                    platform::sleepMs(400);
                }
            }
            // The pointer leaves the member, whose highlight hides the circle.
            platform::xtest::movePointer(aimX + 200, aimY - 150);
            if (!await(selectedShot)) return;
            // Then open ground beside it: a spot with nothing under the pointer.
            for (int wait = 0; wait < 200 && !walked; ++wait) {
                const int dx = 160 + (wait % 5) * 20;
                platform::xtest::movePointer(aimX + dx, aimY + 40);
                platform::sleepMs(150);
                if (overGround) {
                    platform::xtest::clickButton(1);
                    for (int step = 0; step < 50 && !walked; ++step) platform::sleepMs(100);
                }
            }
        });

    ASSERT_TRUE(selectedShot) << "the click never selected the member";
    const std::lock_guard<std::mutex> guard(lock);
    const int paleBefore = palePixelsAround(before, width, height, feetBefore);
    const int paleSelected = palePixelsAround(circled, width, height, feetSelected);
    EXPECT_GT(paleSelected, paleBefore + 20)
        << "no circle under the member: " << paleBefore << " then " << paleSelected;
    ASSERT_TRUE(walked) << "the click on the ground did not move the member";
    int changed = 0;
    for (int y = std::max(feetMoved.y + screenprobe::kFigureTop, 0);
         y < std::min(feetMoved.y + screenprobe::kFigureBottom, height); ++y) {
        for (int x = std::max(feetMoved.x + screenprobe::kFigureLeft, 0);
             x < std::min(feetMoved.x + screenprobe::kFigureRight, width); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            changed += circled[i] != moved[i] ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 50) << "the picture did not change where the member now stands";
}

}  // namespace
