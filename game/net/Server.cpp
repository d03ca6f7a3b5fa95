/*
 * Runs a game session from the lobby to lockstep play. Transport events maintain the player list,
 * and game input enters pendingFrame only after its sender is matched with the entity or player it
 * names. A start goes in stages: startGame marks who plays and sends the seed, checkSetupStrings
 * broadcasts the squads when all are in, and checkAllReady broadcasts Start and sets running. From
 * then on tick advances the server's clock and sends pendingFrame on each frame tick. resetLobby
 * returns to the lobby, keeping player ids and the tallies of games won.
 */
#include "game/net/Server.h"

#include <algorithm>
#include <cmath>

#include "common/Language.h"
#include "engine/exception/Exception.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/net/SquadCost.h"
#include "game/net/WireBytes.h"
#include "game/world/CurrentWorld.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

constexpr const char* kServerSource = "game/net/server";
constexpr std::int32_t kColours = 16;
constexpr int kNameTries = 16;
// The last of the 32 name bytes is kept for the terminating zero, which leaves 31 characters.
constexpr std::size_t kMaxNameLength = PlayerInfo::kNameBytes - 1;

using namespace playerinfo;

// The start waits only for these entries. A player who left has its human flag cleared and so no
// longer holds up the others.
bool takesPart(PlayerInfo& p) { return isOccupied(p) && isHuman(p) && isInGame(p); }

bool isFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Server::Server() { publishSessionInfo(); }

Server::~Server() {
    // Its entities reach their World through theWorld, also as they go.
    const CurrentWorld counting(countingWorld_.get());
    countingWorld_.reset();
}

PlayerInfo* Server::findByTransport(NetworkPlayerId transportId) {
    // Entries held by the computer have transport id 0, so 0 must not match one of them. The
    // pointer returned leads into players and is good only until an entry is added or erased.
    if (transportId == 0) return nullptr;
    for (PlayerInfo& p : players)
        if (playerinfo::transportId(p) == transportId) return &p;
    return nullptr;
}

PlayerInfo* Server::findByPlayerId(std::int32_t id) {
    for (PlayerInfo& p : players)
        if (playerId(p) == id) return &p;
    return nullptr;
}

void Server::sendTo(const gamemessages::Bytes& message, NetworkPlayerId recipient) {
    NetworkServer::sendTo(message.data(), static_cast<std::uint32_t>(message.size()), recipient, true);
}

// ---- Transport events ---------------------------------------------------------------

void Server::playerJoined(NetworkPlayerId transportId) {
    PlayerInfo entry;
    setTransportId(entry, transportId);
    human(entry) = 1;
    const std::int32_t id = addPlayer(entry);
    if (id == 0) {
        // Refused: told so, with the id 0 that says why, before the transport lets it go.
        sendTo(gamemessages::typeOnly(gamemessages::Kicked), transportId);
        sendTo(gamemessages::version(0), transportId);
        NetworkServer::kickPlayer(transportId);
        sendGameSettings(false, 0);
        return;
    }
    // The newcomer gets its id before the list that contains it; the list itself goes to
    // everybody, since it changed for all.
    sendTo(gamemessages::version(id), transportId);
    sendGameSettings(false, 0);
}

std::int32_t Server::sessionLimit() const {
    // The smaller positive limit wins, and 0 means no limit: a playerLimit of 8 with 4 mission
    // places gives 4, and a playerLimit of 0 with 4 places also gives 4.
    if (playerLimit <= 0) return missionPlayers > 0 ? missionPlayers : 0;
    return missionPlayers > 0 ? std::min(playerLimit, missionPlayers) : playerLimit;
}

void Server::setMissionPlayers(std::int32_t places) {
    missionPlayers = places > 0 ? places : 0;
    setSessionInfo(sessionName(), sessionLimit(), password());
}

std::int32_t Server::addPlayer(const PlayerInfo& entry) {
    const std::int32_t limit = sessionLimit();
    if (limit > 0 && players.size() >= static_cast<std::size_t>(limit)) return 0;
    players.push_back(entry);
    // Ids count upwards and are not handed out again when a player leaves, so gamesWon can be
    // keyed by them across games. The id 0 is reserved for a refusal.
    setPlayerId(players.back(), nextPlayerId++);
    // Only a first value: normalisePlayer settles clashes when the player's setup arrives.
    players.back().colourIndex = 2;
    return playerId(players.back());
}

