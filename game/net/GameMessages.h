#pragma once
// The messages between game client and game server: their type words and
// the builders and parsers of their byte layouts. Every message is
// little-endian and byte-packed and starts with its int32 type.

#include <cstdint>
#include <vector>

#include "game/net/NetCommand.h"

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
};

/// The error key of a session that ended under the client.
inline constexpr const char* kLostSession = "net_lostSession";

/// Message 2: type, u16 n, n commands.
std::vector<std::uint8_t> commandBatch(const NetCommand* commands, std::uint16_t n);
/// The commands of a batch message; false (nothing parsed) when its size does not match its count.
bool parseCommandBatch(const std::uint8_t* data, std::size_t size, std::vector<NetCommand>& commands);

}  // namespace gamemessages
