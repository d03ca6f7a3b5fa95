/*
 * Sets up, describes and stores a stack of ammunition, and works out the damage value of the whole
 * stack. The type is held as a name, not an index: the table in ammoTypes() supplies the default
 * and the editor's choices, and getAmmoValue() compares the held name with its entries. The same
 * six strings pass through describeFields() under labels and through serialise() without them, so
 * in the binary form only their order tells them apart.
 */
#include "game/entity/collectable/Ammo.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/CollectableInternal.h"

namespace {

using collectableinternal::names;

}  // namespace

Entity* Ammo::ClassTypeAmmo::create(bool registered) { return registered ? createRegistered() : createUnregistered(); }
String Ammo::ClassTypeAmmo::getClassName() { return String("Ammo"); }
std::int32_t Ammo::ClassTypeAmmo::getClassFlags() { return kPlaceable; }

Ammo::ClassTypeAmmo& Ammo::classType() {
    static ClassTypeAmmo type;
    return type;
}

Ammo* Ammo::createUnregistered() { return createOfClass<Ammo>(classType(), false); }
Ammo* Ammo::createRegistered() { return createOfClass<Ammo>(classType(), true); }

// The k constants in the class are positions in this list, so a name put in or taken out ahead of
// entry 19 moves the special rules to other ammunition: kShotgunShells is 11, which counts from
// "None" at 0 to "12 ga. shell".
const std::vector<String>& Ammo::ammoTypes() {
    // Entries 2, 11, 13, 15 and 19 have rules of their own (see the constants).
    static const std::vector<String> types = names({"None",
                                                    "9mm",
                                                    "10mm",
                                                    ".223",
                                                    ".44 Magnum",
                                                    "5mm",
                                                    "7.62mm",
                                                    ".45 Caliber",
                                                    "12.7mm",
                                                    "14mm",
                                                    "2mm EC",
                                                    "12 ga. shell",
                                                    "Needler Cartridge",
                                                    "Flamer Fuel",
                                                    "Frag Grenade",
                                                    "Rocket",
                                                    "40mm Grenade",
                                                    "Microfusion Cell",
                                                    "Energy Pack",
                                                    "Small Energy Cell"});
    return types;
}

Ammo::Ammo() {
    className = String("Ammo");
    ammoType = ammoTypes()[kDefaultType];
}

void Ammo::initDefaults() {
    Collectable::initDefaults();
    ammoType = ammoTypes()[kDefaultType];
    ammoVariant = String("None");
    baseDamageType = String("normal");
    specialDamageType = String("normal");
    impactFx = String();
    impactSoundFx = String();
}

void Ammo::describeFields(EntityStream& s) {
    const bool editor = s.mode == EntityStream::Apply || s.mode == EntityStream::Describe;
    std::vector<String> types, variants, baseTypes, specialTypes, sounds;
    s.beginGroup("Ammo");
    // The lists are built for these two modes alone; in the others transferChoice is given empty
    // ones.
    if (editor) {
        types = ammoTypes();
        Tables::listAmmoVariants(variants);
        baseTypes = names({"normal", "energy", "fire", "gas", "explode", "electrical"});
        specialTypes = names({"normal", "knockover", "stun", "poison", "radiation"});
        sounds = impactSoundNames();
    }
    s.beginSection("Ammo");
    constexpr std::int32_t flags = EntityStream::kTemplateField;
    s.transferChoice("Ammo Type", ammoType, ammoTypes()[kDefaultType].c_str(), types, 0, flags);
    s.transferChoice("Ammo Variant", ammoVariant, "None", variants, 0, flags);
    s.transferChoice("Base Damage Type", baseDamageType, "normal", baseTypes, 0, flags);
    s.transferChoice("Special Damage Type", specialDamageType, "normal", specialTypes, 0, flags);
    s.transferSpritePath("Impact fx", impactFx, "", flags);
    s.transferChoice("Impact Sound fx", impactSoundFx, "none", sounds, 18 * 10 + 5, flags);
    // No impact sound is stored empty, so the weapon's mode answers instead.
    if (impactSoundFx == "none") impactSoundFx = String();
    Collectable::describeFields(s);
}

void Ammo::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    // One array serves both directions, so the reading order cannot drift from the writing order.
    // Moving, adding or dropping an entry changes the stored layout.
    String* const fields[] = {&ammoType, &ammoVariant, &baseDamageType, &specialDamageType, &impactFx, &impactSoundFx};
    if (pair.input != nullptr) {
        for (String* field : fields) {
            // Read into a local first, so a string that fails leaves its field as it was; fields
            // earlier in the array already hold their new values.
            String value;
            pair.input->readString(value);
            if (pair.input->failed()) return;
            *field = value;
        }
        return;
    }
    for (String* field : fields) pair.output->writeString(*field);
}

// Types outside the four branches keep a factor of 1. Three units of Flamer Fuel with a variant
// multiplier of 1 give 3 x 4.5 = 13.5, and the final cast cuts that to 13.
std::int32_t Ammo::getAmmoValue() {
    const std::vector<String>& types = ammoTypes();
    float factor = 1.0f;
    if (ammoType == types[kShotgunShells]) {
        factor = 2.0f;
    } else if (ammoType == types[kFlamerFuel]) {
        factor = 4.5f;
    } else if (ammoType == types[kRockets]) {
        factor = 5.5f;
    } else if (ammoType == types[kSmallEnergyCells]) {
        factor = 1.8f;
    }
    const double value = static_cast<double>(count) * factor * Tables::getAmmoDamageMultiplier(ammoVariant);
    // Converting a double outside the int32 range is undefined in C++, so both ends are clamped
    // first. The lowest value is spelled as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}
