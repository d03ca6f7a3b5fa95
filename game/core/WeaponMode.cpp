/*
 * Carries a weapon mode through two forms: named fields on an EntityStream, for templates and
 * editors, and a positional binary record. In both, the enabled flag goes first and decides
 * whether the remaining fields follow, except that the editor modes of the EntityStream handle
 * them regardless. Lights and impact sounds are held in a mode by name, and the table and list
 * here supply those names to the editors' choice lists. An absent impact sound is an empty string
 * in the mode and "none" in the editors, and describeFields converts between the two.
 */
#include "game/core/WeaponMode.h"

#include <cstring>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"
#include "game/entity/EntityStream.h"

namespace {

// Goes with every field of describeFields, so the whole mode is treated as template data.
constexpr std::int32_t kTemplateFlags = EntityStream::kTemplateField;
/// The editors' list height for the three long lists.
constexpr std::int32_t kLongListHeight = 18 * 10 + 5;

// Choice lists for one describeFields call; they stay empty unless the stream is in an editor
// mode.
struct ModeChoices {
    std::vector<String> rangeClasses, spreads, animations, skills, lights, sounds, actionCosts;
};

std::vector<String> names(std::initializer_list<const char*> list) {
    std::vector<String> out;
    for (const char* name : list) out.emplace_back(name);
    return out;
}

// Builds fresh lists on each call, which is why describeFields calls it for the editor modes
// alone.
ModeChoices buildChoices() {
    ModeChoices c;
    c.rangeClasses = names({"Hand2Hand", "Melee", "Thrown", "Short", "Long", "Scoped", "OnlyLong"});
    c.spreads = names({"None", "Straight", "Cone", "Burst", "Spray", "Radial"});
    c.animations = names({"Single", "Burst", "Throw", "Swing", "Slash", "Thrust", "One", "Two", "Three", "Four"});
    c.skills = names({"smallGuns", "bigGuns", "energyWeapons", "unarmed", "meleeWeapons", "throwing"});
    listWeaponLights(c.lights);
    c.sounds = impactSoundNames();
    Tables::listAttackActions(c.actionCosts);
    return c;
}

// The stream handles a bool while the mode holds a byte, so the value passes through a local. The
// byte is rewritten even if the stream leaves the bool alone, so any nonzero value comes out as 1:
// 5 becomes true, then 1.
void transferTemplateFlag(EntityStream& s, FieldName name, std::uint8_t& value) {
    bool flag = value != 0;
    s.transferBool(name, flag, false, KindBool, kTemplateFlags);
    value = flag ? 1 : 0;
}

// Reads into a local so that a failed read leaves the caller's value as it was. The byte is kept
// unnormalised, unlike in transferTemplateFlag: a stored 2 stays 2 and counts as set, but
// operator== finds it different from 1.
void readFlag(BIStream& in, std::uint8_t& value) {
    std::uint8_t byte = 0;
    in.readByte(byte);
    if (!in.failed()) value = byte;
}

}  // namespace

