#pragma once
// A character of the game: a human, creature or robot with a character
// record, equipment slots and an inventory. What lives here so far is what
// entity and character files need of it: the level and roster index, the
// record of its character changes, the three equipment slots with the
// template items that replace them at start, and its inventory entity.

#include <array>
#include <cstdint>

#include "game/core/CharacterDelta.h"
#include "game/core/CharacterSheet.h"
#include "game/entity/Entity.h"

class Actor : public Entity {
public:
    class ClassTypeActor : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The equipment slots: first hand, second hand, armour.
    static constexpr std::int32_t kSlotCount = 3;

    static ClassTypeActor& classType();
    static Actor* createUnregistered();
    /// An Actor registered in the World's entity table; null on failure.
    static Actor* createRegistered();

    /// Set by the character-file reader around the start of the actor it made.
    static std::uint8_t& characterLoading();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// Outside multiplayer the campaign first gives the actor its campaign id.
    void start() override;
    void describeFields(EntityStream& stream) override;
    void collectAttached(EntityHandleList& list) override;
    bool isActor() override { return true; }

    std::int32_t getLevel() override { return level; }
    std::int32_t getStartIndex() override { return rosterIndex; }
    void setStartIndex(std::int32_t index) override { rosterIndex = index; }

    CharacterData* getCharacterData() override { return &characterDelta; }
    void setCharacterData(const CharacterData& data) override { characterDelta = data; }
    /// Rebuilds the character sheet from the delta (validated when option is
    /// not 0) and keeps the delta as the actor's record; false (the record
    /// as it was) when the replay refuses it.
    bool applyCharacterDelta(const CharacterDelta& delta, std::int32_t option) override;

    /// The character sheet's records.
    const Attributes& getAttributes() override { return sheet.current; }
    const Attributes& getBaseAttributes() override { return sheet.base; }
    const Attributes& getModifiers() override { return sheet.modifiers; }
    const Attributes& getEffectiveBaseAttributes() override { return sheet.effective; }
    std::int32_t getLevelFromExperience() override {
        return levelForExperience(sheet.current.traits[Traits::Experience]);
    }
    /// The race name the character was built with.
    String getRaceType() override { return itemType; }
    /// Living tissue unless its race is a machine or a vehicle.
    bool isOrganic() override;

    /// The item in slot 0, 1 or 2; 0:0 outside.
    EntityHandle getHandItem(std::int32_t slot) override;
    /// Puts a live item into an empty slot.
    ActionResult equipItem(EntityHandle item, std::int32_t slot, std::int32_t option) override;
    /// The items of the inventory entity.
    EntityHandleList getInventory(bool all) override;
    /// Hands the item to the inventory entity.
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;

    /// Removes the template items waiting to replace the slot items and
    /// clears their flags; the handles stay as they are.
    void removeEquipmentOverrides();

    std::int32_t level = 0;
    /// "startIndex": the actor's entry in its player's character records; -1 none.
    std::int32_t rosterIndex = -1;
    CharacterData characterDelta;
    CharacterSheet sheet;
    EntityHandle inventory;
    std::array<EntityHandle, kSlotCount> equipment{};
    std::array<EntityHandle, kSlotCount> equipmentOverride{};
    std::array<bool, kSlotCount> equipmentOverrideSet{};
};
