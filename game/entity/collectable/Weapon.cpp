#include "game/entity/collectable/Weapon.h"

#include "game/entity/EntityStream.h"

Entity* Weapon::ClassTypeWeapon::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Weapon::ClassTypeWeapon::getClassName() { return String("Weapon"); }
std::int32_t Weapon::ClassTypeWeapon::getClassFlags() { return kPlaceable; }

Weapon::ClassTypeWeapon& Weapon::classType() {
    static ClassTypeWeapon type;
    return type;
}

Weapon* Weapon::createUnregistered() { return createOfClass<Weapon>(classType(), false); }

Weapon* Weapon::createRegistered() { return createOfClass<Weapon>(classType(), true); }

void Weapon::initDefaults() {
    Entity::initDefaults();
    removable = true;
    mode = WeaponMode();
}

void Weapon::describeFields(EntityStream& stream) {
    Entity::describeFields(stream);
    stream.transferBool("CanBeRemoved", removable, true, KindBool, 0);
    stream.transferString("Weapon Skill", mode.weaponSkill, "smallGuns", KindText, {}, 0, 0);
}