// Row order is both the order of the editors' list and the index findWeaponLight returns. Modes
// refer to rows by name, so a changed spelling, even of "SingleGuass", cuts off modes that already
// hold the old one. The row count must match kWeaponLightCount: an extra row does not compile, and
// a missing one leaves null names for the loops below.
const WeaponLight weaponLights[kWeaponLightCount] = {
    {"None", "", "", ""},
    {"SingleBulletSmall", "entities/lights/weapons/SingleMuzzleSmall.ent", "", ""},
    {"SingleBulletLarge", "entities/lights/weapons/SingleMuzzleLarge.ent", "", ""},
    {"BurstBullet", "entities/lights/weapons/BurstMuzzle.ent", "", ""},
    {"SingleLaser", "entities/lights/weapons/SingleLaser.ent", "entities/lights/weapons/Laser.ent", ""},
    {"BurstLaser", "entities/lights/weapons/BurstLaser.ent", "entities/lights/weapons/Laser.ent", ""},
    {"SinglePlasma", "entities/lights/weapons/SinglePlasma.ent", "entities/lights/weapons/Plasma.ent",
     "entities/lights/weapons/PlasmaImpact.ent"},
    {"BurstPlasma", "entities/lights/weapons/BurstPlasma.ent", "entities/lights/weapons/Plasma.ent",
     "entities/lights/weapons/PlasmaImpact.ent"},
    {"SingleElectric", "entities/lights/weapons/SingleElectric.ent", "entities/lights/weapons/Electric.ent",
     "entities/lights/weapons/ElectricImpact.ent"},
    {"BurstElectric", "entities/lights/weapons/BurstElectric.ent", "entities/lights/weapons/Electric.ent",
     "entities/lights/weapons/ElectricImpact.ent"},
    {"SingleGuass", "entities/lights/weapons/SingleGuass.ent", "entities/lights/weapons/Guass.ent",
     "entities/lights/weapons/GuassImpact.ent"},
    {"BurstGuass", "entities/lights/weapons/BurstGuass.ent", "entities/lights/weapons/Guass.ent",
     "entities/lights/weapons/GuassImpact.ent"},
    {"SmallGrenade", "", "", "entities/lights/weapons/SmallGrenade.ent"},
    {"LargeGrenade", "", "", "entities/lights/weapons/LargeGrenade.ent"},
    {"FireGrenade", "", "", "entities/lights/weapons/FireGrenade.ent"},
    {"ElectricGrenade", "", "", "entities/lights/weapons/ElectricGrenade.ent"},
    {"PlasmaGrenade", "", "", "entities/lights/weapons/PlasmaGrenade.ent"},
    {"Rocket", "entities/lights/weapons/LargeMuzzle.ent", "entities/lights/weapons/Rocket.ent",
     "entities/lights/weapons/LargeImpact.ent"},
    {"Tank", "entities/lights/weapons/LargeMuzzle.ent", "", "entities/lights/weapons/LargeImpact.ent"},
    {"PunchGun", "entities/lights/weapons/PunchGun.ent", "", ""},
    {"CattleProd", "entities/lights/weapons/CattleProd.ent", "", ""},
    {"Flamer", "entities/lights/weapons/Flamer.ent", "entities/lights/weapons/Flame.ent",
     "entities/lights/weapons/FlameImpact.ent"},
    {"RadialElectric", "entities/lights/weapons/RadialElectric.ent", "", ""},
};

void listWeaponLights(std::vector<String>& list) {
    for (const WeaponLight& row : weaponLights) list.emplace_back(row.name);
}

// Row 0 is the real entry "None", so callers must test for -1 and not for zero: "None" gives 0,
// "SingleLaser" gives 4, an empty name gives -1.
std::int32_t findWeaponLight(const String& name) {
    for (int i = 0; i < kWeaponLightCount; ++i) {
        if (name == weaponLights[i].name) return i;
    }
    return -1;
}

const std::vector<String>& impactSoundNames() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid; buildChoices takes a copy.
    static const std::vector<String> sounds =
        names({"none", "punch", "prod", "stab", "ripper", "molotovExplode", "grenadeExplode", "plasmaExplode",
               "empExplode", "smokeExplode", "chemicalExplode", "flashExplode", "bullet", "shotgun", "spasm", "laser",
               "plasma", "rocketExplode"});
    return sounds;
}

// One routine serves every stream mode, with each call naming a field, its member and its default.
// The mode's fields may be changed by it, even the impact sound of a disabled mode.
void WeaponMode::describeFields(EntityStream& s) {
    const bool editor = s.mode == EntityStream::Apply || s.mode == EntityStream::Describe;
    const ModeChoices c = editor ? buildChoices() : ModeChoices();
    // Must come before the test below, which relies on the flag as the stream has just left it.
    transferTemplateFlag(s, "Enable this mode", enabled);
    // Editors get the full set even for a disabled mode, so it can be filled in before it is
    // enabled. Otherwise a disabled mode keeps whatever its other fields already held.
    if (enabled != 0 || editor) {
        s.transferText("Display Name", displayName, "", kTemplateFlags);
        s.transferChoice("Weapon Skill", weaponSkill, "smallGuns", c.skills, 0, kTemplateFlags);
        s.transferChoice("Animation Name", animationName, "Single", c.animations, 0, kTemplateFlags);
        s.transferChoice("Range Class", rangeClass, "Hand2Hand", c.rangeClasses, 0, kTemplateFlags);
        s.transferFloat("Maximum Range", maximumRange, 1.0f, KindFloat, kTemplateFlags);
        s.transferChoice("Spread (Arc)", spread, "None", c.spreads, 0, kTemplateFlags);
        s.transferInt("Accuracy Bonus", accuracyBonus, 0, KindInt, kTemplateFlags);
        s.transferFloat("Damage Multiplier", damageMultiplier, 1.0f, KindFloat, kTemplateFlags);
        s.transferInt("Ammo Usage", ammoUsage, 0, KindInt, kTemplateFlags);
        transferTemplateFlag(s, "Can Call Shot", canCallShot);
        s.transferInt("Critical Chance", criticalChance, 0, KindInt, kTemplateFlags);
        s.transferFloat("KnockOver Multiplier", knockOverMultiplier, 1.0f, KindFloat, kTemplateFlags);
        s.transferChoice("Action Cost (type)", actionCostType, "H2H (Jab)", c.actionCosts, kLongListHeight,
                         kTemplateFlags);
        s.transferSpritePath("Impact fx", impactFx, "", kTemplateFlags);
        transferTemplateFlag(s, "Has Projectile", hasProjectile);
        transferTemplateFlag(s, "Destroy On Use", destroyOnUse);
        s.transferChoice("Light FX", lightFx, "None", c.lights, kLongListHeight, kTemplateFlags);
        // The game keeps "no sound" empty; the editor's list names it "none".
        if (editor && impactSoundFx.empty()) impactSoundFx = String("none");
        s.transferChoice("Impact Sound FX", impactSoundFx, "none", c.sounds, kLongListHeight, kTemplateFlags);
    }
    // Stands outside the block so that it runs for every stream mode. It undoes the substitution
    // made for the editor and also turns a "none" that came from the stream into the empty form:
    // empty becomes "none" for the list, then empty again here.
    if (impactSoundFx == "none") impactSoundFx = String();
}

