#pragma once
// The starter campaign played through the front end on a memory screen, as
// a player loads a campaign saved game: a campaign saved on the world map
// with the members it carries, loaded from the menus and run by a frame loop
// on the test's clock until it ends; each frame the test plays as a person
// does, through the window manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/FrontEndState.h"
#include "common/MissionOutcome.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/entities/StarterRecruits.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WTutor.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/StartingKit.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/os/Os.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempDrive.h"

namespace campaignrun {

constexpr std::uint32_t kFrameMs = 35;
/// Every loop of a run together stops here: a run that never ends fails, not hangs.
constexpr int kMostFrames = 8000;
constexpr const char* kSavePath = "/c:/campaign_run.sav";
/// Forty days into the campaign: no mission's own clock starts there.
constexpr std::int64_t kSavedClockMs = 40LL * 24 * 3600 * 1000;

/// A memory screen that says it is a window on a desktop (unless told not
/// to), so the title menu under the campaign does not end the run after its frames.
class RunDisplay : public HeadlessDisplay {
public:
    RunDisplay() : HeadlessDisplay(false) {}
    bool showsWindow() const override { return shown; }
    bool shown = true;
};

/// The frame loop every modal screen of the run re-enters, on the test's clock.
class RunLoop : public ApplicationLoop {
public:
    void loop(bool& running) override {
        running = true;
        while (running && !quitting && frames < mostFrames) {
            manager->flushDeletes();
            tick += kFrameMs;
            timeManager().processEvents();
            eventManager()._flushEvents();
            manager->tick();
            // Drawn as the program draws each frame: a film starts when first drawn.
            if (draws) manager->refresh();
            ++frames;
            if (eachFrame) eachFrame();
        }
        running = false;
    }
    void quit() override { quitting = true; }

    WWindowManager* manager = nullptr;
    bool quitting = false;
    std::uint32_t tick = 5000;
    int frames = 0;
    int mostFrames = kMostFrames;
    bool draws = true;
    std::function<void()> eachFrame;
};

inline Point screenPointOf(WWindow* window, Point at) {
    for (WWindow* w = window; w != nullptr && w->parent() != nullptr; w = w->parent()) {
        at.x += w->rect().left;
        at.y += w->rect().top;
    }
    return at;
}

/// A click at the map point where the world map draws it, through the window manager.
inline void clickMapPoint(WWindowManager& manager, WCampaignWindow& screen, float x, float y) {
    const Point at = screenPointOf(
        screen.worldView(), Point(static_cast<int>(x - theCampaign->viewX), static_cast<int>(y - theCampaign->viewY)));
    MouseMoveEvent move(at.x, at.y, 0, 0);
    manager.evtMouseMove(&move);
    MousePressEvent press(at.x, at.y, 1, 0, 0);
    MouseReleaseEvent release(at.x, at.y, 1, 0, 0);
    manager.evtMousePress(&press);
    manager.evtMouseRelease(&release);
}

/// A key pressed and let go, through the window manager to the focused window.
inline void pressKey(WWindowManager& manager, std::uint8_t code, std::uint8_t character = 0) {
    KeyPressEvent press(0, character, code, 0);
    manager.evtKeyPress(&press);
}

/// A meeting opens with a note that holds the game: the player reads it for a
/// second, then closes it with Space, going on as the fight opened (Return
/// would ask for turns too). True while a note is open.
inline bool readAndCloseNote(WWindowManager& manager, int& framesOnNote) {
    if (WTutor::openTutor() == nullptr) {
        framesOnNote = 0;
        return false;
    }
    if (++framesOnNote >= 30) {
        framesOnNote = 0;
        constexpr std::uint8_t kSpaceKey = 32;
        pressKey(manager, kSpaceKey, ' ');
    }
    return true;
}

inline WCampaignWindow* openCampaignWindow() {
    WWindow* root = frontEndState().guiRoot;
    if (root == nullptr) return nullptr;
    for (WWindow* child = root->firstChild(); child != nullptr; child = child->next()) {
        auto* screen = dynamic_cast<WCampaignWindow*>(child);
        if (screen != nullptr && !screen->hasState(WWindow::kDeletePending)) return screen;
    }
    return nullptr;
}

/// The squad's living members in the running mission.
inline std::vector<Actor*> squadMembers() {
    std::vector<Actor*> found;
    if (theWorld == nullptr || theWorld->players.size() <= campaignmissiongen::kSquadPlayer) return found;
    for (EntityHandle handle : theWorld->players[campaignmissiongen::kSquadPlayer].squad) {
        auto* actor = dynamic_cast<Actor*>(liveEntity(handle));
        if (actor != nullptr && actor->isAlive()) found.push_back(actor);
    }
    return found;
}

/// The program's set-up around a run, and its tear-down: the memory screen,
/// the frame loop on the test's clock, the starter data, the campaign and the
/// front end's screen factories.
class CampaignRunSetUp : public testing::Test {
protected:
    CampaignRunSetUp() : manager(&loop, &style) {
        loop.manager = &manager;
        platform::setTickSource([this] { return loop.tick; });
        resetClockForTests();
        timeManager().resetForTests();
        display = makeRef<RunDisplay>();
        display->setMode(1024, 768, 0);
        manager.openDisplay(display.get());
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String((driveC.path().string() + ";" + QEL_STARTER_DATA).c_str()));
        fileManager().makeFolder(String("/c:/$$current$$/"));
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        imageFormatManager().addStandardDevices();
        registerEntityClasses();
        gameData().load();
        previousCampaign_ = std::exchange(theCampaign, &campaign);
        // The World reaches the campaign through these, as the application installs them.
        CampaignWorldServices::install(true);
        previousCampaignPath_ = campaignFilePath;
        savedFactories_ = clientScreenFactories();
        // What the front end registers at start-up.
        clientScreenFactories().gameWindow = [](Client& client) -> InGameWindow* {
            WWindow* root = frontEndState().guiRoot;
            return root != nullptr ? new WGameMain(root, client) : nullptr;
        };
        clientScreenFactories().campaignWindow = [](Client& client, Server* server) {
            return runCampaignWindow(client, server);
        };
        // The world map rolls no meetings of its own: a test brings the ones it plays.
        encountersEnabled = false;
        missionOutcome() = MissionOutcome();
    }
    ~CampaignRunSetUp() override {
        encountersEnabled = true;
        clientScreenFactories() = savedFactories_;
        for (WWindow* child = manager.firstChild(); child != nullptr;) {
            WWindow* next = child->next();
            child->close(0);
            child = next;
        }
        manager.flushDeletes();
        frontEndState() = FrontEndState();
        resetStartStateForTests();
        missionOutcome() = MissionOutcome();
        CampaignWorldServices::install(false);
        campaign.clear();
        campaignFilePath = previousCampaignPath_;
        theCampaign = previousCampaign_;
        gameData().resetForTests();
        imageFormatManager().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
        fileManager().resetForTests();
        timeManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    testsupport::EnvironmentScope noCi{"CI", nullptr};
    RunLoop loop;
    Style style;
    WWindowManager manager;
    Ref<RunDisplay> display;
    testsupport::TempDrive driveC;
    Campaign campaign;

private:
    Dictionary::FileOpener previousOpener_;
    Campaign* previousCampaign_ = nullptr;
    String previousCampaignPath_;
    ClientScreenFactories savedFactories_;
};

/// A run from a campaign saved with the start squad, loaded from the menus.
class CampaignRunTest : public CampaignRunSetUp {
protected:
    /// The start squad of the count: the first premade with the new
    /// campaign's kit, then recruits in the table's order.
    static std::vector<std::string> startSquad(std::size_t count) {
        std::vector<std::string> members = {starterrecruits::premadePath(starterrecruits::kPremades[0])};
        for (std::size_t i = 0; i + 1 < count && i < std::size(starterrecruits::kRecruits); ++i)
            members.push_back(starterrecruits::templatePath(starterrecruits::kRecruits[i]));
        return members;
    }

