#pragma once
// Armour, worn in a character's armour slot: it lends its "Effect" to the
// wearer and dresses the wearer in the sprite of its armour type ("Item
// Type", shown as "Armour Type").

#include <cstdint>
#include <vector>

#include "game/entity/collectable/Collectable.h"

class Armour : public Collectable {
public:
    class ClassTypeArmour : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The armour types the editors offer: "None", the four materials and
    /// the outfits of the factions, as the character sprites name them.
    static const std::vector<String>& armourTypes();

    static ClassTypeArmour& classType();
    static Armour* createUnregistered();
    static Armour* createRegistered();

    Armour();

    ClassType& getClassType() override { return classType(); }
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    bool isArmour() override { return true; }
    String getInventoryCategory() override { return String("armor"); }
    /// The base rule, then the wearer's sprite shows the armour when it is worn.
    void onEquipped(EntityHandle character, std::int32_t slot) override;
    /// The base rule, then the wearer's sprite without armour.
    void onUnequipped(EntityHandle character) override;

private:
    /// Gives the character the sprite of its sex and race in the armour type,
    /// keeping its current sequence.
    static void dress(Entity& character, const String& armourType);
};
