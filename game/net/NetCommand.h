#pragma once
// One order of a player: the 27-byte record that travels from the client's
// queue through the server's frame to every machine, where the acting
// entity's executor carries it out on the frame's tick.

#include <array>
#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"

class NetCommand {
public:
    static constexpr std::size_t kSize = 27;
    using Bytes = std::array<std::uint8_t, kSize>;

    /// The orders; executors ignore opcodes from kFirstUnknown on.
    enum Opcode : std::uint8_t {
        MoveTo = 0,
        Stop = 1,
        Attack = 2,
        UseEntity = 3,
        UseItemOn = 4,
        DropItem = 5,
        EquipItem = 6,
        UnequipItem = 7,
        GoProne = 8,
        Crouch = 9,
        Stand = 10,
        SetActiveHand = 11,
        CycleWeaponMode = 12,
        EndCharacterTurn = 13,
        SetSentryMode = 14,
        SetSentryAccuracy = 15,
        SetSentryLocation = 16,
        AttackPosition = 17,
        Reload = 18,
        GiveItem = 19,
        TakeItem = 20,
        TakeAll = 21,
        UseSkillOn = 22,
        TalkTo = 23,
        TransferItem = 24,
        StealItem = 25,
        SetTrapTimer = 26,
        SetTrapCounter = 27,
        NoOrder = 28,
        SetTargetedShot = 29,
        LeaveTurnBased = 30,
        StartTurnBased = 31,
        Overwatch = 32,
        CancelTargeting = 33,
        EndSquadTurn = 34,
        Rotate = 35,
        PlayerLeft = 36,
        Disembark = 37,
        kFirstUnknown = 38,
    };

    std::uint8_t opcode = 0;
    /// Index of the acting entity in the World's entity table (no serial).
    std::uint16_t actor = 0;
    EntityHandle target;
    Vector3 position;
    EntityHandle secondary;
    /// Bits 0-2: flags; bits 3-31: the value.
    std::uint32_t flagsValue = 0;

    std::uint32_t value() const { return flagsValue >> 3; }
    bool flag(int bit) const { return ((flagsValue >> bit) & 1u) != 0; }
    /// Packs the value (its low 29 bits) above the three flag bits.
    void setFlagsValue(std::uint32_t value, bool flag0 = false, bool flag1 = false, bool flag2 = false) {
        flagsValue = (value << 3) | (flag0 ? 1u : 0u) | (flag1 ? 2u : 0u) | (flag2 ? 4u : 0u);
    }

    void toBytes(std::uint8_t* out) const;
    Bytes toBytes() const {
        Bytes bytes{};
        toBytes(bytes.data());
        return bytes;
    }
    static NetCommand fromBytes(const std::uint8_t* in);

    friend bool operator==(const NetCommand& a, const NetCommand& b) { return a.toBytes() == b.toBytes(); }
};