// Compares every field even when both modes are disabled, so two disabled modes with different
// leftover names are unequal. Floats are compared exactly, without tolerance.
bool WeaponMode::operator==(const WeaponMode& o) const {
    return enabled == o.enabled && displayName == o.displayName && weaponSkill == o.weaponSkill &&
           animationName == o.animationName && rangeClass == o.rangeClass && maximumRange == o.maximumRange &&
           spread == o.spread && accuracyBonus == o.accuracyBonus && damageMultiplier == o.damageMultiplier &&
           ammoUsage == o.ammoUsage && actionCostType == o.actionCostType && canCallShot == o.canCallShot &&
           criticalChance == o.criticalChance && knockOverMultiplier == o.knockOverMultiplier &&
           impactFx == o.impactFx && impactSoundFx == o.impactSoundFx && hasProjectile == o.hasProjectile &&
           destroyOnUse == o.destroyOnUse && lightFx == o.lightFx;
}

// Fields carry no names, so their order and types must match readWeaponMode step by step; a change
// to one needs the same change in the other.
BOStream& writeWeaponMode(BOStream& out, const WeaponMode& m) {
    out.writeInt(WeaponMode::kBinaryVersion);
    out.writeByte(m.enabled);
    // The other fields of a disabled mode are not stored, so writing and reading it back does not
    // preserve them.
    if (m.enabled == 0) return out;
    out.writeString(m.displayName);
    out.writeString(m.weaponSkill);
    out.writeString(m.animationName);
    out.writeString(m.rangeClass);
    out.writeFloat(m.maximumRange);
    out.writeString(m.spread);
    out.writeInt(m.accuracyBonus);
    out.writeFloat(m.damageMultiplier);
    out.writeInt(m.ammoUsage);
    out.writeString(m.actionCostType);
    out.writeByte(m.canCallShot);
    out.writeInt(m.criticalChance);
    out.writeFloat(m.knockOverMultiplier);
    out.writeString(m.impactFx);
    out.writeString(m.impactSoundFx);
    out.writeByte(m.hasProjectile);
    out.writeByte(m.destroyOnUse);
    out.writeString(m.lightFx);
    return out;
}

BIStream& readWeaponMode(BIStream& in, WeaponMode& m) {
    // The version is not checked: there has only ever been one.
    std::int32_t version = 0;
    // The value goes unused, but it has to be consumed for the flag to be read from the right
    // position.
    in.readInt(version);
    readFlag(in, m.enabled);
    // Stops before the fields a disabled record lacks; reading on would consume data belonging to
    // whatever follows. The other members of m keep their earlier values, so a reused object can
    // carry old settings behind a cleared flag.
    if (in.failed() || m.enabled == 0) return in;
    // Nothing tests for failure between these reads, so after a truncated record the mode may hold
    // a mix of new and earlier values.
    in.readString(m.displayName);
    in.readString(m.weaponSkill);
    in.readString(m.animationName);
    in.readString(m.rangeClass);
    in.readFloat(m.maximumRange);
    in.readString(m.spread);
    in.readInt(m.accuracyBonus);
    in.readFloat(m.damageMultiplier);
    in.readInt(m.ammoUsage);
    in.readString(m.actionCostType);
    readFlag(in, m.canCallShot);
    in.readInt(m.criticalChance);
    in.readFloat(m.knockOverMultiplier);
    in.readString(m.impactFx);
    in.readString(m.impactSoundFx);
    readFlag(in, m.hasProjectile);
    readFlag(in, m.destroyOnUse);
    in.readString(m.lightFx);
    return in;
}
