// The client's session modes: a single-player game, a multiplayer session, the
// level editor, a campaign, one mission started directly and a game a lobby
// program launched. Each hosts or joins a server, runs the setup screens
// modally and plays the games they start.

#include <memory>

#include "common/DiscLocator.h"
#include "common/FrontEndState.h"
#include "common/MissionOutcome.h"
#include "common/Options.h"
#include "common/WQELMessageBox.h"
#include "engine/exception/Exception.h"
#include "engine/gui/WWindowManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/LocalServer.h"
#include "game/net/NetInternal.h"
#include "game/net/SessionScreens.h"
#include "game/world/CampaignServices.h"
#include "game/world/World.h"

namespace {

constexpr const char* kSessionSource = "game/net/session";
constexpr std::int32_t kOk = StandInScreen::kOk;
constexpr std::int32_t kCancel = StandInScreen::kCancel;

using netinternal::FlagScope;

void setStartMode(std::uint8_t value) {
    if (theWorld != nullptr) theWorld->startMode = value;
}

/// The lobby's player name as an entry holds it: 31 characters at most.
String lobbyName(const Network& transport) {
    const String name = transport.lobbyPlayerName();
    return name.length() > 31 ? name.substr(0, 31) : name;
}

}  // namespace

void Client::start(std::int32_t mode) {
    setStartMode(1);
    switch (mode) {
        case SinglePlayerMode:
            startSinglePlayer();
            break;
        case MultiplayerMode:
            setStartMode(0);
            joinMultiplayer();
            break;
        case EditorMode:
            setStartMode(0);
            if (theWorld != nullptr) theWorld->editorOpen = 1;
            startEditor();
            break;
        case CampaignMode:
            playCampaign();
            break;
        default:
            break;
    }
}

void Client::startSinglePlayer() {
    hostLocalServer();
    if (runGameSetupScreen(*this, server, true) == kOk) {
        // A replay has its squad and mission in its frames already.
        if (replayMode)
            enterMission();
        else
            runGame();
        soundManager().stopMusic(true);
    }
    soundManager().setMenuMusic(true);
}

void Client::joinMultiplayer() {
    prepareDirectPlay();
    if (runMultiSetupScreen(*this) == kOk) {
        for (;;) {
            staySession = false;
            spawned = false;
            setupReceived = false;
            joined = false;
            started = false;
            resetSession();
            if (server != nullptr) server->resetLobby();
            // The last game's window goes now, and its World with it (the end
            // screen has read its scores): gone in a frame of the lobby, it
            // would empty the World the lobby has just filled.
            if (windowManager != nullptr) windowManager->flushDeletes();
            const bool played = runGameSetupScreen(*this, server, false) == kOk;
            if (played) runGame();
            // Read before the game's window goes, and its World with it.
            if (played && server != nullptr && theWorld != nullptr) server->keepGamesWon(*theWorld);
            // A lost session has no lobby to go back to.
            if (closing_ || !lostSessionKey.empty()) break;
            // Back to the lobby after a game without an outcome; a lobby left
            // with cancel leaves the session, or it would never end.
            if (!missionOutcome().any()) {
                if (played) continue;
                break;
            }
            showOutcome(true);
            if (!staySession || closing_) break;
        }
        soundManager().stopMusic(true);
    }
    staySession = false;
    soundManager().setMenuMusic(true);
}

void Client::startEditor() {
    hostLocalServer();
    runEditorMainScreen(*this);
}

void Client::playCampaign() {
    // An earlier game's outcome is not this campaign's: leaving it from the
    // world map would show that game's end screen.
    missionOutcome().clear();
    hostLocalServer();
    CampaignServices& campaign = CampaignServices::get();
    do {
        campaignLoopCheck() = true;
        started = false;
        if (server != nullptr) server->resetLobby();
        resetSession();
        if (!campaign.hasRecord()) break;
        if (campaign.currentMissionFile().empty()) {
            soundManager().setWorldMapMusic(true);
            if (runCampaignWindowScreen(*this, server) == kCancel) break;
            soundManager().setWorldMapMusic(false);
        }
        if (closing_) break;
        const bool running = campaign.isRunning();
        // The world map's options may have changed since the campaign began:
        // each mission goes by the settings as they stand when it starts.
        if (auto* local = dynamic_cast<LocalServer*>(server)) local->takeLocalSettings();
        if (WDummyGameSetup(*this, server).execute() == kOk) {
            missionPath = campaign.currentMissionFile();
            if (Options::instance().bonusMission) campaign.includeOptionalTown();
            // The disc table names missions by their key, not by their path.
            // The prompt stands over the whole screen; without one (a run
            // nobody watches) nothing can ask, and a missing disc ends the campaign.
            WWindow* root = frontEndState().guiRoot;
            WWindow* promptParent = root != nullptr ? root->windowManager() : nullptr;
            if (!DiscLocator::requireDisc(promptParent, campaign.currentMissionDiscKey(), false)) break;
            campaignMission = true;
            runGame();
            campaignMission = false;
        }
        soundManager().stopMusic(true);
        // A saved game chosen in the mission is the front end's to load: the
        // campaign must not enter a mission again meanwhile.
        if (!frontEndState().pendingLoadPath.empty()) break;
        // The title menu empties the campaign (a quit to it from the mission): nothing is left
        // to go on with, and the world map would show an empty one.
        if (running && !campaign.isRunning()) break;
    } while (!closing_ && (!campaignLoopCheck() || !campaign.isInMission()));
    soundManager().setMenuMusic(true);
    campaign.clear();
}

