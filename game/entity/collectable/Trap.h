#pragma once
// Traps: items that, once armed, lie in wait. A pressure mine goes off
// under a moving character, a timer mine when its time has passed, a
// trigger mine when a trap trigger sends its frequency, an item trap when
// its holder object is handled, a dead man's switch ("Deadboy") when its
// dead owner lets go of it; a beacon only times out. The kind is the
// entity's "Item Type". The TrapTrigger is the remote that fires every
// armed trigger mine of a frequency through the World's armed-trap list.

#include <cstdint>
#include <vector>

#include "game/entity/collectable/Collectable.h"

class Trap : public Collectable {
public:
    class ClassTypeTrap : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The kinds, in the order the editors list them.
    static const std::vector<String>& trapKinds();
    static const std::vector<String>& baseDamageTypes();
    static const std::vector<String>& specialDamageTypes();

    /// Use result bits: failed, went off, does not apply to this item.
    static constexpr std::int32_t kFailed = 1;
    static constexpr std::int32_t kWentOff = 2;
    static constexpr std::int32_t kNotApplicable = 0x40;
    /// A beacon's life once laid, in game-clock milliseconds.
    static constexpr std::int64_t kBeaconLife = 30000;
    /// Perks (by table index) that help laying and timing.
    static constexpr int kSureHandsPerk = 46;
    static constexpr int kSafeFailurePerk = 69;

    static ClassTypeTrap& classType();
    static Trap* createUnregistered();
    static Trap* createRegistered();

    Trap();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void onTimer() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    // ---- Item interface
    String getUseVerb() override;
    bool needsUseTarget() override { return !activated && isKind("Item Trap"); }
    bool isTimerTrap() override { return !activated && isKind("Timer Mine"); }
    bool isTriggerTrap() override { return !activated && isKind("Trigger Mine"); }
    /// An armed trap lying on the map cannot be picked up.
    bool isCollectable() override { return !(activated && isOnMap()); }
    bool isExpendable() override { return true; }
    bool isUsable() override { return !activated && !isKind("Deadboy"); }
    bool isTrap() override { return true; }
    String getInventoryCategory() override { return String("traps"); }
    /// Lays the trap; the option is the target's handle.
    ActionResult getDefaultAction(EntityHandle actor, std::int32_t option) override;
    void onEquipped(EntityHandle character, std::int32_t slot) override;
    void onUnequipped(EntityHandle character) override;
    void onPickedUp(EntityHandle newHolder) override { holder = newHolder; }
    void onDropped(EntityHandle) override { holder = EntityHandle(); }
    std::int32_t getPowerLevel() override { return difficulty + skillRoll; }
    bool isHidden() override { return trapHidden; }
    bool canUseSkillOn(const String& skill) override;
    /// The placement test of laying.
    bool canBeUsedBy(EntityHandle user, EntityHandle target) override;
    bool isAlive() override { return activated; }
    /// The owner character gets the credit for the trap's kills.
    void addKill(EntityHandle victim) override;

    // ---- Damage source
    std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
    std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
    bool dealsNormalDamage() override { return baseDamageType == "normal"; }
    /// The blast's worth: truncate((radius x 0.5 + 1) x maximum damage).
    std::int32_t getAmmoValue() override;
    std::int32_t getActionCost(EntityHandle user) override;
    float getDamageRadius() override { return damageRadius; }
    String getImpactFX() override { return impactFX; }
    String getDamageBaseType() override { return baseDamageType; }
    String getDamageSpecialType() override { return specialDamageType; }
    String getSpecialDamageType() override { return specialDamageType; }
    String getAmmoVariant() override { return ammoVariant; }
    std::int32_t getAverageDamage() override { return (minDamage + maxDamage) / 2; }

