// The road from the host's start to the first frame: squad choice, mission
// entry, the character blobs that tell every machine who the squad members
// are, the spawning passes (the same order everywhere) and the game window,
// whose settled view lets the client send Ready.

#include "common/SafeDataPath.h"
#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/time/Clock.h"
#include "game/core/GameTime.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/net/Client.h"
#include "game/net/GameMessages.h"
#include "game/net/NetInternal.h"
#include "game/net/SafeMissionPath.h"
#include "game/net/SessionScreens.h"
#include "game/net/WireBytes.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/WorldTriggerHooks.h"

namespace {

constexpr const char* kClientMissionSource = "game/net/client-mission";
/// The World generator's seed while a mission of a game loads.
constexpr std::uint32_t kMissionLoadSeed = 0;
/// A character file or a blob's path bigger than this is damage.
constexpr std::uint32_t kMaxBlobBytes = 1u << 20;
using netinternal::kPlayerListWindow;

/// A memory file over its own copy of a blob's bytes (NULs and all).
class BlobFile : public RamFile {
public:
    BlobFile(const std::uint8_t* bytes, std::uint32_t length) : bytes_(bytes, bytes + length) {
        openReadOnly(bytes_.data(), static_cast<std::int32_t>(bytes_.size()));
    }
    ~BlobFile() override { close(); }

private:
    std::vector<std::uint8_t> bytes_;
};

using netinternal::FlagScope;

bool hasExtensionNoCase(const String& name, const char* extension) {
    String folder;
    String base;
    String ext;
    FileManager::splitPath(name, &folder, &base, &ext);
    return ext.compareNoCase(String(extension)) == 0;
}

}  // namespace

// ---- Squad choice ---------------------------------------------------------------------

bool Client::prepareSquad() {
    if (localGame) {
        if (theWorld != nullptr) theWorld->startMode = 1;
        return true;
    }
    availableCharacters.clear();
    std::unique_ptr<Status> progress;
    if (const auto& open = clientScreenFactories().progressWindow) progress = open(*this);
    const std::vector<String> templates = multiplayerCharacterTemplates();
    std::vector<String> custom;
    if (settings.customChars) {
        FolderListing listing;
        if (fileManager().getFolder(String("user/char"), listing)) custom = listing.names;
    }
    const auto total = static_cast<std::int32_t>(templates.size() + custom.size());
    std::int32_t done = 0;
    const auto advance = [&] {
        if (progress) progress->setProgress(++done, total);
    };
    for (const String& templatePath : templates) {
        String folder;
        String name;
        String extension;
        FileManager::splitPath(templatePath, &folder, &name, &extension);
        const EntityHandle offered = loadSquadCandidate(FileManager::makePath(folder, name, String("chr")));
        if (Entity* entity = liveEntity(offered)) {
            if (entity->isActor())
                availableCharacters.push_back(offered);
            else
                entity->remove();
        }
        advance();
    }
    for (const String& name : custom) {
        if (hasExtensionNoCase(name, "chr")) {
            const EntityHandle offered = loadSquadCandidate(String("user/char/") + name);
            if (!offered.isNull()) availableCharacters.push_back(offered);
        }
        advance();
    }
    progress.reset();
    const bool chosen = runMultiRecruitScreen(*this) == StandInScreen::kOk;
    // The offered characters were only for choosing; the blobs hold the chosen.
    for (EntityHandle handle : availableCharacters) {
        if (Entity* entity = liveEntity(handle)) entity->remove();
    }
    availableCharacters.clear();
    if (theWorld != nullptr) theWorld->flushDeletedEntities();
    return chosen;
}

EntityHandle Client::loadSquadCandidate(const String& path) {
    const EntityHandle handle = loadCharacterFile(path, 0);
    return liveEntity(handle) != nullptr ? handle : EntityHandle();
}

void Client::addCharacterBlob(EntityHandle character) {
    if (character.index == 0 || liveEntity(character) == nullptr) return;
    outgoingSetup.emplace_back();
    writeCharacterBlob(character, outgoingSetup.back());
}

void Client::writeCharacterBlob(EntityHandle character, std::vector<std::uint8_t>& blob) {
    std::uint8_t kind = gamemessages::kCharacterFileBlob;
    String bytes;
    const Entity* entity = liveEntity(character);
    if (entity != nullptr && isMultiplayerCharacter(character)) {
        kind = gamemessages::kReadyMadeBlob;
        String folder;
        String name;
        String extension;
        FileManager::splitPath(entity->entPath, &folder, &name, &extension);
        bytes = FileManager::makePath(folder, name, String("chr"));
    } else {
        Ref<StringFile> memory = makeRef<StringFile>();
        {
            BOStream out(true, memory.get());
            writeCharacterFile(out, character);
        }
        bytes = memory->text();
    }
    blob = gamemessages::characterBlob(kind, bytes.c_str(), bytes.length());
}

