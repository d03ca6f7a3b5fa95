#pragma once
// The messages between game client and game server: their type words and
// the builders and parsers of their byte layouts. Every message is
// little-endian and byte-packed and starts with its int32 type. A parser
// answers false, and reads nothing past the message, when the size does not
// match what the message's own counts say.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Options.h"
#include "engine/string/String.h"
#include "game/net/NetCommand.h"
#include "game/net/PlayerInfo.h"

namespace gamemessages {

enum Type : std::int32_t {
    Frame = 1,
    CommandBatch = 2,
    ChecksumFrame = 3,
    CharacterData = 4,
    PlayerSetup = 100,
    Version = 200,
    GameInfo = 201,
    Kicked = 202,
    StartSeed = 203,
    SetupStrings = 204,
    Ready = 205,
    Start = 206,
    OutOfSync = 207,
    ChatDirect = 300,
    ChatTeam = 301,
    ChatAll = 302,
    /// A frame's data block only: the match settings the tick hands the World.
    GameSettingsBlock = 1000,
    /// A client's message and a frame's data block: a squad tab was right-clicked.
    RightClickOnTabBlock = 1002,
    /// A player's squad selection, sent by its client and passed on as a frame's data block.
    SelectionBlock = 1001,
    /// A player's speech partner (a sight source of the tick), sent and passed on as the selection is.
    SpeechPartnerBlock = 1003,
    /// A frame's data block only: the games each player has won earlier in the session.
    GamesWonBlock = 1004,
};

using Bytes = std::vector<std::uint8_t>;

/// The protocol version in message 200.
inline constexpr std::int32_t kProtocolVersion = 2;
inline constexpr std::size_t kGameSettingsBytes = 88;
inline constexpr std::size_t kMissionPathBytes = 260;
inline constexpr std::size_t kGameInfoHeaderBytes = 358;
inline constexpr std::size_t kChatHeaderBytes = 16;
/// The largest setup string (one player's characters) the server keeps.
inline constexpr std::size_t kMaxSetupString = 4u << 20;

/// The error key of a session that ended under the client.
inline constexpr const char* kLostSession = "net_lostSession";
/// The error key of a start while some player is not ready.
inline constexpr const char* kPlayersReady = "net_playersReady";
/// The error key of a game that ended before its first tick.
inline constexpr const char* kNeverStarted = "net_neverStarted";
/// The error key told to a player whose squad the server played as none.
inline constexpr const char* kSquadRefused = "net_squadRefused";

/// The type word of a message of at least 4 bytes; 0 for a shorter one.
std::int32_t typeOf(const std::uint8_t* data, std::size_t size);

// ---- 2 CommandBatch -----------------------------------------------------------
Bytes commandBatch(const NetCommand* commands, std::uint16_t n);
bool parseCommandBatch(const std::uint8_t* data, std::size_t size, std::vector<NetCommand>& commands);

// ---- 3 ChecksumFrame ----------------------------------------------------------
Bytes checksumFrame(std::int32_t tick, const std::vector<std::int32_t>& checksums);
bool parseChecksumFrame(const std::uint8_t* data, std::size_t size, std::int32_t& tick,
                        std::vector<std::int32_t>& checksums);

/// The match settings as a frame data block: the type word 1000, then the 88 stored bytes.
Bytes gameSettingsBlock(const GameSettings& settings);

/// The right click on a member's tab: the type word 1002, the entity's index and serial.
Bytes rightClickOnTabBlock(EntityHandle member);
bool parseRightClickOnTabBlock(const std::uint8_t* data, std::size_t size, EntityHandle& member);
// ---- 1001 SelectionBlock ---------------------------------------------------------
/// One squad member's place in its player's selection.
struct SelectionEntry {
    EntityHandle member;
    bool selected = false;
    bool operator==(const SelectionEntry&) const = default;
};
/// The most members one selection block names.
inline constexpr std::size_t kMaxSelectionEntries = 1024;
/// The type word, a u16 count, then each member's handle (index, serial) and a selected byte.
Bytes selectionBlock(const std::vector<SelectionEntry>& entries);
bool parseSelectionBlock(const std::uint8_t* data, std::size_t size, std::vector<SelectionEntry>& entries);

// ---- 1003 SpeechPartnerBlock -----------------------------------------------------
/// The type word, the player's index in the World (int32), then the partner's
/// handle (index, serial); the null handle clears the partner.
Bytes speechPartnerBlock(std::int32_t player, EntityHandle partner);
bool parseSpeechPartnerBlock(const std::uint8_t* data, std::size_t size, std::int32_t& player, EntityHandle& partner);

// ---- 1004 GamesWonBlock ------------------------------------------------------------
/// One player's games won earlier in the session, by its session identifier.
struct GamesWonEntry {
    std::int32_t playerId = 0;
    std::int32_t games = 0;
    bool operator==(const GamesWonEntry&) const = default;
};
/// The most players one games-won block names.
inline constexpr std::size_t kMaxGamesWonEntries = 256;
/// The type word, a u16 count, then each player's identifier and games won (int32 each).
Bytes gamesWonBlock(const std::vector<GamesWonEntry>& entries);
/// False for a size its count does not give or a negative count of games.
bool parseGamesWonBlock(const std::uint8_t* data, std::size_t size, std::vector<GamesWonEntry>& entries);

// ---- 4 CharacterData ----------------------------------------------------------
Bytes characterData(std::uint16_t entityIndex, const Bytes& delta);
bool parseCharacterData(const std::uint8_t* data, std::size_t size, std::uint16_t& entityIndex, Bytes& delta);

// ---- 100 PlayerSetup ----------------------------------------------------------
Bytes playerSetup(const PlayerInfo& info);
bool parsePlayerSetup(const std::uint8_t* data, std::size_t size, PlayerInfo& info);

// ---- 200 Version --------------------------------------------------------------
Bytes version(std::int32_t playerId);
bool parseVersion(const std::uint8_t* data, std::size_t size, std::int32_t& playerId, std::int32_t& protocol);

// ---- 201 GameInfo -------------------------------------------------------------
struct GameInfoMessage {
    std::array<std::uint8_t, kGameSettingsBytes> settings{};
    String missionPath;
    bool readyReset = false;
    bool starting = false;
    std::vector<PlayerInfo> players;
};
Bytes gameInfo(const GameInfoMessage& message);
/// False when shorter than its fixed part; a player count that the bytes do
/// not hold keeps the settings and mission path and gives no players.
bool parseGameInfo(const std::uint8_t* data, std::size_t size, GameInfoMessage& message);

// ---- 202 Kicked, 205 Ready, 206 Start: the type word alone -----------------------
Bytes typeOnly(Type type);
// ---- 203 StartSeed, 207 OutOfSync: the type and one int32 ----------------------
Bytes typeAndValue(Type type, std::int32_t value);
bool parseTypeAndValue(const std::uint8_t* data, std::size_t size, Type type, std::int32_t& value);

// ---- 204 SetupStrings, server to all ------------------------------------------
Bytes setupStrings(const std::vector<Bytes>& strings);
bool parseSetupStrings(const std::uint8_t* data, std::size_t size, std::vector<Bytes>& strings);
/// Whether one player's setup string (player identifier, m, m length-prefixed
/// character blobs, nothing after them) holds together.
bool isWellFormedSetupString(const std::uint8_t* data, std::size_t size);
/// One player's setup string as its client sends it: the type, the player's
/// identifier and the squad's character blobs, each with its length.
Bytes playerSetupString(std::int32_t playerId, const std::vector<Bytes>& blobs);
/// A character blob's kinds: the path of a ready-made character file, or a whole character file.
inline constexpr std::uint8_t kReadyMadeBlob = 1;
inline constexpr std::uint8_t kCharacterFileBlob = 0;
/// A character blob: its kind, the length of its bytes and the bytes.
Bytes characterBlob(std::uint8_t kind, const char* bytes, std::size_t length);

// ---- 300, 301, 302 Chat -------------------------------------------------------
struct ChatMessage {
    std::int32_t type = ChatAll;
    std::int32_t sender = 0;
    std::uint16_t recipient = 0;
    EntityHandle speaker;
    std::string text;
};
Bytes chat(const ChatMessage& message);
bool parseChat(const std::uint8_t* data, std::size_t size, ChatMessage& message);

}  // namespace gamemessages
