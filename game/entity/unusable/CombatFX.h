#pragma once
// The short-lived entity behind what an attack shows: a projectile in flight
// (bullet, rocket, thrown weapon, flame, gauss slug), the impact or explosion
// where it lands, blood and sparks on a hit, blood trails and the pool under
// a corpse. It carries its own copy of the attack, so a projectile resolves
// the attack only when it arrives. Its sprites are drawn by Unusable
// carriers that report back to it; lights of the weapon light table follow
// the carriers.

#include <cstdint>

#include "game/entity/Entity.h"
#include "game/entity/combat/Messages.h"

class Unusable;

class CombatFX : public Entity {
public:
    class ClassTypeCombatFX : public Entity::ClassType {
    public:
        /// Null while the level editor is open: no effect survives its creation there.
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    enum Kind : std::int32_t {
        kThrownSurvivor = 1,
        kFlame = 2,
        kGauss = 3,
        kProjectile = 4,
        kImpact = 5,
        kBloodTrail = 6,
        kBloodPool = 7,
    };
    static constexpr std::int32_t kBinaryVersion = 1;
    static constexpr const char* kTag = "<combatFX>";
    /// Flame sprites added to a flame attack after the first.
    static constexpr std::int32_t kExtraFlames = 4;
    /// The frame event of an impact sprite that sounds an explosion.
    static constexpr std::int32_t kExplosionSoundEvent = -44;

    static ClassTypeCombatFX& classType();
    static CombatFX* createUnregistered();
    /// Null when none can be made (a full table, the level editor).
    static CombatFX* createRegistered();

    CombatFX();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void remove() override;
    void onSequenceFinished() override;
    void think() override;
    void playSoundEvent(std::int32_t event) override;
    bool isEffect() override { return true; }
    /// The entity it follows or reports on is not the effect's to remove.
    void collectAttached(EntityHandleList&) override {}
    void launchProjectile(const CombatMessage& message, bool collide) override;
    void onProjectileArrived(const Vector3& position) override;
    void onEffectFinished() override;
    void onProjectileStep(const Vector3& position) override;
    void spawnBloodSpurt(const CombatMessage& message) override;
    void spawnBloodTrail(const CombatMessage& message, bool followTarget) override;
    void spawnBloodPool(EntityHandle entity) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;

    /// The impact or explosion of the carried attack where it landed.
    void playImpact(const CombatMessage& message);

    /// Red, yellow-green or dark grey by the item type.
    static ColorVector bloodColour(const String& itemType);
    /// Where a hit on the target shows: its side away from the attacker, at the aimed height.
    static Transform placementOnBody(const CombatMessage& message);
    /// The variant chosen last by any effect back to none.
    static void resetSoundVariantForTests();

    std::int32_t type = kImpact;
    CombatMessage message;
    /// The point aimed at or landed on.
    Vector3 aim;
    std::int32_t numFlames = 0;
    /// The frame after which a pool stops growing; 0 never.
    std::int32_t lastFrame = 0;

private:
    /// A carrier reporting to this effect, shown as the entity it concerns.
    Unusable* makeCarrier(EntityHandle shownAs);
    /// Flies a carrier from the effect's placement to the aim point; false when it cannot fly.
    bool flyCarrier(const String& sprite, bool collide, bool stopAtTarget);
    /// A light of the template following the carrier, placed by the transform.
    void attachLight(const char* lightTemplate, Unusable& carrier, const Transform& local);
    /// Applies the carried hit and posts a miss; true when it dealt something.
    bool applyHitAndReportMiss();
    void landThrownWeapon();
    /// One of the current sprite's sequences drawn with the World's generator; empty without any.
    String drawSequenceName();
    /// Sets the sprite or warns and removes the effect; false when it is gone.
    bool takeSprite(const char* path, long line);
};

/// The display bits of an entity shown for another: bits 2 and 3 from the other's bits 3 and 4.
std::uint8_t displayBitsFor(std::uint8_t flags, EntityHandle shownAs);

/// Characters bleed through combat effects: installs the actor's effect hook
/// unless one is installed already.
void installCombatEffects();