Ref<File> Client::openCharacterBlob(const std::uint8_t* blob, std::size_t size) {
    if (blob == nullptr || size < 5) {
        reportWarning(kClientMissionSource, 120, "character blob of %u bytes skipped", static_cast<unsigned>(size));
        return Ref<File>();
    }
    const std::uint32_t length = wire::getU32(blob + 1);
    if (std::uint64_t{5} + length != size || length > kMaxBlobBytes) {
        reportWarning(kClientMissionSource, 121, "character blob does not hold its %u bytes",
                      static_cast<unsigned>(length));
        return Ref<File>();
    }
    const std::uint8_t* bytes = blob + 5;
    if (blob[0] == gamemessages::kReadyMadeBlob) {
        const String path(reinterpret_cast<const char*>(bytes), length);
        // Another machine names the file: only a ready-made character may be opened.
        if (path.length() != length || !isReadyMadeCharacterPath(path)) {
            reportWarning(kClientMissionSource, 130, "character blob names no ready-made character: %s", path.c_str());
            return Ref<File>();
        }
        return fileManager().openRef(path, 1);
    }
    if (blob[0] != gamemessages::kCharacterFileBlob) {
        reportWarning(kClientMissionSource, 140, "character blob of kind %u skipped", static_cast<unsigned>(blob[0]));
        return Ref<File>();
    }
    Ref<BlobFile> copy = makeRef<BlobFile>(bytes, length);
    return Ref<File>::share(copy.get());
}

void Client::sendSetupStrings() {
    const gamemessages::Bytes message = gamemessages::playerSetupString(playerinfo::playerId(ownPlayer), outgoingSetup);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
    sentSquadSize = outgoingSetup.size();
    outgoingSetup.clear();
}

// ---- Mission entry ------------------------------------------------------------------------

void Client::enterMission() {
    soundManager().setMenuMusic(false);
    soundManager().setWorldMapMusic(false);
    if (!missionPath.empty() && theWorld != nullptr) {
        // The server or a replay file names the mission: another machine's path opens nothing outside the data.
        if ((!localGame || replayMode) && !isSafeMissionPath(missionPath)) throw XRuntime(String("mission_connect"));
        const FlagScope whileLoading(loading);
        // What the mission's entities draw while they load must be the same on
        // every machine and in a replay, which knows the start seed earlier
        // than a live game: the generator starts from one fixed value, not
        // from whatever this process held before.
        theWorld->getRandom().seed = kMissionLoadSeed;
        theWorld->loadMission(missionPath, true, loadStatus, this);
    }
    if (theWorld != nullptr) {
        // What waits on the player here finishes at once in a replay.
        theWorld->replaying = replayMode;
        // The mission goes on from the world map's date, unless a saved game brought its own.
        const CampaignServices& campaign = CampaignServices::get();
        if (!replayMode && (campaign.missionEntered() || (campaign.isRunning() && !saveGameMode))) {
            theWorld->gameClock = GameTime::advanceClock(campaign.gameClock(), 0);
            theWorld->initTimeOfDay();
        }
        if (campaignMission && !replayMode) {
            theWorld->recordingStopped = true;
            worldLog("Campaign mission: not recorded, its squad comes from the campaign and would not play back");
        }
        if (!theWorld->setGameSettings(settings, !localGame)) throw XRuntime(String("mission_connect"));
        for (const PlayerInfo& entry : players) {
            if (theWorld->acceptPlayer(entry)) continue;
            worldLog("Player %d(%s) was refused connection by the world", static_cast<int>(playerinfo::playerId(entry)),
                     entry.nameText().c_str());
            throw XRuntime(String("mission_players"));
        }
    }
    sendSetupStrings();
    // A replay's frames are queued after entry; its window runs afterwards.
    if (!replayMode) runGameWindow();
}

