#pragma once
// The small records that belong with a Player: its setup entry (the 55-byte
// entry a joining player sends, stored as "<PInfoH>"), the Team (the World
// holds nine, stored as "<Team>"), the selection groups of a squad (stored as
// "<Group Header>"), and the two selection operations on handle lists.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

class BIStream;
class BOStream;
class Player;
class Zone;
struct QuantityType;

/// The player setup entry, field by field in the order of its 55 bytes.
struct PlayerInfoHeader {
    static constexpr std::int32_t kVersion = 1;
    static constexpr std::size_t kNameBytes = 32;

    /// Stored, but cleared after reading: a slot is in use only once spawned.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    std::uint8_t inUse = 0;                        // byte 0
    std::uint8_t setupByte1 = 0;                   // byte 1, stored
    std::uint8_t setupByte2 = 0;                   // byte 2
    std::uint8_t setupByte3 = 0;                   // byte 3, stored
    std::uint8_t observer = 0;                     // byte 4
    std::array<std::uint8_t, 2> setupBytes5to6{};  // bytes 5-6
    std::uint8_t viewFlag = 0;                     // byte 7
    std::uint8_t slot = 0;                         // byte 8
    std::array<char, kNameBytes> name{};           // bytes 9-40, zero-padded
    std::int32_t leaveWord = 0;                    // bytes 41-44
    std::uint32_t networkId = 0;                   // bytes 45-48
    std::int32_t colourIndex = 0;                  // bytes 49-52
    std::uint16_t team = 0;                        // bytes 53-54

    /// The name up to its first NUL.
    String nameText() const;
    /// Sets the name, cut to 32 bytes and zero-padded.
    void setName(const String& text);
};

class Team {
public:
    static constexpr std::int32_t kVersion = 2;

    Team() = default;
    /// Empty name, mpEnabled 1, everything else 0.
    void clear();
    /// "<Team>" versions 1 and 2 (a higher one reads as 2).
    bool read(BIStream& in);
    bool write(BOStream& out) const;
    void resetForNewRound() {
        points = 0;
        won = 0;
    }
    /// Sum of the quantity over the World's players on this team (this
    /// team's number is its place in the World's teams); "hitPoints" is
    /// averaged over those players.
    std::int32_t getQuantity(const QuantityType& q, const Zone& zone) const;
    /// The mission text for the name, or the name.
    String getDisplayName() const;

    String name;
    std::uint8_t mpEnabled = 1;
    std::int32_t points = 0;
    std::int32_t unusedWord = 0;
    std::uint8_t won = 0;
    /// Stored from version 2 on.
    std::int32_t storedWord = 0;
};

/// One of the five selection groups of a player's squad.
class SquadGroup {
public:
    static constexpr std::int32_t kVersion = 3;
    /// The most mask bytes a stored group may hold.
    static constexpr std::uint32_t kMaxMask = 1u << 16;

    /// Reads "<Group Header>" versions 1 to 3; only a save of a squad never
    /// spawned (a level open in the editor) uses what it read.
    bool read(BIStream& in);
    /// Fills the mask from the squad (1 for a living member of the group)
    /// and writes it; with no squad, writes the mask as it was read.
    bool write(BOStream& out, const Player& player);
    /// Appends the player's member for every set mask byte (members are not emptied first).
    void rebuildFromMask(const Player& player);

    EntityHandleList members;
    std::vector<std::uint8_t> mask;
    /// The mask as the file held it: the squad it names is made only when play starts.
    std::vector<std::uint8_t> storedMask;
};

/// Empties the list, then appends every live, selected member in squad order.
void addSelectedMembers(EntityHandleList& list, const Player& player);
/// Selects exactly the living entities of the list; false (nothing changed)
/// when none is alive.
bool selectOnly(const EntityHandleList& list, Player& player);
