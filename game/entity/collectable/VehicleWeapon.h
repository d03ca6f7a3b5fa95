#pragma once
// The turret a vehicle carries as its main weapon: a weapon with a turning
// head. It turns towards its aim point by at most 5 degrees a step, fires
// only when it points within 15 degrees of its target and keeps the target
// pending while it turns. It sits on its vehicle's position; its user (the
// gunner, named by "Attached") is asked whether an attack is possible and
// pays each shot. The "Attack" sequence's frame event fires the shot.

#include <cstdint>

#include "game/entity/collectable/Weapon.h"
#include "game/entity/combat/Messages.h"

class VehicleWeapon : public Weapon {
public:
    class ClassTypeVehicleWeapon : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    static constexpr const char* kTaggedTag = "<vehicleWeapon>";
    /// The most the head turns in one step (5 degrees).
    static constexpr float kTurnStep = 0.08726646f;
    /// The turret fires only when it points closer than this to its target (15 degrees).
    static constexpr float kFiringArc = 0.2617994f;

    static ClassTypeVehicleWeapon& classType();
    static VehicleWeapon* createUnregistered();
    static VehicleWeapon* createRegistered();
    /// The heading of a direction in [0, 2 pi): atan2 of x over z, 0 for none.
    static float headingOf(float x, float z);

    VehicleWeapon();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// A turret is not put back in a respawn: its vehicle does that.
    void onExpired() override {}
    void onSequenceFinished() override;
    void think() override;
    void playSoundEvent(std::int32_t event) override;
    bool isVehicleWeapon() override { return true; }
    String getCurrentAction() override { return currentAction; }
    /// dest becomes the point and the head starts turning.
    void moveTo(const Vector3& destination, std::int32_t option) override;
    HitChance attackEntity(EntityHandle target, std::int32_t location) override {
        return attackEntity(target, location, false);
    }
    /// Fires at the target when aligned; otherwise starts the turn and keeps
    /// the target, location and point flag for when the turn ends.
    HitChance attackEntity(EntityHandle target, std::int32_t location, bool attackPoint);
    HitChance attackPosition(const Vector3& position, std::int32_t option) override;
    /// The "Attack" sequence's firing frame: the event point is in map units.
    void onSequenceEvent(const Integer3& data) override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    /// Saved games keep a prepared shot, so a game saved mid-attack fires it on.
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;

    /// One step of the head towards dest; a pending attack follows when it arrives.
    void turnStep();
    /// Plays the named sequence, "Parked" when the sprite lacks it.
    void setAction(const String& action);
    /// After a read: plays the action read, or in a saved game keeps the animation read with it.
    void showReadAction();
    /// The head's heading from its orientation.
    float currentHeading() const;

    // Fields, in declaration order.
    String currentAction{"Parked"};
    Vector3 dest;
    bool destReached = true;
    CombatMessage message;
    EntityHandle target;
    std::int32_t targetLoc = 0;
    bool vff = false;

private:
    /// The heading from the turret to the point, x and z only.
    float headingTo(const Vector3& point) const;
    /// Turns the head to the heading about the vertical axis.
    void setHeading(float heading);
    /// Whether the vehicle lets the turret attack at all.
    bool vehicleRefuses();
    /// A stored aim point that is not a number would turn the head into nonsense: it rests.
    void settleDest();
    void followVehicle();
    void prepareShot(EntityHandle shotTarget, std::int32_t location, const Vector3& at);
};