void Client::receiveSetupStrings(const std::uint8_t* data, std::uint32_t size) {
    if (!joined) return;
    std::vector<gamemessages::Bytes> strings;
    if (!gamemessages::parseSetupStrings(data, size, strings)) {
        reportWarning(kClientMissionSource, 200, "SetupStrings message of %u bytes dropped",
                      static_cast<unsigned>(size));
        return;
    }
    // Every string is checked whole before any file is opened.
    struct Parsed {
        std::int32_t playerId = 0;
        std::vector<std::pair<const std::uint8_t*, std::size_t>> blobs;
    };
    std::vector<Parsed> parsed;
    for (const gamemessages::Bytes& string : strings) {
        wire::Reader in(string.data(), string.size());
        Parsed element;
        element.playerId = in.i32();
        const std::int32_t m = in.i32();
        if (!in.ok() || m < 0 || std::uint64_t{4} * static_cast<std::uint32_t>(m) > in.left()) {
            reportWarning(kClientMissionSource, 210, "SetupStrings message with a damaged setup string dropped");
            return;
        }
        for (std::int32_t i = 0; i < m; ++i) {
            const std::int32_t length = in.i32();
            const std::uint8_t* bytes = length >= 0 ? in.bytes(static_cast<std::uint64_t>(length)) : nullptr;
            if (!in.ok() || bytes == nullptr) {
                reportWarning(kClientMissionSource, 211, "SetupStrings message with a damaged character blob dropped");
                return;
            }
            element.blobs.emplace_back(bytes, static_cast<std::size_t>(length));
        }
        if (in.left() != 0) {
            reportWarning(kClientMissionSource, 212, "SetupStrings message with trailing bytes dropped");
            return;
        }
        parsed.push_back(std::move(element));
    }
    // The server plays a squad above the game's points as none on every
    // machine alike; its own player is told why it watches.
    for (const Parsed& element : parsed)
        if (!localGame && sentSquadSize != 0 && element.playerId == playerinfo::playerId(ownPlayer) &&
            element.blobs.empty())
            squadRefused = true;
    sentSquadSize = 0;
    receivedSetup.clear();
    for (const Parsed& element : parsed) {
        SetupElement& setup = receivedSetup.emplace_back();
        setup.playerId = element.playerId;
        for (const auto& [bytes, length] : element.blobs) {
            Ref<File> file = openCharacterBlob(bytes, length);
            if (file) setup.files.push_back(file);
        }
    }
    spawnPlayers();
    const std::int64_t now = clock ? clock() : currentTimeMs();
    viewTimerDue = now + 1;
    setupReceived = true;
    recording.recordSetupStrings(data, size);
}

void Client::spawnPlayers() {
    // A start for every player of the game, the same list on every machine.
    if (theWorld == nullptr || !theWorld->beginSpawning(static_cast<std::int32_t>(players.size())))
        throw XRuntime(String("mission_spawn"));
    if (localGame && !players.empty()) {
        playerinfo::missionSlot(players.front()) = 1;
        players.front().team = 1;
    }
    const auto squadOf = [this](const PlayerInfo& entry) {
        World::SquadList squad;
        for (const SetupElement& element : receivedSetup) {
            if (element.playerId != playerinfo::playerId(entry)) continue;
            for (const Ref<File>& file : element.files) squad.push_back(file.get());
            break;
        }
        return squad;
    };
    // A running campaign's squad is the one it carried out of the last
    // mission; held here, as the World's spawning empties the campaign's list.
    std::vector<Ref<File>> carried;
    if (localGame && CampaignServices::get().isRunning()) carried = CampaignServices::get().carriedEntities();
    // Indices, not pointers: the list is the client's, the passes only read it.
    std::vector<std::size_t> second;
    for (std::size_t i = 0; i < players.size(); ++i) {
        World::SquadList squad = squadOf(players[i]);
        if (i == 0 && !carried.empty()) {
            squad.clear();
            for (const Ref<File>& file : carried) {
                file->seek(0);
                squad.push_back(file.get());
            }
        }
        if (!spawnPlayer(players[i], squad, true, true)) second.push_back(i);
    }
    std::vector<std::size_t> third;
    for (const std::size_t i : second) {
        World::SquadList squad = squadOf(players[i]);
        if (!spawnPlayer(players[i], squad, false, true)) third.push_back(i);
    }
    for (const std::size_t i : third) {
        const PlayerInfo& entry = players[i];
        World::SquadList squad = squadOf(entry);
        if (spawnPlayer(entry, squad, false, false)) continue;
        worldLog("Player %d(%s) was refused spawning by the world", static_cast<int>(playerinfo::playerId(entry)),
                 entry.nameText().c_str());
        throw XRuntime(String("mission_spawnpl"));
    }
    if (!theWorld->spawnWorld()) throw XRuntime(String("mission_start"));
    spawned = true;
}

bool Client::spawnPlayer(const PlayerInfo& entry, World::SquadList& squad, bool exactSlot, bool requireTeam) {
    return theWorld->spawnPlayer(entry, squad, exactSlot, requireTeam);
}

// ---- The game window ------------------------------------------------------------------------