    // ---- Trap interface
    bool isArmed() override { return activated; }
    bool isActivated() override { return activated; }
    bool isActive() override { return activated; }
    /// Frequency truncated toward zero; a value no command can send when it
    /// is not a finite number within int range.
    std::int32_t getFrequency() override;
    /// Command 26: the first argument is the actor's stored handle.
    void setTrapTimer(std::int32_t actor, std::int32_t seconds) override;
    float getTimeLeft() override;
    /// Command 27: a trigger mine's frequency.
    void setTrapCounter(std::int32_t actor, std::int32_t value) override;
    /// Goes off: see TrapExplosion.cpp.
    void detonate() override;
    void arm(EntityHandle newOwner, EntityHandle target, bool hide) override;
    void disarm() override;
    void setActive(bool flag) override;
    std::int32_t getQuantity(const QuantityType& quantity, const Zone& zone) override;
    /// Owner and holder are not owned by the trap.
    void collectAttached(EntityHandleList&) override {}

    /// The timer with a float number of seconds; a value that is not finite is refused.
    void setTimer(EntityHandle actor, double seconds);
    /// The frequency of a trigger mine; other kinds only log.
    void setCounter(std::int32_t value);
    /// The actor has the trap in its inventory or a slot.
    bool heldBy(EntityHandle actor);
    bool isKind(const char* kind) const { return itemType == kind; }
    /// "Detonation Delay": seconds until detonation, 0 when none or passed.
    float detonationDelay() const;
    /// Detonation Time from a delay; none unless the delay is a positive number.
    void applyDetonationDelay(float delay);
    /// The detonation time a write stores for the delay left.
    std::int64_t writtenDetonationTime(float delay) const;
    /// The radius of the room test that keeps traps apart, in world units.
    float size() const;

    // ---- Going off: attacks on the trap, the explosion and its blast
    /// An attack may set the trap off; another trap's blast at most 0.4 of the time.
    void takeDamage(const CombatMessage& hit) override;
    /// The explosion itself; detonate() runs it, or queues it under a deep chain.
    void explodeHere();
    /// The impact effect where the trap went off, with the explosion's flash on it.
    void showImpact();
    /// The blast damage of one victim, drawn from the World's generator.
    void fillBlastMessage(CombatMessage& m, EntityHandle victim);
    /// 1 or 2 from the sound generator, never the previous trap explosion's.
    static std::int32_t drawExplosionSound();
    static void resetExplosionSoundForTests();

    // ---- Finding and disarming
    /// The scan of an armed pressure mine: found by sight, or stepped on.
    void think() override;
    /// A character handling the trapped object searches it; false: it went off.
    bool detectTrap(EntityHandle actor) override;
    /// "traps" disarms, "science" reads a trigger mine's frequency (into amount).
    ActionResult applySkill(EntityHandle actor, const String& skill, std::int32_t option) override;
    ActionResult rollDisarm(EntityHandle actor);

    // Fields, in stored order.
    std::int32_t skillRoll = 0;
    EntityHandle owner;
    EntityHandle holder;
    bool activated = false;
    bool trapHidden = false;
    std::int64_t detonationTime = -1;
    float frequency = 0.0f;
    float lastAlertTime = 0.0f;
    bool exploded = false;
    bool reusable = false;
    std::int32_t difficulty = 0;
    std::int32_t criticalChance = 3;
    std::int32_t minDamage = 1;
    std::int32_t maxDamage = 1;
    String baseDamageType{"normal"};
    String specialDamageType{"normal"};
    String ammoVariant{"None"};
    float damageRadius = 1.5f;
    String impactFX;

private:
    /// The room test around a position: true when a trap lies within size().
    bool trapNearby(const Vector3& centre) const;
    /// Takes the other's orientation and position; refile puts it on the map there.
    void takePlacementOf(Entity& other, bool refile);
    /// The actor lets go of the trap; a non-zero code when it could not.
    ActionResult leave(Entity& actor);
    void markChanged();
};

class TrapTrigger : public Collectable {
public:
    class ClassTypeTrapTrigger : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeTrapTrigger& classType();
    static TrapTrigger* createUnregistered();
    static TrapTrigger* createRegistered();

    TrapTrigger();

    ClassType& getClassType() override { return classType(); }
    String getUseVerb() override { return String("trigger"); }
    bool isTriggerTrap() override { return true; }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return String("traps"); }
    std::int32_t getActionCost(EntityHandle user) override;
    /// Command 27: fires every armed trigger mine of the frequency; the actor is not used.
    void setTrapCounter(std::int32_t actor, std::int32_t value) override;
};