void Server::playerLeft(NetworkPlayerId transportId) {
    PlayerInfo* entry = findByTransport(transportId);
    if (entry == nullptr) return;
    if (!starting && !running) {
        // In the lobby the entry simply goes. The subtraction turns the pointer into an index;
        // entry must not be used after the erase.
        players.erase(players.begin() + (entry - players.data()));
        sendGameSettings(false, 0);
        return;
    }
    leaveStartedGame(*entry);
}

void Server::leaveStartedGame(PlayerInfo& entry) {
    // The entry stays for the rest of the game, held by the computer: every
    // machine has entered the mission with it.
    const std::int32_t id = playerId(entry);
    // This must come before normalisePlayer, which derives the human flag from the transport id.
    // With 0 the entry becomes the computer's, and takesPart passes over it.
    setTransportId(entry, 0);
    normalisePlayer(entry);
    if (running) {
        queueLeaving(id);
        return;
    }
    // Spawned squads leave in the first frame, on every machine at once; a
    // player gone before the setup strings plays with an empty squad.
    if (setupStringsSent) leftBeforeStart_.push_back(id);
    sendGameSettings(false, 0);
    // The leaver may have been the last one the others waited for, in either stage, so both
    // conditions are tested again without it.
    if (!checkAllReady()) checkSetupStrings();
}

void Server::queueLeaving(std::int32_t id) {
    if (theWorld == nullptr) return;
    Player* player = theWorld->findPlayerByNetworkId(id);
    NetCommand leave;
    leave.opcode = NetCommand::PlayerLeft;
    // A handle index of 0 means no member. In that case flag 0 is set and the value carries the
    // id: for id 5, flagsValue becomes (5 << 3) | 1 = 41.
    if (player != nullptr && player->getMemberHandle(0).index != 0) {
        leave.actor = player->getMemberHandle(0).index;
    } else {
        // A squad of none (a player who watches) has no member to name: the
        // order names the player by its id, so every machine still says it left.
        leave.setFlagsValue(static_cast<std::uint32_t>(id), true);
    }
    if (!pendingFrame.addCommand(leave))
        reportWarning(kServerSource, 120, "frame full: a player's leaving was dropped");
}

// Meant to be called repeatedly with a clock in milliseconds. waitStage_ is -1 while nothing is
// awaited, 0 while setup strings are due and 1 while Ready messages are due.
void Server::dropSilentPlayers(std::int64_t nowMs) {
    if (!starting || running) {
        waitStage_ = -1;
        return;
    }
    const int stage = setupStringsSent ? 1 : 0;
    // Each stage gets the full wait: the clock starts anew on the first call that sees the stage,
    // and nobody is dropped on that call.
    if (stage != waitStage_) {
        waitStage_ = stage;
        waitSinceMs_ = nowMs;
        return;
    }
    // With a wait of 60000 and a stage first seen at 5000, players are dropped from 65000 on.
    if (nowMs - waitSinceMs_ < startWaitMs) return;
    // Ids are gathered before anyone is kicked, because a kick changes entries and may even start
    // the game. Each id is then looked up afresh.
    std::vector<NetworkPlayerId> silent;
    for (PlayerInfo& p : players)
        // The host's own player is never let go: the game is its.
        if (takesPart(p) && playerId(p) != hostPlayerId && (stage == 0 ? setupReceived(p) == 0 : loaded(p) == 0))
            silent.push_back(playerinfo::transportId(p));
    for (const NetworkPlayerId transport : silent) {
        PlayerInfo* entry = findByTransport(transport);
        if (entry == nullptr) continue;
        worldLog("Player %d(%s) sent no %s within %d seconds: dropped as a player who left",
                 static_cast<int>(playerId(*entry)), entry->nameText().c_str(), stage == 0 ? "squad" : "Ready",
                 static_cast<int>(startWaitMs / 1000));
        kickPlayer(transport);
    }
}

void Server::kickPlayer(NetworkPlayerId transportId) {
    // 0 names every player in a send.
    if (transportId == 0) return;
    // The host cannot kick itself out of its own game.
    for (const PlayerInfo& entry : players)
        if (playerinfo::playerId(entry) == hostPlayerId && hostPlayerId != 0 &&
            playerinfo::transportId(entry) == transportId)
            return;
    // The message needs a connection that still stands, so closing it comes last. playerLeft runs
    // in between so that the list is already right by then.
    sendTo(gamemessages::typeOnly(gamemessages::Kicked), transportId);
    playerLeft(transportId);
    // A peer that ignores Kicked would otherwise keep its connection and slot.
    NetworkServer::kickPlayer(transportId);
}