std::int32_t Client::runGameWindow() {
    if (const auto& factory = clientScreenFactories().gameWindow) {
        InGameWindow* window = factory(*this);
        if (window == nullptr) return StandInScreen::kCancel;
        gameWindow_ = window;
        const std::int32_t result = runGameWindowOn(*window);
        gameWindow_ = nullptr;
        return result;
    }
    GameMainScreen screen;
    gameWindow_ = &screen.window;
    screen.window.playerListHook = [this](bool show) { showPlayerList(show); };
    screen.window.closeHook = [&screen](std::int32_t result) { screen.close(result); };
    screen.window.runHook = [&screen] { return screen.execute(); };
    screen.window.worldMapExitHook = [] { CampaignServices::get().exitToWorldMap(); };
    gameRecord_ = &screen.window;
    const std::int32_t result = runGameWindowOn(screen.window);
    showPlayerList(false);
    gameRecord_ = nullptr;
    gameWindow_ = nullptr;
    return result;
}

std::int32_t Client::runGameWindowOn(InGameWindow& window) {
    if (!localGame && theWorld != nullptr) {
        // Nothing is spawned yet: the view waits over the middle of the map until it glides to the leader.
        const Box3& bounds = theWorld->map.getBounds();
        const auto middle = [](std::int32_t low, std::int32_t high) {
            return static_cast<float>((static_cast<std::int64_t>(low) + high) / 2) * 0.25f;
        };
        window.centreViewAt(
            Vector3(middle(bounds.x0, bounds.x1), middle(bounds.y0, bounds.y1), middle(bounds.z0, bounds.z1)));
        // Only a player who watches without a squad plays in observer mode. A
        // progress line, as start-up's "Done:" lines are: nothing went wrong.
        getLogStream()->printf("Loading Done...%s\n", ownPlayer.observer != 0 ? " [Observer Mode]" : "");
        window.openWindow(kPlayerListWindow);
    }
    if (theWorld != nullptr) worldTriggerHooks().beforeFirstTick(theWorld->triggers, saveGameMode);
    if (replaySetupStrings_) {
        const std::vector<std::uint8_t> setup = std::move(*replaySetupStrings_);
        replaySetupStrings_.reset();
        receiveSetupStrings(setup.data(), static_cast<std::uint32_t>(setup.size()));
    }
    return window.run();
}

void Client::showPlayerList(bool show) {
    if (WWindow* open = playerList()) open->close(StandInScreen::kCancel);
    playerListWatch_ = EventCallback();
    const auto& factory = clientScreenFactories().playerList;
    if (!show || windowManager == nullptr || !factory) return;
    if (WWindow* list = factory(windowManager, *this, !started)) playerListWatch_ = EventCallback(list, nullptr);
}

WWindow* Client::playerList() const {
    auto* list = static_cast<WWindow*>(playerListWatch_.target());
    // A closed list waits for its deletion; it is no longer open.
    return list != nullptr && !list->hasState(WWindow::kDeletePending) ? list : nullptr;
}

void Client::centreOnLeader() {
    if (gameWindow_ == nullptr || localGame || theWorld == nullptr) return;
    Player* viewer = theWorld->findPlayerByNetworkId(playerinfo::playerId(ownPlayer));
    if (viewer == nullptr) return;
    for (EntityHandle member : viewer->squad) {
        const Entity* entity = liveEntity(member);
        if (entity == nullptr || (entity->mapFlags & MapObject::kMarked) == 0) continue;
        gameWindow_->glideViewTo(viewer, entity->worldPosition());
        return;
    }
}

void Client::checkViewSettled() {
    if (viewTimerDue >= 0) {
        const std::int64_t now = clock ? clock() : currentTimeMs();
        if (now < viewTimerDue) return;
        viewTimerDue = -1;
        centreOnLeader();
    }
    // Ready waits until the view has glided onto the leader.
    if (!setupReceived || gameWindow_ == nullptr || !gameWindow_->viewSettled()) return;
    setupReceived = false;
    sendReady();
}

void Client::sendReady() {
    const gamemessages::Bytes message = gamemessages::typeOnly(gamemessages::Ready);
    send(message.data(), static_cast<std::uint32_t>(message.size()), true);
}

bool Client::isLocalPlayer(const Player* player) const {
    return player != nullptr && static_cast<std::int32_t>(player->info.networkId) == playerinfo::playerId(ownPlayer);
}

PlayerInfo* Client::findPlayerById(std::int32_t playerId) {
    for (PlayerInfo& entry : players)
        if (playerinfo::playerId(entry) == playerId) return &entry;
    return nullptr;
}

bool isSafeMissionPath(const String& path) { return isSafeDataFile(path, {".mis", ".sav"}); }
