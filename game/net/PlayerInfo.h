#pragma once
// The 55-byte player entry of the session as it travels: the server's list,
// every client's copy and the entry inside each of the World's Players are
// the same record (PlayerInfoHeader), named here by its session meaning.

#include <cstdint>

#include "engine/string/String.h"
#include "game/world/PlayerSetup.h"

using PlayerInfo = PlayerInfoHeader;

namespace playerinfo {

inline constexpr std::size_t kSize = 55;

inline std::uint8_t& occupied(PlayerInfo& p) { return p.inUse; }
inline std::uint8_t& lobbyReady(PlayerInfo& p) { return p.setupByte1; }
inline std::uint8_t& setupReceived(PlayerInfo& p) { return p.setupByte2; }
inline std::uint8_t& loaded(PlayerInfo& p) { return p.setupByte3; }
inline std::uint8_t& observer(PlayerInfo& p) { return p.observer; }
inline std::uint8_t& inGame(PlayerInfo& p) { return p.setupBytes5to6[0]; }
inline std::uint8_t& outOfSync(PlayerInfo& p) { return p.setupBytes5to6[1]; }
inline std::uint8_t& human(PlayerInfo& p) { return p.viewFlag; }
inline std::uint8_t& missionSlot(PlayerInfo& p) { return p.slot; }
/// The transport's identifier of the player's connection; 0 for none.
inline std::uint32_t transportId(const PlayerInfo& p) { return static_cast<std::uint32_t>(p.leaveWord); }
inline void setTransportId(PlayerInfo& p, std::uint32_t id) { p.leaveWord = static_cast<std::int32_t>(id); }
inline std::int32_t playerId(const PlayerInfo& p) { return static_cast<std::int32_t>(p.networkId); }
inline void setPlayerId(PlayerInfo& p, std::int32_t id) { p.networkId = static_cast<std::uint32_t>(id); }

inline bool isOccupied(const PlayerInfo& p) { return p.inUse != 0; }
inline bool isHuman(const PlayerInfo& p) { return p.viewFlag != 0; }
inline bool isInGame(const PlayerInfo& p) { return p.setupBytes5to6[0] != 0; }

/// Writes the 55 bytes, little-endian, field by field.
void write(const PlayerInfo& info, std::uint8_t* out);
/// Reads 55 bytes; the name ends at its 32nd byte whatever the sender put there.
PlayerInfo read(const std::uint8_t* in);

}  // namespace playerinfo