// ---- Messages --------------------------------------------------------------------------

void Server::receiveMessage(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    // Every message begins with a four-byte type. The handlers rely on this check when they read
    // past the type or compute size - 4.
    if (data == nullptr || size < 4) {
        reportWarning(kServerSource, 140, "message of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    switch (gamemessages::typeOf(data, size)) {
        case gamemessages::CommandBatch:
            acceptCommandBatch(data, size, transportId);
            break;
        case gamemessages::CharacterData:
            receiveCharacterData(data, size, transportId);
            break;
        case gamemessages::RightClickOnTabBlock:
            receiveRightClickOnTab(data, size, transportId);
            break;
        case gamemessages::SelectionBlock:
            receiveSelection(data, size, transportId);
            break;
        case gamemessages::SpeechPartnerBlock:
            receiveSpeechPartner(data, size, transportId);
            break;
        case gamemessages::PlayerSetup:
            receivePlayerSetup(data, size, transportId);
            break;
        case gamemessages::SetupStrings:
            receiveSetupString(data, size, transportId);
            break;
        case gamemessages::Ready:
            receiveReady(size, transportId);
            break;
        case gamemessages::OutOfSync:
            receiveOutOfSync(size, transportId);
            break;
        case gamemessages::ChatDirect:
        case gamemessages::ChatTeam:
        case gamemessages::ChatAll:
            relayChat(data, size, transportId);
            break;
        default:
            break;
    }
}

// Decides whether a sender may act through an entity: the index must name a live table slot other
// than the null entity, and the World player owning it must have the sender's transport id. An
// entity with a negative playerIndex belongs to no player, so nobody may command it.
bool Server::ownsEntity(std::uint32_t index, NetworkPlayerId transportId) const {
    if (theWorld == nullptr || transportId == 0 || index == 0) return false;
    const std::vector<EntityTableSlot>& table = theWorld->table();
    if (index >= table.size()) return false;
    const Entity* entity = table[index].entity;
    if (entity == nullptr || entity == theWorld->getNullEntity()) return false;
    const std::int32_t owner = entity->playerIndex;
    if (owner < 0 || static_cast<std::size_t>(owner) >= theWorld->players.size()) return false;
    return playerinfo::transportId(theWorld->players[static_cast<std::size_t>(owner)].info) == transportId;
}

void Server::acceptCommandBatch(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    std::vector<NetCommand> commands;
    if (!gamemessages::parseCommandBatch(data, size, commands)) {
        reportWarning(kServerSource, 170, "command batch of %u bytes does not match its count",
                      static_cast<unsigned>(size));
        return;
    }
    for (const NetCommand& command : commands) {
        // Only the server says who left; a position that is not a number would split the machines.
        if (command.opcode == NetCommand::PlayerLeft || !isFinite(command.position)) continue;
        // An order for someone else's entity is skipped on its own; the rest of the batch still
        // counts.
        if (!ownsEntity(command.actor, transportId)) continue;
        // Commands already added stay in the frame, so a batch can be carried out in part.
        if (!pendingFrame.addCommand(command)) {
            reportWarning(kServerSource, 180, "frame full: the rest of a command batch was dropped");
            return;
        }
    }
}

void Server::receiveCharacterData(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    std::uint16_t index = 0;
    gamemessages::Bytes delta;
    if (!gamemessages::parseCharacterData(data, size, index, delta)) {
        reportWarning(kServerSource, 190, "character data of %u bytes does not match its length",
                      static_cast<unsigned>(size));
        return;
    }
    if (!running || !ownsEntity(index, transportId)) return;
    // Parsing served only to check the message and find the member. The received bytes go into the
    // frame unchanged, and every machine applies the same block.
    if (!pendingFrame.addBlock(data, size)) reportWarning(kServerSource, 195, "character data too large");
}

void Server::receiveRightClickOnTab(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    EntityHandle member;
    if (!gamemessages::parseRightClickOnTabBlock(data, size, member)) {
        reportWarning(kServerSource, 198, "tab click of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    // Only the member's own player may click its tab.
    if (!running || !ownsEntity(member.index, transportId)) return;
    if (!pendingFrame.addBlock(data, size)) reportWarning(kServerSource, 199, "frame full: a tab click was dropped");
}

void Server::receiveSelection(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    std::vector<gamemessages::SelectionEntry> entries;
    if (!gamemessages::parseSelectionBlock(data, size, entries)) {
        reportWarning(kServerSource, 196, "selection of %u bytes does not match its count",
                      static_cast<unsigned>(size));
        return;
    }
    if (!running) return;
    // Another player's members stay as that player chose them.
    std::erase_if(entries, [&](const gamemessages::SelectionEntry& entry) {
        return !ownsEntity(entry.member.index, transportId);
    });
    if (entries.empty()) return;
    // Built anew from the entries that remain, because the received bytes still name the members
    // just removed.
    const gamemessages::Bytes block = gamemessages::selectionBlock(entries);
    pendingFrame.addBlock(block.data(), static_cast<std::uint32_t>(block.size()));
}

void Server::receiveSpeechPartner(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    std::int32_t player = -1;
    EntityHandle partner;
    if (!gamemessages::parseSpeechPartnerBlock(data, size, player, partner)) {
        reportWarning(kServerSource, 197, "speech partner of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    if (!running || theWorld == nullptr || transportId == 0) return;
    // A negative player turns into a huge index here and fails the range test below, so no
    // separate test for it is needed.
    const auto index = static_cast<std::size_t>(player);
    // Only the sender's own player talks through it.
    if (index >= theWorld->players.size() || playerinfo::transportId(theWorld->players[index].info) != transportId)
        return;
    pendingFrame.addBlock(data, size);
}

void Server::queueGameSettings(const GameSettings& settings) {
    const gamemessages::Bytes block = gamemessages::gameSettingsBlock(settings);
    pendingFrame.addBlock(block.data(), static_cast<std::uint32_t>(block.size()));
}

void Server::receivePlayerSetup(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    PlayerInfo sent;
    PlayerInfo* entry = findByTransport(transportId);
    if (!gamemessages::parsePlayerSetup(data, size, sent)) {
        reportWarning(kServerSource, 200, "player setup of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    if (entry == nullptr) return;
    // A player chooses only these; the session's own flags stay the server's.
    lobbyReady(*entry) = lobbyReady(sent) != 0 ? 1 : 0;
    observer(*entry) = observer(sent) != 0 ? 1 : 0;
    missionSlot(*entry) = missionSlot(sent);
    entry->name = sent.name;
    entry->colourIndex = sent.colourIndex;
    entry->team = sent.team > kMaxTeam ? 0 : sent.team;
    // Name and colour are only wishes: one that is taken or out of range is replaced before the
    // list goes out to everybody.
    normalisePlayer(*entry);
    sendGameSettings(false, 0);
}

void Server::receiveSetupString(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    PlayerInfo* entry = findByTransport(transportId);
    if (entry == nullptr) return;
    // A string that every client would drop would leave the game unable to start.
    if (size - 4 > gamemessages::kMaxSetupString || !gamemessages::isWellFormedSetupString(data + 4, size - 4)) {
        reportWarning(kServerSource, 220, "setup string of %u bytes from player %d refused",
                      static_cast<unsigned>(size), static_cast<int>(playerId(*entry)));
        return;
    }
    // One setup string per player and game: a repeat would only pile up.
    if (setupReceived(*entry) != 0) return;
    // Only the type word is cut off. What is kept starts with the player id at 0 and the number of
    // character blobs at 4, the layout squadPoints reads.
    gamemessages::Bytes& kept = setupStrings.emplace_back(data + 4, data + size);
    // The squad is the sender's own, whatever identifier it claims.
    wire::putI32(kept.data(), playerId(*entry));
    // The squad selection refuses a squad above the points; one that comes
    // anyway plays as none, on every machine alike, and its player is told.
    const std::int64_t points = squadPoints(kept.data(), kept.size());
    if (points > settings.gamePoints) {
        reportWarning(kServerSource, 221, "squad of %lld points from player %d refused: the game allows %d",
                      static_cast<long long>(points), static_cast<int>(playerId(*entry)),
                      static_cast<int>(settings.gamePoints));
        // Eight bytes hold just the id and a blob count of 0, an empty squad. The string is still
        // kept and counted as received, so the refusal does not hold up the start.
        kept.resize(8);
        wire::putI32(kept.data() + 4, 0);
    }
    // Must be set before checkSetupStrings, which would otherwise still find this player missing.
    setupReceived(*entry) = 1;
    sendGameSettings(false, 0);
    checkSetupStrings();
}

void Server::receiveReady(std::uint32_t size, NetworkPlayerId transportId) {
    PlayerInfo* entry = findByTransport(transportId);
    // A Ready is the type word alone, hence exactly 4 bytes.
    if (entry == nullptr || size != 4) return;
    loaded(*entry) = 1;
    sendGameSettings(false, 0);
    checkAllReady();
}

void Server::receiveOutOfSync(std::uint32_t size, NetworkPlayerId transportId) {
    PlayerInfo* entry = findByTransport(transportId);
    // The message is the type and one more word, which is not read: the player is identified by
    // its connection, and everybody is told its id.
    if (entry == nullptr || size != 8) return;
    outOfSync(*entry) = 1;
    sendTo(gamemessages::typeAndValue(gamemessages::OutOfSync, playerId(*entry)), 0);
}

void Server::relayChat(const std::uint8_t* data, std::uint32_t size, NetworkPlayerId transportId) {
    gamemessages::ChatMessage chat;
    if (!gamemessages::parseChat(data, size, chat)) {
        reportWarning(kServerSource, 260, "chat of %u bytes does not match its length", static_cast<unsigned>(size));
        return;
    }
    PlayerInfo* sender = findByTransport(transportId);
    bool restricted = false;
    // The sender is taken from the connection and not from the message; 0 stands for a connection
    // without an entry.
    chat.sender = 0;
    if (sender != nullptr) {
        chat.sender = playerId(*sender);
        if (theWorld == nullptr || !running) {
            // Before the game runs, the session entry tells whether the sender only watches;
            // during it the World's player does, and a sender without such a player counts as a
            // watcher. A restricted message reaches observers only.
            restricted = observer(*sender) != 0;
        } else {
            const Player* player = theWorld->findPlayerByNetworkId(chat.sender);
            restricted = player == nullptr || player->info.observer != 0;
        }
    }
    if (chat.type == gamemessages::ChatDirect && chat.recipient != 0) return;
    const bool toTeam = chat.type == gamemessages::ChatTeam && chat.recipient != 0;
    gamemessages::Bytes message(data, data + size);
    // The sender's id overwrites bytes 4 to 7, right after the type; the rest of the message is
    // passed on as it came.
    wire::putI32(message.data() + 4, chat.sender);
    for (PlayerInfo& p : players) {
        // An entry held by the computer has transport id 0, and sending to 0 would deliver the
        // message to everyone, past the observer and team tests.
        if (!isOccupied(p) || !isHuman(p)) continue;
        if (restricted && observer(p) == 0) continue;
        // For team chat the recipient field holds a team number; team 0 is no team, and such a
        // message is not narrowed.
        if (toTeam && p.team != chat.recipient) continue;
        sendTo(message, playerinfo::transportId(p));
    }
}

// ---- Lobby ------------------------------------------------------------------------------

void Server::normalisePlayer(PlayerInfo& entry) {
    // A connection is what makes an entry human, so an entry whose transport id was cleared
    // changes hands here.
    human(entry) = playerinfo::transportId(entry) != 0 ? 1 : 0;
    if (entry.nameText().empty()) {
        String name = isHuman(entry) ? Language::gameTexts.lookup(String("default_Player_Name")) : String();
        if (name.empty()) name = isHuman(entry) ? String("Player") : String("Dummy Player");
        entry.setName(name);
    }
    entry.name[PlayerInfo::kNameBytes - 1] = '\0';
    // Entries are compared by player id, so an entry does not clash with its own name in the list.
    const auto nameTaken = [&](const String& name) {
        for (const PlayerInfo& other : players)
            if (playerId(other) != playerId(entry) && other.nameText().compare(name) == 0) return true;
        return false;
    };
    const String base = entry.nameText();
    String candidate = base;
    for (int i = 1; i <= kNameTries && nameTaken(candidate); ++i) {
        // The base gives way to the counter, so a long name still ends up unique within the 31 characters.
        String suffix;
        suffix.format("(%d)", i);
        // A taken "Player" becomes "Player(1)", then "Player(2)". For a base of 31 characters the
        // suffix "(1)" takes 3, so only the first 28 of the base remain.
        candidate = base.substr(0, static_cast<std::uint32_t>(kMaxNameLength - suffix.length()));
        candidate += suffix;
    }
    entry.setName(candidate);
    entry.name[PlayerInfo::kNameBytes - 1] = '\0';

    const auto colourTaken = [&](std::int32_t colour) {
        for (const PlayerInfo& other : players)
            if (&other != &entry && playerId(other) != playerId(entry) && other.colourIndex == colour) return true;
        return false;
    };
    // A valid, free colour is kept; otherwise the lowest free one is given. With all 16 taken,
    // colour 0 is shared.
    if (entry.colourIndex < 0 || entry.colourIndex >= kColours || colourTaken(entry.colourIndex)) {
        std::int32_t free = 0;
        while (free < kColours && colourTaken(free)) ++free;
        entry.colourIndex = free < kColours ? free : 0;
    }
    // Bit 0 of the session word is set while a game is started. Someone who is not in that game
    // gets no team, mission slot or observer role from it.
    if ((sessionInfo[0] & 1u) != 0 && !isInGame(entry)) {
        entry.team = 0;
        missionSlot(entry) = 0;
        observer(entry) = 0;
    }
    occupied(entry) = 1;
}

void Server::sendGameSettings(bool resetReady, NetworkPlayerId recipient) {
    if (resetReady)
        for (PlayerInfo& p : players) lobbyReady(p) = playerId(p) == hostPlayerId ? 1 : 0;
    gamemessages::GameInfoMessage info;
    info.settings = settings.toBytes();
    info.missionPath = missionPath;
    info.readyReset = resetReady;
    info.starting = starting;
    // Entries not in use are left out, so a position in the message need not equal the position in
    // players.
    for (const PlayerInfo& p : players)
        if (p.inUse != 0) info.players.push_back(p);
    sendTo(gamemessages::gameInfo(info), recipient);
}

void Server::setHostPlayer(std::int32_t id) {
    // Naming the same host again must not clear the Ready ticks, which the send below does.
    if (id == hostPlayerId) return;
    hostPlayerId = id;
    sendGameSettings(true, 0);
}

void Server::startGame(bool force) {
    // The check runs before anything is changed, so the exception leaves the lobby as it was. A
    // forced start skips it and takes in every entry.
    if (!force) {
        for (PlayerInfo& p : players)
            if (isOccupied(p) && isHuman(p) && lobbyReady(p) == 0) throw XNetwork(gamemessages::kPlayersReady);
    }
    starting = true;
    sessionInfo[0] |= 1u;
    publishSessionInfo();
    for (PlayerInfo& p : players) {
        if (force || (isOccupied(p) && isHuman(p) && lobbyReady(p) != 0)) inGame(p) = 1;
        // A Ready is for one game: each joiner's lobby after it shows its
        // own tick cleared, whenever it opens, and a lobby that opens before
        // the host's has no earlier tick to send back.
        lobbyReady(p) = playerId(p) == hostPlayerId ? 1 : 0;
    }
    // The settings go out first, with starting and the inGame flags already set; the seed follows.
    sendGameSettings(false, 0);
    // One seed is drawn for all: lockstep machines must begin from the same random state or their
    // games would diverge.
    const std::int32_t seed = freshSeed();
    for (PlayerInfo& p : players)
        if (takesPart(p)) sendTo(gamemessages::typeAndValue(gamemessages::StartSeed, seed), playerinfo::transportId(p));
}

void Server::resetLobby() {
    time = 0.0f;
    tickLength = 0.0f;
    nextTickTime = 0.0f;
    // With the tick at 0 and the next frame due at 1, the first tick of the next game sends a
    // frame at once.
    serverTick = 0;
    nextFrameTick = 1;
    starting = false;
    running = false;
    sessionInfo[0] &= ~1u;
    publishSessionInfo();
    // Commands of the last game name entities of its mission.
    pendingFrame = CommandFrame();
    // Players who left a started game were kept with transport id 0; with the mission over, their
    // entries can go.
    std::erase_if(players, [](const PlayerInfo& p) { return playerinfo::transportId(p) == 0; });
    setupStrings.clear();
    setupStringsSent = false;
    leftBeforeStart_.clear();
    waitStage_ = -1;
    for (PlayerInfo& p : players) {
        setupReceived(p) = 0;
        loaded(p) = 0;
        inGame(p) = 0;
        // Out of step was the last game's; the next starts in step.
        outOfSync(p) = 0;
        lobbyReady(p) = playerId(p) == hostPlayerId ? 1 : 0;
    }
    sendGameSettings(true, 0);
}

// Finds the cost of a squad by loading its characters into a World kept only for counting and
// summing memberCost over them. The World is made on first need and used again, so each member is
// removed once counted.
std::int64_t Server::squadPoints(const std::uint8_t* setupString, std::size_t size) {
    wire::Reader in(setupString, size);
    in.i32();
    const std::int32_t blobs = in.i32();
    // As the clients spawn it: unreadable characters are skipped, the rest up to the squad size.
    std::vector<Ref<File>> files;
    for (std::int32_t i = 0; i < blobs && in.ok(); ++i) {
        const std::int32_t length = in.i32();
        // A negative length yields a null pointer and ends the loop, before the cast could turn it
        // into a huge size.
        const std::uint8_t* bytes = length >= 0 ? in.bytes(static_cast<std::uint64_t>(length)) : nullptr;
        if (!in.ok() || bytes == nullptr) break;
        if (Ref<File> file = Client::openCharacterBlob(bytes, static_cast<std::size_t>(length))) files.push_back(file);
    }
    if (files.empty()) return 0;
    if (!countingWorld_) countingWorld_ = std::make_unique<World>();
    // Loading a character creates it in the current World, so the counting World has to be current
    // first; otherwise squad members would appear in the running game.
    const CurrentWorld counting(countingWorld_.get());
    // With a squad size of 6 and 8 readable files, only the first 6 that load are paid for. A size
    // of 0 or less means no limit.
    const std::size_t limit =
        settings.maxSquadMembers > 0 ? static_cast<std::size_t>(settings.maxSquadMembers) : files.size();
    std::int64_t points = 0;
    std::size_t counted = 0;
    for (const Ref<File>& file : files) {
        if (counted >= limit) break;
        file->seek(0);
        BIStream characterIn(true, file.get());
        const EntityHandle read = readCharacterFile(characterIn, 0);
        Entity* member = read.index != 0 ? countingWorld_->lookup(read) : nullptr;
        if (member == nullptr || member == countingWorld_->getNullEntity() || member->deleted) continue;
        // Counted only after a successful load, so a broken character does not use up a place.
        ++counted;
        points += squadcost::memberCost(*member);
        member->remove();
    }
    // Members were only marked by remove; this clears them out before the next squad is counted.
    countingWorld_->flushDeletedEntities();
    return points;
}

bool Server::checkSetupStrings() {
    // Before the start nobody owes a setup string; after the broadcast every
    // client has spawned, and a second one would spawn everybody again.
    if (!starting || setupStringsSent) return false;
    // The observer flag plays no part in takesPart, so a player who watches owes a setup string
    // too.
    for (PlayerInfo& p : players)
        if (takesPart(p) && setupReceived(p) == 0) return false;
    sendTo(gamemessages::setupStrings(setupStrings), 0);
    setupStrings.clear();
    // Moves dropSilentPlayers on to its second stage and makes later calls here return early.
    setupStringsSent = true;
    return true;
}

bool Server::checkAllReady() {
    if (!starting) return false;
    for (PlayerInfo& p : players)
        if (takesPart(p) && loaded(p) == 0) return false;
    broadcastStart();
    running = true;
    // Queued now, the departures and the tallies below travel in the next frame that tick sends,
    // so all machines apply them on the same tick.
    for (const std::int32_t id : leftBeforeStart_) queueLeaving(id);
    leftBeforeStart_.clear();
    queueGamesWon();
    return true;
}

void Server::queueGamesWon() {
    std::vector<gamemessages::GamesWonEntry> entries;
    for (PlayerInfo& p : players) {
        const auto found = gamesWon.find(playerId(p));
        // Players without a win are left out, and if nobody has won yet no block is sent at all.
        if (takesPart(p) && found != gamesWon.end() && found->second > 0)
            entries.push_back({found->first, found->second});
    }
    if (entries.empty()) return;
    const gamemessages::Bytes block = gamemessages::gamesWonBlock(entries);
    pendingFrame.addBlock(block.data(), static_cast<std::uint32_t>(block.size()));
}

void Server::keepGamesWon(const World& world) {
    // A world that has barely begun does not overwrite the tallies kept from earlier games.
    if (world.tickCount < 2) return;
    for (const Player& player : world.players) {
        const auto id = static_cast<std::int32_t>(player.info.networkId);
        // The win count is stored, not added, since queueGamesWon hands the earlier total to the
        // next game. Computer players and id 0 are passed over.
        if (id != 0 && player.isHuman()) gamesWon[id] = player.wins;
    }
}

void Server::broadcastStart() { sendTo(gamemessages::typeOnly(gamemessages::Start), 0); }

void Server::publishSessionInfo() { setSessionUserData(sessionInfo); }

void Server::setGameType(std::uint32_t type) {
    // The type sits in bits 1 to 4, above the started bit, which is left alone: type 3 in a
    // started session gives (3 << 1) | 1 = 7. Only the low four bits of the type are kept.
    sessionInfo[0] = (sessionInfo[0] & ~0x1Eu) | ((type & 0xFu) << 1);
    publishSessionInfo();
}

void Server::sendChecksumFrame(const std::vector<std::int32_t>& checksums, std::int32_t tick) {
    // A single checksum fits into the frame itself and travels with the next one; any other number
    // goes out at once as a message of its own.
    if (checksums.size() == 1) {
        pendingFrame.setChecksumRequest(checksums.front(), tick);
        return;
    }
    sendTo(gamemessages::checksumFrame(tick, checksums), 0);
}

// ---- Lockstep -----------------------------------------------------------------------------

std::int32_t Server::seedFor(std::int32_t tick) {
    // Any spread of the tick will do; it only has to be the same on every run.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(tick) * 2654435761u) >> 1);
}

void Server::sendPendingFrame(std::int32_t tick, std::int32_t nextTick) {
    // The seed comes from the tick alone, with the product wrapping at 32 bits. Tick 1 gives
    // 2654435761 >> 1 = 1327217880; the shift clears the top bit, so the seed is not negative.
    pendingFrame.send(*this, tick, nextTick, seedFor(tick));
}

void Server::tick(float elapsedSeconds, bool singleStep, std::int32_t) {
    if (!running) return;
    const float maxStep = theWorld != nullptr ? theWorld->maxFrameTime : elapsedSeconds;
    const float worldTickLength = theWorld != nullptr ? theWorld->tickLength : tickLength;
    const bool multiplayer = theWorld != nullptr && theWorld->multiplayer != 0;
    // A long pause adds at most maxStep, so the server does not race through many ticks after a
    // stall.
    time += elapsedSeconds < maxStep ? elapsedSeconds : maxStep;
    // A tick length that is not a positive number could never catch up with the clock.
    const bool oneTickOnly = singleStep || multiplayer || !(worldTickLength > 0.0f);
    // With a tick length of 0.05 and time at 0.12, a fresh game runs ticks 1, 2 and 3 and stops
    // with nextTickTime at 0.15. A single step enters even when no tick is due and leaves after
    // one.
    while (nextTickTime < time || singleStep) {
        ++serverTick;
        // Multiplied from the tick number instead of summed, so rounding errors do not build up
        // over a long game.
        nextTickTime = static_cast<float>(serverTick) * worldTickLength;
        tickLength = worldTickLength;
        if (serverTick == nextFrameTick) {
            // Advanced before sending, because the frame also names the tick of the frame after
            // it. With an interval of 4, frames fall on ticks 1, 5 and 9.
            nextFrameTick += frameInterval;
            sendPendingFrame(serverTick, nextFrameTick);
        }
        if (oneTickOnly) break;
    }
}

void Server::writeSaveState(BOStream& out) const {
    // The fields carry no names, so their order here and in readSaveState must stay the same.
    StreamHeader(String("<SSG>"), 1).write(out);
    out.writeFloat(time);
    out.writeFloat(tickLength);
    out.writeFloat(nextTickTime);
    out.writeInt(serverTick);
    out.writeInt(nextFrameTick);
}

std::int32_t Server::readSaveState(BIStream& in) {
    StreamHeader header;
    header.read(in);
    // Another tag leaves the server's clock untouched and returns 0; otherwise the caller gets the
    // tick on which the next frame is due.
    if (header.tag != "<SSG>") return 0;
    in.readFloat(time);
    in.readFloat(tickLength);
    in.readFloat(nextTickTime);
    in.readInt(serverTick);
    in.readInt(nextFrameTick);
    return nextFrameTick;
}
