#pragma once
// The brain of a human player's squad member. The player steers the
// character; the sentry only defends it: it picks targets by its mode, turns
// the character (or the vehicle weapon it mans) towards them, shoots when the
// hit chance reaches the accuracy the player set, fires back at whoever hurt
// the character and keeps at the player's own attack order. In turn-based
// play it acts only for a character on overwatch, outside its own turn.

#include <cstdint>

#include "game/entity/ActionResult.h"
#include "game/entity/Entity.h"

class SentryAI : public Entity {
public:
    class ClassTypeSentryAI : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    enum Mode : std::int32_t { kOff = 0, kScout = 1, kOn = 2 };

    /// Record tag of the saved-game state the stored forms leave out.
    static constexpr const char* kStateTag = "<sentry>";
    /// Stored threat lists above this are refused before anything is read.
    static constexpr std::uint32_t kMaxStoredThreats = 4096;
    /// Rows of the body-location table: locations outside 0..8 aim at none.
    static constexpr std::int32_t kLocationCount = 9;

    static ClassTypeSentryAI& classType();
    static SentryAI* createUnregistered();
    /// A SentryAI registered in the World's entity table; null on failure.
    static SentryAI* createRegistered();

    ClassType& getClassType() override { return classType(); }
    bool isSentryAI() override { return true; }
    /// Answers true; nothing asks.
    bool isSentry() { return true; }
    void initDefaults() override;
    /// A respawn clears both targets; the threats stay until they die or leave.
    void respawn() { clearTargets(); }
    void think() override;
    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;
    void serialise(EntityBinaryStream& pair) override;

    // The player's settings (commands 14 to 16) and orders
    void clearTargets();
    void resetSentry() override { clearTargets(); }
    void setSentryMode(std::int32_t value) override { mode = value; }
    std::int32_t getSentryMode() override { return mode; }
    void setSentryAccuracy(std::int32_t value) override { accuracy = value; }
    std::int32_t getSentryAccuracy() override { return accuracy; }
    /// Stored as given; aimed shots use it only while it names a table row.
    void setSentryLocation(std::int32_t value) override { location = value; }
    std::int32_t getSentryLocation() override { return location; }
    /// The player's attack order: the target, and the aimed location unless 0.
    void setUserTarget(EntityHandle target, std::int32_t value) override;
    /// The attacker hurt the character: it becomes a threat once.
    void addThreat(EntityHandle attacker) override;

    bool isOff();
    bool isScouting();
    bool isEngaging();

    /// Finds the target to engage (or, scouting, to report); false with none.
    bool acquireTarget();
    /// Readies a weapon that can fire at the target; false when none can.
    bool ensureWeaponReady();
    bool canFireAtTarget();
    /// The estimate against the current target (tests replace it).
    virtual HitChance estimateShot();

    float repathTime = 0.0f;
    float acquireTimer = 0.0f;
    std::int32_t mode = kOff;
    std::int32_t accuracy = 33;
    std::int32_t location = 1;
    EntityHandle currentTarget;
    EntityHandle userTarget;
    EntityHandleList threats;

private:
    /// The location a targeted shot aims at: 0 for a value outside the table.
    std::int32_t aimedLocation() const;
    /// Step 8 onward of the think, with a live current target and weapon.
    void engage(Entity& actor, Entity& weapon);
    void turnTowardsTarget(Entity& actor, Entity& weapon, bool mounted);
};