    /// The starter campaign carrying the start squad of the count, its party
    /// at the point (world map pixels), saved as a campaign game; the places
    /// the keys name are known to the player.
    bool writeCampaignSave(std::size_t count, Point party, const std::vector<const char*>& known = {}) {
        if (!campaign.load(String("campaigns/qel.cam"), nullptr, false, false, false)) return false;
        campaign.partyX = static_cast<float>(party.x);
        campaign.partyY = static_cast<float>(party.y);
        campaign.currentMissionFile = String();
        campaign.gameClock = kSavedClockMs;
        for (const char* key : known) {
            CoreMission* place = campaign.findCoreMission(String(key));
            if (place == nullptr) return false;
            place->state = CoreMission::Visited;
        }
        {
            const menutest::RunWorld making;
            bool first = true;
            for (const std::string& path : startSquad(count)) {
                auto* member = skirmishgen::fromTemplate<Actor>(path.c_str());
                if (member == nullptr) return false;
                member->playerIndex = campaignmissiongen::kSquadPlayer;
                if (first) giveStartingKit(member->getHandle());
                first = false;
                campaign.storeCarriedEntity(member->getHandle());
            }
        }
        SaveHeader header;
        header.campaignSave = 1;
        const bool saved = campaign.saveGame(String(kSavePath), nullptr, header, nullptr, false);
        campaign.clear();
        return saved && campaign.isEmpty();
    }

    /// The saved game loaded from the front end's menus as a player loads it,
    /// in a World of its own, and played by the loop to its end.
    void playSave() {
        {
            const menutest::RunWorld run;
            auto* menus = new WMenuManager(&manager);
            loadSavedGame(menus, String(kSavePath), false, false);
        }
        loop.eachFrame = nullptr;
    }
};

}  // namespace campaignrun
