#pragma once
// What the game reports after an action: combat messages (who attacked whom
// with what, where, how hard, with which critical effects), the reasons an
// attack was refused, and (Reason.h) the outcome of any other action. Each
// formats itself into localized lines for the message log and the entities.

#include <cstdint>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"
#include "game/entity/ActionResult.h"

class BIStream;
class BOStream;

class Messages {
public:
    virtual bool isCombatMessage() const { return false; }
    /// Formats the message, sends its texts to the log and the entities
    /// concerned, and appends every line made to lines.
    virtual void print(std::vector<String>& lines) = 0;
    /// Prints into a list of its own and drops it.
    void post();

protected:
    ~Messages() = default;
};

/// The critical outcome of an attack.
struct CriticalResult {
    /// Critical hit effects (bit 0 bypass armour ... bit 9 stun).
    std::uint16_t hitEffects = 0;
    /// Critical failure effects of the attacker (bit 0 fumble ... bit 7 critical on self).
    std::uint8_t failureEffects = 0;
    /// Injured locations (bits 0-7), extra damage (bits 8-23), dead (bit 24).
    std::uint32_t detail = 0;

    bool operator==(const CriticalResult&) const = default;
};

class CombatMessage : public Messages {
public:
    static constexpr const char* kTag = "<combatMessage>";
    /// The most entries a stored message may claim.
    static constexpr std::uint32_t kMaxEntries = 65536;

    bool isCombatMessage() const override { return true; }
    void print(std::vector<String>& lines) override;

    void clearCritical() { critical = CriticalResult(); }
    /// Reads the stored form; false (the message as it was) for another tag
    /// or a stream that fails part-way.
    bool read(BIStream& in);
    /// Writes the stored form; false when the stream failed.
    bool write(BOStream& out) const;

    bool operator==(const CombatMessage& o) const {
        return attacker == o.attacker && target == o.target && weapon == o.weapon && extraHandle == o.extraHandle &&
               origin == o.origin && aimPoint == o.aimPoint && damage == o.damage && critical == o.critical &&
               bodyLocation == o.bodyLocation && rounds == o.rounds && entries == o.entries;
    }

    EntityHandle attacker;
    EntityHandle target;
    EntityHandle weapon;
    /// Kept, copied and saved; nothing sets it.
    EntityHandle extraHandle;
    /// Where the shot starts; all zero: at the attacker.
    Vector3 origin;
    Vector3 aimPoint;
    std::int32_t damage = 0;
    CriticalResult critical;
    /// The aimed body location: 0 none, 1-8 the body-location rows.
    std::int32_t bodyLocation = 0;
    /// Rounds the attack uses; after resolution, the rounds that hit.
    std::int32_t rounds = 1;
    /// Kept, copied and saved; nothing sets them.
    std::vector<std::uint32_t> entries;
};

/// Why an attack was refused.
class CombatResultMessage : public Messages {
public:
    /// The text keys of failure bits 0 to 10; the lowest set bit decides.
    static const char* const failureKeys[11];

    CombatResultMessage(EntityHandle entity, HitChance check) : entity(entity), check(check) {}
    void print(std::vector<String>& lines) override;

    EntityHandle entity;
    HitChance check;
};
