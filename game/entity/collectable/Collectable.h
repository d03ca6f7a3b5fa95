#pragma once
// The base of every item: anything that lies on the map, is picked up,
// stacked, traded, looted, equipped in a hand or the armour slot, repaired
// and used. A stack holds Count items of one weight and value; NLCount of
// them do not count (they weigh nothing and are not shown). While worn or
// held the item lends its "Effect" attributes to its character.

#include <cstdint>

#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"

class Collectable : public Entity {
public:
    class ClassTypeCollectable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The class version every binary block of the item classes starts with.
    static constexpr std::int32_t kBinaryVersion = 1;
    /// The equipment slot whose items count as worn armour.
    static constexpr std::int32_t kArmourSlot = 2;
    /// Experience for the first repair of an item.
    static constexpr std::int32_t kRepairExperience = 15;

    static ClassTypeCollectable& classType();
    static Collectable* createUnregistered();
    static Collectable* createRegistered();

    Collectable();
    ~Collectable() override;

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    // ---- Item interface
    bool isCollectable() override { return true; }
    bool isRemovedOnExit() override { return removeOnExit; }
    /// Takes count items off into a registered copy; a unique item moves whole.
    EntityHandle splitStack(std::int32_t count) override;
    /// Moves count items of the other stack into this one.
    bool mergeStack(EntityHandle other, std::int32_t count) override;
    bool canMergeWith(EntityHandle other) override;
    bool canBeRemoved() override { return removable; }
    void setCanBeRemoved(bool value) override { removable = value; }
    void setBeenApplied(bool value) override { effectApplied = value; }
    bool isUnique() override { return unique; }
    void setUnique(bool value) override { unique = value; }
    /// The entity's current primary stats against "Requirements", negatives counting as 0.
    bool meetsRequirements(EntityHandle entity) override;
    const Stats& getRequirements() override { return requirements.stats; }
    /// Lends "Effect" to the character: armour in the armour slot, kits outside it.
    void onEquipped(EntityHandle character, std::int32_t slot) override;
    /// Takes back exactly what onEquipped added.
    void onUnequipped(EntityHandle character) override;
    std::int32_t getCount() override { return count; }
    std::int32_t getNLCount() override { return nlCount; }
    bool isLootable() override { return lootable; }
    std::int32_t getValueBase() override { return valueBase; }
    std::int32_t getRankRequirement() override { return rankRequirement; }
    /// Weight of the counted items: Weight x max(Count - NLCount, 0).
    float getWeight() override;
    bool weighsByHeldFields() override { return true; }
    void setCount(std::int32_t value) override { count = value; }
    void setNLCount(std::int32_t value) override { nlCount = value; }
    /// Repairs a broken item for "repair"; the tool is not looked at.
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool canUseSkillOn(const String& skill) override { return skill == "repair"; }
    bool canBeUsedBy(EntityHandle, EntityHandle) override { return true; }

    /// Whether "Effect" was added to the wearer by the last onEquipped.
    bool isEffectAdded() const { return effectAdded; }
    bool isEffectApplied() const { return effectApplied; }

    // Fields, in stored order.
    bool removeOnExit = false;
    bool unique = false;
    bool removable = true;
    /// "BeenApplied": the item is equipped with its effect taken into account.
    bool effectApplied = false;
    HeldField<float> weight = 0.0f;
    HeldField<std::int32_t> count = 1;
    HeldField<std::int32_t> nlCount = 0;
    bool lootable = true;
    std::int32_t valueBase = 0;
    std::int32_t rankRequirement = 0;
    Attributes requirements;
    Attributes effect;
    /// "Effect added": "Effect" is counted on the wearer now. Kept apart from
    /// effectApplied, which other item rules read as "equipped".
    bool effectAdded = false;

protected:
    /// The fixed tags of two mission items, and the item bit of "motileflags".
    void settleAfterTransfer();
    /// Reads or writes one kind's own version; false (stream failed, warning
    /// reported) when a read meets another version or the stream failed.
    static bool streamClassVersion(EntityBinaryStream& pair);
};
