#include "game/entity/collectable/Armour.h"

#include "game/core/Appearance.h"
#include "game/entity/EntityStream.h"

Entity* Armour::ClassTypeArmour::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Armour::ClassTypeArmour::getClassName() { return String("Armour"); }
std::int32_t Armour::ClassTypeArmour::getClassFlags() { return kPlaceable; }

Armour::ClassTypeArmour& Armour::classType() {
    static ClassTypeArmour type;
    return type;
}

Armour* Armour::createUnregistered() { return createOfClass<Armour>(classType(), false); }
Armour* Armour::createRegistered() { return createOfClass<Armour>(classType(), true); }

Armour::Armour() { className = String("Armour"); }

const std::vector<String>& Armour::armourTypes() {
    // The faction outfits share their names with the races that wear them.
    static const std::vector<String> types{"None",   "Leather", "Metal",  "Environmental", "Power",
                                           "Raider", "Hollox",  "Sereth", "Brakka",        "Reclaimer"};
    return types;
}

void Armour::describeFields(EntityStream& s) {
    s.beginGroup("Armour");
    s.beginSection("Armour");
    // Files carry the type as "Item Type"; only the editors see the choice.
    if (s.mode == EntityStream::Apply || s.mode == EntityStream::Describe) {
        s.transferChoice("Armour Type", itemType, "Armour", armourTypes(), 18 * 10 + 5, 2);
    }
    Collectable::describeFields(s);
}

void Armour::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
}

void Armour::dress(Entity& character, const String& armourType) {
    const String path = buildCharacterSpritePath(character.getSexName(), character.itemType, armourType);
    // A race without a sprite of its own keeps the one it has rather than none.
    if (path.empty()) return;
    const String sequence = character.sequenceName;
    character.setSprite(path);
    character.setSequence(sequence);
}

void Armour::onEquipped(EntityHandle character, std::int32_t slot) {
    Collectable::onEquipped(character, slot);
    // Armour held in a hand is carried, not worn: the wearer's look follows
    // what was added to it.
    if (!effectApplied || !effectAdded) return;
    Entity* wearer = character.resolve();
    if (wearer != nullptr) dress(*wearer, itemType);
}

void Armour::onUnequipped(EntityHandle character) {
    if (!effectApplied) return;
    const bool worn = effectAdded;
    Collectable::onUnequipped(character);
    Entity* wearer = character.resolve();
    if (worn && wearer != nullptr && wearer->isActor()) dress(*wearer, String());
}
