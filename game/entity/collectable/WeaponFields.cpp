// The weapon's field list and binary form.

#include <cstdio>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/CollectableInternal.h"
#include "game/entity/collectable/Weapon.h"

namespace {

// Fields carrying this flag are the ones passed kTemplateFlags below; the loaded ammo, the mode
// and the targeted mark are transferred without it.
constexpr std::int32_t kTemplateFlags = EntityStream::kTemplateField;

using collectableinternal::names;

// One list of allowed strings per choice field of the weapon. Default-constructed it is all empty
// lists, which describeFields passes on when no editor needs them.
struct WeaponChoices {
    std::vector<String> itemTypes, ammoTypes, perks, baseTypes, specialTypes, variants, sounds;
};

// Fills the lists from fixed names, except the ammo types and variants, which come from Ammo and
// Tables. The defaults "None" and "normal" used in describeFields must stay members of the
// matching fixed lists.
WeaponChoices buildChoices() {
    WeaponChoices c;
    c.itemTypes =
        names({"None", "Knife", "Club", "Spear", "Pistol", "SMG", "Rifle", "Heavy", "Minigun", "Rocket", "Unarmed"});
    c.ammoTypes = Ammo::ammoTypes();
    c.perks = names({"None", "Night Scope"});
    c.baseTypes = names({"normal", "energy", "fire", "gas", "explode", "electrical"});
    c.specialTypes = names({"normal", "knockover", "stun", "poison", "radiation"});
    Tables::listAmmoVariants(c.variants);
    c.sounds = names({"None",          "powerFist",    "baton",           "club",
                      "prod",          "knife",        "ripper",          "spear",
                      "throw",         "pistolLight",  "pistolHeavy",     "pistolRevolver",
                      "pistolNeedler", "pistolFlamer", "pistolLaser",     "pistolPlasma",
                      "guass",         "SMGLight",     "SMGHeavy",        "SMGUltra",
                      "spasm",         "spearGun",     "shotgun",         "rifle",
                      "sniper",        "laser",        "plasma",          "emp",
                      "heavy",         "flamer",       "grenadeLauncher", "minigun",
                      "minigunLaser",  "minigunGuass", "rocket"});
    return c;
}

using collectableinternal::readFlag;

}  // namespace

// Walks the keyed fields in one fixed order, whatever the stream's mode. The weapon's own fields
// come first and Collectable's follow, the reverse of the binary form in serialise.
void Weapon::describeFields(EntityStream& s) {
    if (!isVehicleWeapon()) s.beginGroup("Weapon");
    const bool editor = s.mode == EntityStream::Apply || s.mode == EntityStream::Describe;
    // Building the lists allocates many strings and asks the tables, so plain reading and writing
    // get empty lists instead.
    const WeaponChoices c = editor ? buildChoices() : WeaponChoices();
    s.beginSection("Weapon");
    s.transferChoice("Weapon Item Type", itemType, "None", c.itemTypes, 0, kTemplateFlags);
    s.transferInt("Magazine capacity", magazineCapacity, 0, KindInt, kTemplateFlags);
    s.transferSpritePath("Projectile sprite name", projectileSprite, "", kTemplateFlags);
    s.transferChoice("Type of ammo", ammoType, "None", c.ammoTypes, 0, kTemplateFlags);
    s.transferChoice("Weapon Perk", weaponPerk, "None", c.perks, 0, kTemplateFlags);
    s.transferInt("Minimum Damage", minimumDamage, 1, KindInt, kTemplateFlags);
    s.transferInt("MaximumDamage", maximumDamage, 1, KindInt, kTemplateFlags);
    s.transferFloat("Damage radius", damageRadius, 0.0f, KindFloat, kTemplateFlags);
    s.transferChoice("Default Base Damage Type", defaultBaseDamageType, "normal", c.baseTypes, 0, kTemplateFlags);
    s.transferChoice("Default Special Damage Type", defaultSpecialDamageType, "normal", c.specialTypes, 0,
                     kTemplateFlags);
    s.transferChoice("Default Ammo Variant", defaultAmmoVariant, "None", c.variants, 18 * 10 + 5, kTemplateFlags);
    s.transferEntity("Ammo", loadedAmmo.edit(), false);
    s.transferInt("Mode", currentMode, 0, KindInt, 0);
    s.transferBool("Targeted", targeted, false, KindBool, 0);
    s.transferChoice("Sound Type", soundType, "None", c.sounds, 10 * 10 + 5, kTemplateFlags);
    s.transferBool("Destroy User", destroyUser, false, KindBool, kTemplateFlags);
    Collectable::describeFields(s);
    s.beginGroup("Modifiers");
    s.transferStruct("Modifiers", &modifiers, false);
    s.beginGroup("Weapon Modes");
    for (int i = 0; i < kModeSlots; ++i) {
        // The longest text an int could give is "Mode[-2147483648]", 17 characters and the
        // terminator, so 24 bytes are enough. The same key names the section and the struct in it.
        char key[24];
        std::snprintf(key, sizeof key, "Mode[%d]", i);
        s.beginSection(key);
        s.transferStruct(key, &modes[static_cast<std::size_t>(i)], false);
    }
}

