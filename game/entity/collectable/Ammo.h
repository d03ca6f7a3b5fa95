#pragma once
// Rounds for a weapon: a stack of one ammunition type and one variant, with
// the damage types and impact effects its rounds give an attack. A weapon
// keeps the rounds in its magazine as an Ammo entity of its own.

#include <cstdint>
#include <vector>

#include "game/entity/collectable/Collectable.h"

class Ammo : public Collectable {
public:
    class ClassTypeAmmo : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// Entries of the ammunition-type table with rules of their own.
    static constexpr int kDefaultType = 2;
    static constexpr int kShotgunShells = 11;
    static constexpr int kFlamerFuel = 13;
    static constexpr int kRockets = 15;
    static constexpr int kSmallEnergyCells = 19;

    /// The 20 ammunition types, "None" first. Stored by name: never rename one.
    static const std::vector<String>& ammoTypes();

    static ClassTypeAmmo& classType();
    static Ammo* createUnregistered();
    static Ammo* createRegistered();

    Ammo();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    bool isAmmo() override { return true; }
    String getInventoryCategory() override { return String("ammo"); }
    bool dealsNormalDamage() override { return baseDamageType == "normal"; }
    /// What the stack would deal going off: count x type factor x variant multiplier.
    std::int32_t getAmmoValue() override;
    String getAmmoType() override { return ammoType; }
    String getImpactFX() override { return impactFx; }
    String getImpactSound() override { return impactSoundFx; }
    String getDamageBaseType() override { return baseDamageType; }
    String getDamageSpecialType() override { return specialDamageType; }
    String getAmmoVariant() override { return ammoVariant; }

    String ammoType;
    String ammoVariant{"None"};
    String baseDamageType{"normal"};
    String specialDamageType{"normal"};
    String impactFx;
    String impactSoundFx;
};
