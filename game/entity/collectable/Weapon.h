#pragma once
// A weapon as far as its holder needs one so far: it can be made unremovable
// (the natural weapons that stand in for empty hands) and names the skill of
// its one firing mode. Ammunition, modes and damage come with the weapon rules.

#include <cstdint>

#include "game/core/WeaponMode.h"
#include "game/entity/Entity.h"

class Weapon : public Entity {
public:
    class ClassTypeWeapon : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeWeapon& classType();
    static Weapon* createUnregistered();
    /// Null when the World's table refuses it.
    static Weapon* createRegistered();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    bool isCollectable() override { return true; }
    bool isWeapon() override { return true; }
    bool isUnarmedWeapon() override { return mode.weaponSkill == "unarmed"; }
    bool isMeleeWeapon() override { return mode.weaponSkill == "meleeWeapons"; }
    bool canBeRemoved() override { return removable; }
    void setCanBeRemoved(bool value) override { removable = value; }
    std::int32_t getCount() override { return 1; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }

    /// "CanBeRemoved".
    bool removable = true;
    /// The current mode; its "Weapon Skill" is stored.
    WeaponMode mode;
};