void Client::playMission(const String& path) {
    hostLocalServer();
    setStartMode(1);
    missionPath = path;
    if (server != nullptr) server->missionPath = path;
    if (WDummyGameSetup(*this, server).execute() == kOk) runGame();
}

void Client::runLobbyLaunch(Network* transport) {
    shutdownSession();
    World::recreate();
    setupLobbySession(transport);
    if (runGameSetupScreen(*this, server, false) == kOk) runGame();
    showOutcome(false);
}

void Client::setupLobbySession(Network* transport) {
    if (transport == nullptr) return;
    const Ref<Network> held = Ref<Network>::share(transport);
    ownPlayer.setName(lobbyName(*transport));
    if (transport->isHosting()) {
        detachNetwork();
        auto hosted = std::make_unique<Server>();
        hosted->settings = Options::instance().gameSettings;
        hosted->addNullNetwork();
        hosted->addNetwork(transport);
        hosted->hostSession(String(), 0, String());
        attachNullNetwork();
        joinSession(String(), nullptr);
        setServer(std::move(hosted));
        playerinfo::lobbyReady(ownPlayer) = 1;
        sendPlayerSetup();
    } else {
        localGame = false;
        attachNetwork(transport, String());
        joinSession(String(), nullptr);
    }
    ownPlayer.setName(lobbyName(*transport));
    sendPlayerSetup();
    setStartMode(1);
}

void Client::hostLocalServer() {
    shutdownSession();
    World::recreate();
    setServer(std::make_unique<LocalServer>(*this));
    localGame = true;
    playerinfo::lobbyReady(ownPlayer) = 1;
    sendPlayerSetup();
    // The local server answers at once: the entry is in the game before any start.
    if (server != nullptr) server->poll();
    poll();
}

void Client::prepareDirectPlay() {
    shutdownSession();
    World::recreate();
    connectDirectPlay(String());
    localGame = false;
}

void Client::connectDirectPlay(const String& connectArgument) {
    if (!directPlayTransport) return;
    const Ref<Network> transport = directPlayTransport();
    if (transport) attachNetwork(transport.get(), connectArgument);
}

void Client::setServer(std::unique_ptr<Server> hosted) {
    hostedServer_ = std::move(hosted);
    server = hostedServer_.get();
}

void Client::shutdownSession() {
    frames_.clear();
    receivedChecksums.clear();
    localChecksums.clear();
    detachNetwork();
    hostedServer_.reset();
    hostedTransport_.reset();
    server = nullptr;
}

void Client::runGame() {
    if (prepareSquad()) {
        enterMission();
        return;
    }
    // Every machine waits for each player's setup string and Ready, and has
    // already taken this player into the game: one who leaves the squad
    // selection (Exit, time-out) enters with no squad and watches, or the
    // others would wait for ever. A closed window or a lost session ends it.
    if (localGame || closing_ || !lostSessionKey.empty()) return;
    outgoingSetup.clear();
    enterMission();
}

void Client::sendPlayerSetup() {
    const gamemessages::Bytes message = gamemessages::playerSetup(ownPlayer);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
}

void Client::tryClose() {
    if (loading) return;
    if (openTitleMenu) openTitleMenu();
}

void Client::leaveGame() {
    if (localGame) return;
    shutdownSession();
    close();
}

void Client::showError(const Exception& error) {
    if (errorBox) {
        errorBox(error);
        return;
    }
    // A player at the screen must see why the game ended; the box logs the line too.
    WWindow* root = frontEndState().guiRoot;
    if (windowManager != nullptr && root != nullptr && root->windowManager() == windowManager) {
        qelExceptionBox(root, error);
        return;
    }
    reportWarning(kSessionSource, 1, "%s", error.getMessage().c_str());
}

String Client::endPicture(bool randomDeath) const {
    const MissionOutcome& outcome = missionOutcome();
    if (outcome.won) return String("gui/back/winscreen.jpg");
    if (outcome.failed)
        return String(outcome.leaderIsMale ? "gui/back/failscreenmale.jpg" : "gui/back/failscreenfemale.jpg");
    if (randomDeath && seedFromTime(calendar ? calendar() : 0) < 16384) return String("gui/back/deathscreen2.jpg");
    return String("gui/back/deathscreen.jpg");
}

bool Client::showOutcome(bool randomDeath) {
    MissionOutcome& outcome = missionOutcome();
    if (!outcome.any()) return false;
    const String picture = endPicture(randomDeath);
    const auto& factory = clientScreenFactories().endScreen;
    if (windowManager != nullptr && factory) {
        factory(windowManager, *this, picture, outcome.won);
    } else {
        // Without screens (headless runs, tests) the picture is only recorded.
        endScreenPictures().push_back(picture);
    }
    outcome.clear();
    return true;
}