// Reads when pair.input is set, otherwise writes to pair.output. The fields carry no names here,
// so both halves must keep exactly the same order and widths: class version, Collectable's block,
// then the weapon's own values.
void Weapon::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        in.readInt(magazineCapacity);
        in.readString(projectileSprite);
        in.readString(ammoType);
        in.readString(weaponPerk);
        in.readInt(minimumDamage);
        in.readInt(maximumDamage);
        in.readFloat(damageRadius);
        in.readString(defaultBaseDamageType);
        in.readString(defaultSpecialDamageType);
        in.readString(defaultAmmoVariant);
        // Checked before the held ammo is touched: a stream that broke off in the fields above
        // must not cost the weapon its rounds.
        if (in.failed()) return;
        // The rounds held before are replaced by the ones the stream names.
        entityfiles::removeReplaced(loadedAmmo, ownHandle);
        loadedAmmo = readEntityReference(in);
        in.readInt(currentMode);
        readFlag(in, targeted);
        in.readString(soundType);
        readFlag(in, destroyUser);
        readAttributes(in, modifiers);
        for (WeaponMode& m : modes) {
            // Tested before each mode, so after a failure the remaining modes keep the values they
            // had.
            if (in.failed()) return;
            readWeaponMode(in, m);
        }
        return;
    }
    BOStream& out = *pair.output;
    out.writeInt(magazineCapacity);
    out.writeString(projectileSprite);
    out.writeString(ammoType);
    out.writeString(weaponPerk);
    out.writeInt(minimumDamage);
    out.writeInt(maximumDamage);
    out.writeFloat(damageRadius);
    out.writeString(defaultBaseDamageType);
    out.writeString(defaultSpecialDamageType);
    out.writeString(defaultAmmoVariant);
    // A local copy, because the reference may be blanked for the stream while the weapon itself
    // keeps its ammo.
    EntityHandle ammo = loadedAmmo;
    // In an unnumbered stream the ammo is named only if the owner exists and has it attached;
    // otherwise a null handle is written. The reference is still written then, so the layout stays
    // the same.
    if (pair.unnumbered) {
        Entity* owner = pair.owner.peek();
        if (owner == nullptr || !owner->isAttached(ammo)) ammo = EntityHandle();
    }
    writeEntityReference(out, ammo, pair.unnumbered);
    out.writeInt(currentMode);
    // Flags take one byte each, 1 or 0, and are taken back by readFlag at the same place in the
    // order.
    out.writeByte(targeted ? 1 : 0);
    out.writeString(soundType);
    out.writeByte(destroyUser ? 1 : 0);
    writeAttributes(out, modifiers);
    for (const WeaponMode& m : modes) writeWeaponMode(out, m);
}
