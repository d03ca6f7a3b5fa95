#pragma once
// Items a character uses on another entity to apply a skill with the item as
// its tool: lock picks, repair objects and kits with a limited number of
// uses. The target rolls and answers; a kit with limited uses is asked back
// through its own applySkill to spend a use.

#include <cstdint>
#include <vector>

#include "game/entity/collectable/Collectable.h"

class Lockpick : public Collectable {
public:
    class ClassTypeLockpick : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeLockpick& classType();
    static Lockpick* createUnregistered();
    static Lockpick* createRegistered();

    Lockpick();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("useOn"); }
    bool needsUseTarget() override { return true; }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return String("kits"); }
    /// Asks the target (in the option) to apply "lockpick" with this tool.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    bool isSkillItemFor(const String& skill) override { return skill == "lockpick"; }

    /// "Electronic": the kind of lock pick; stored and edited only.
    bool electronic = false;
};

class RepairObject : public Collectable {
public:
    class ClassTypeRepairObject : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeRepairObject& classType();
    static RepairObject* createUnregistered();
    static RepairObject* createRegistered();

    RepairObject();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("useOn"); }
    bool needsUseTarget() override { return true; }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return String("kits"); }
    /// Asks the target (in the option) to apply "repair" with this tool.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    /// "itemUsedUp", whatever it is asked; nothing changes.
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool isSkillItemFor(const String& skill) override { return skill == "repair"; }
    std::int32_t getDifficulty() override { return difficulty; }

    std::int32_t difficulty = 0;
};

class SkillConsumable : public Collectable {
public:
    class ClassTypeSkillConsumable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The skills a kit may be for ("skillType", held in "Item Type").
    static const std::vector<String>& skillTypes();

    static ClassTypeSkillConsumable& classType();
    static SkillConsumable* createUnregistered();
    static SkillConsumable* createRegistered();

    SkillConsumable();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("useOn"); }
    bool needsUseTarget() override { return true; }
    bool isSkillConsumable() override { return true; }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return String("kits"); }
    /// Asks the target (in the option) to apply the kit's skill with this tool.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    /// Spends a use, whatever it is asked; "itemUsedUp" when none is left.
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool isSkillItemFor(const String& skill) override { return skill == itemType; }
    /// The action points of the kit's skill for the user.
    std::int32_t getActionCost(EntityHandle user) override;
    std::int32_t getAmmoCount() override { return remainingUses; }
    std::int32_t getMagazineCapacity() override { return numberOfUses; }

    std::int32_t numberOfUses = 1;
    std::int32_t remainingUses = 1;
};
