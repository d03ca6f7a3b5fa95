#pragma once
// Breakable scenery: a generator, a tank, a terminal, a barrel. It hums while
// intact, takes hits like a character (it carries a character's attribute
// record and status), and at zero hit points plays its destruction, may turn
// into a flat passable wreck and may explode. To the combat code it is also
// the weapon of its own blast. Its sound kind is the entity's "Item Type".

#include <cstdint>
#include <vector>

#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"

class Breakable : public Entity {
public:
    class ClassTypeBreakable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeBreakable& classType();
    static Breakable* createUnregistered();
    static Breakable* createRegistered();
    /// The 15 sound kinds, "none" first.
    static const std::vector<String>& soundKinds();

    Breakable();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    /// Full hit points and the intact look again; the wreck stays flat.
    void onExpired() override;
    void think() override { advanceAnimation(); }
    bool isBreakable() override { return true; }
    bool isAlive() override { return status.hitPoints > 0; }
    void takeDamage(const CombatMessage& hit) override;
    const Attributes& getAttributes() override { return attributes; }
    ActorStatus& getStatus() override { return status; }
    std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
    std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
    float getDamageRadius() override { return damageRadius; }
    String getDamageBaseType() override { return baseDamageType; }
    String getSpecialDamageType() override { return specialDamageType; }
    String getAmmoVariant() override { return ammoVariant; }
    std::int32_t getAverageDamage() override { return (minDamage + maxDamage) / 2; }
    std::int32_t getQuantity(const QuantityType& quantity, const Zone& zone) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Destruction: sequence, sound, wreck and blast; nothing while alive.
    /// Runs at once, or queued behind a deep chain of explosions.
    virtual void explode();
    /// The blast message for one victim, rolled from the World's generator.
    void computeBlastDamage(CombatMessage& m, EntityHandle victim);
    /// 1..4 from the sound generator, never the previous breakable explosion's.
    static std::int32_t drawExplosionSound();
    static void resetExplosionSoundForTests();

    Attributes attributes;
    ActorStatus status;
    bool etherealOnDeath = true;
    std::int32_t minDamage = 0;
    std::int32_t maxDamage = 0;
    String baseDamageType{"normal"};
    String specialDamageType{"normal"};
    String ammoVariant{"None"};
    float damageRadius = 0.0f;
    bool isMetal = false;

protected:
    /// After the stored forms: an intact breakable shows "default".
    virtual void showIntactState();

private:
    void explodeHere();
    void hum();
    void flatten();
};
