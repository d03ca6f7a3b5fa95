#include "main_menu/FrontEnd.h"

#include <cstdlib>
#include <utility>

#include "campaign/Campaign.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/CommandLine.h"
#include "common/DiscLocator.h"
#include "common/FrontEndState.h"
#include "common/Options.h"
#include "editor/LevelEditor.h"
#include "engine/display/Display.h"
#include "engine/exception/Exception.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/ApplicationLoop.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WMultiEndScreen.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/MissionFile.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/NetworkGame.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/multi/WMultiSetup.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "main_menu/recruit/WSingleRecruit.h"

namespace {

std::function<void(WWindowManager*)>& testRunner() {
    static std::function<void(WWindowManager*)> runner;
    return runner;
}

/// The in-game main window on the GUI root, and the front-end screens it opens.
void registerGameWindow() {
    clientScreenFactories().gameWindow = [](Client& client) -> InGameWindow* {
        WWindow* root = frontEndState().guiRoot;
        return root != nullptr ? new WGameMain(root, client) : nullptr;
    };
    registerMultiplayerWindows();
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle unit, std::int32_t mode) -> WWindow* {
        return new WCharacter(parent, unit, static_cast<CharacterWindowFlags>(mode));
    };
    clientScreenFactories().campaignWindow = [](Client& client, Server* server) {
        // Headless or under CI nobody travels: the world map shows for the
        // title menu's frames and is left, or the run would never end.
        WWindow* root = frontEndState().guiRoot;
        const bool watched = root != nullptr && frontEndStaysOpen(root->windowManager());
        return runCampaignWindow(client, server, watched ? 0 : kFrontEndFrames);
    };
    inGameScreenFactories().finishCharacter = [](WWindow*, bool) {
        if (WGameMain* main = WGameMain::current()) main->openWindow(InGameWindow::kGameView);
    };
    inGameScreenFactories().recruit = [](WWindow* parent, Client& client, WGameWorld*,
                                         EntityHandle recruiter) -> WWindow* {
        return new WSingleRecruit(parent, client, recruiter);
    };
}

/// Restores the saved campaign and runs it from where it was saved, its
/// world map or its mission; an error text when the save or its mission
/// cannot be read.
String playCampaignSave(const String& path, WWindow* screen) {
    if (theCampaign == nullptr || !theCampaign->loadGame(path, nullptr)) return String("campaign_failedload");
    // Told its ticks, the game runs them as a -mission run does and tells its
    // state: screenless when unwatched, else watched until its window closes.
    const bool ticksGiven = startState().headlessTicksGiven;
    const bool watched = frontEndStaysOpen(screen != nullptr ? screen->windowManager() : nullptr);
    try {
        if (ticksGiven && !watched) {
            playFrontEndCampaign(path);
        } else if (ticksGiven) {
            watchFrontEndCampaign(path, screen);
        } else {
            Client client;
            client.playCampaign();
        }
    } catch (const XRuntime& error) {
        // Nothing of the failed campaign is left to go on with.
        theCampaign->clear();
        // A mission of the save is read from its unpacked copy: the player knows the save by its own name.
        String message = error.getMessage();
        if (Campaign::isTemporaryCopy(currentMissionPath))
            message.replaceAll(FileManager::shownPath(currentMissionPath), FileManager::shownPath(path));
        return message;
    }
    return String();
}

}  // namespace

void setFrontEndForTests(std::function<void(WWindowManager*)> runner) { testRunner() = std::move(runner); }

namespace {

bool& keptOpenForTests() {
    static bool kept = false;
    return kept;
}

}  // namespace

void keepFrontEndOpenForTests(bool keep) { keptOpenForTests() = keep; }

bool frontEndStaysOpen(WWindowManager* windowManager) {
    if (windowManager == nullptr || windowManager->display() == nullptr) return false;
    if (keptOpenForTests()) return true;
    // Under CI a run must end by itself, window or not.
    return windowManager->display()->showsWindow() && std::getenv("CI") == nullptr;
}

void quitApplicationOf(WWindow* window) {
    WWindowManager* manager = window != nullptr ? window->windowManager() : nullptr;
    if (manager != nullptr && manager->application() != nullptr) manager->application()->quit();
}

void runFrontEnd(WWindowManager* windowManager) {
    if (testRunner()) {
        // A copy: the runner may remove itself and run the front end proper.
        const std::function<void(WWindowManager*)> runner = testRunner();
        runner(windowManager);
        return;
    }
    // A hosted or joined game runs ahead of the menus, so that its -mission
    // is not started a second time by the title menu.
    if (runStartNetworkGame(windowManager)) return;
    if (windowManager == nullptr) return;
    if (!Options::instance().playedIntro && !DiscLocator::requireDisc(windowManager, String("A"), false)) return;
    if (runLobbyLaunchedGame(windowManager)) return;
    // The client's editor mode opens the level editor in the menu's place;
    // leaving it brings a new title menu.
    // The screens are the front end's while it runs: a later run in this
    // process (a test's) starts from the factories it found.
    const ClientScreenFactories clientScreens = clientScreenFactories();
    const InGameScreenFactories inGameScreens = inGameScreenFactories();
    leveleditor::registerLevelEditor({[] { return frontEndState().guiRoot; }, [] { openTitleMenu(); }});
    registerMultiSetupScreen([] { return frontEndState().guiRoot; });
    registerGameSetupScreen([] { return frontEndState().guiRoot; });
    registerMultiRecruitScreen([] { return frontEndState().guiRoot; });
    registerGameWindow();
    auto* manager = new WMenuManager(windowManager);
    manager->execute();
    // Closed or not, the manager goes with every screen on it.
    if (manager->parent() != nullptr) manager->close(0);
    windowManager->flushDeletes();
    clientScreenFactories() = clientScreens;
    inGameScreenFactories() = inGameScreens;
}

bool startMissionFromMenu(const String& path) {
    WWindow* root = frontEndState().guiRoot;
    const String message = playFrontEndMission(path, root);
    returnFromGame(root, message, false, false);
    return message.empty();
}

bool loadSavedGame(WWindow* parent, const String& path, bool fromSingle, bool fromTutorial) {
    String message;
    SaveHeader header;
    if (!header.readFromFile(path) || header.campaignSave == 0) {
        message = playFrontEndMission(path, parent);
    } else {
        message = playCampaignSave(path, parent);
    }
    if (!message.empty()) startState().startSavePath = String();
    returnFromGame(parent, message, fromSingle, fromTutorial);
    return message.empty();
}
